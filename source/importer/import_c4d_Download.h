// The one place where the plug-in talks to the network: the version file of the update check is
// fetched over HTTPS with libcurl's easy interface and saved to a local file.
#pragma once
#include <cstddef>

#include "host/types.h"

// Where and how the update check downloads. The shipped plug-in uses kUpdateEndpoint, compiled
// in; nothing is read from a file or the environment. The tests point the check at their own
// loopback server by setting gUpdateEndpointOverride (tests/support/update_endpoint.h).
struct UpdateEndpoint {
  const char* baseUrl;         // scheme and host (and port) of the update host, no trailing '/'
  const char* caFile;          // PEM file of the trusted authorities; nullptr: the system's store
  long connectTimeoutMs;       // for the connection and the TLS handshake
  long totalTimeoutMs;         // for the whole transfer: a stalled server cannot hold the host
  std::size_t bodyCap;         // a larger version file is refused
  const char* downloadHost;    // the only host that the dialog's download link may name
};

// The maker's update host, on a reserved name until the real one is chosen.
inline constexpr UpdateEndpoint kUpdateEndpoint{
    "https://updates.kelvo-plugins.example", nullptr, 10000, 30000, 64 * 1024, "updates.kelvo-plugins.example"};

// nullptr (the compiled endpoint) unless a test has set one.
extern const UpdateEndpoint* gUpdateEndpointOverride;
const UpdateEndpoint& ActiveUpdateEndpoint();

// Downloads url into a new file at path (zero-terminated UTF-8): 1 saved, 0 failed. Only https
// is spoken, the server's certificate and name are verified, redirects are not followed, any
// status other than 200 fails without saving the body, and a body over the endpoint's cap fails.
// The file is created new: when anything (a link included) already stands at path, nothing is
// written and the download fails. After a failure the partly written file is removed again.
host::Int32 DownloadToFile(const char* path, const char* url);

// libcurl's receive callback: writes the bytes to the download's file; answers the bytes handled
// (anything else, here 0, makes libcurl stop the transfer).
std::size_t WriteToFile(char* data, std::size_t size, std::size_t count, void* download);
