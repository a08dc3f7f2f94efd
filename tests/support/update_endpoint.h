// Points the update check at a test's own server: base address, trusted authority, time-outs,
// body cap and the host that download links may name. Only the tests hold this; the plug-in
// reads its endpoint from no file and no environment variable.
#pragma once
#include <cstddef>
#include <string>

#include "import_c4d_Download.h"

namespace kelvo_test {

// Time-outs short enough for a fast test and long enough for a TLS handshake under the sanitizers.
inline constexpr long kTestConnectTimeoutMs = 5000;
inline constexpr long kTestTotalTimeoutMs = 10000;
inline constexpr const char* kTestDownloadHost = kUpdateEndpoint.downloadHost;

// While it lives, the update check uses these settings; afterwards the compiled endpoint again.
class UpdateEndpointScope {
 public:
  UpdateEndpointScope(std::string baseUrl, std::string caFile, long totalTimeoutMs = kTestTotalTimeoutMs,
                      std::size_t bodyCap = kUpdateEndpoint.bodyCap);
  ~UpdateEndpointScope();
  UpdateEndpointScope(const UpdateEndpointScope&) = delete;
  UpdateEndpointScope& operator=(const UpdateEndpointScope&) = delete;

 private:
  std::string baseUrl_;
  std::string caFile_;
  UpdateEndpoint endpoint_;
  const UpdateEndpoint* previous_;
};

// An endpoint that reaches nothing: connections to it are refused at once. Tests that are not
// about the update check but reach it (an import of an unknown file version) stay off the network.
void UseOfflineUpdateEndpoint();
void ClearUpdateEndpoint();

}  // namespace kelvo_test
