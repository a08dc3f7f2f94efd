#include "import_c4d_Download.h"

#include <curl/curl.h>

#include <cstdio>
#include <mutex>

#include "host/host.h"

const UpdateEndpoint* gUpdateEndpointOverride = nullptr;

const UpdateEndpoint& ActiveUpdateEndpoint() {
  return gUpdateEndpointOverride != nullptr ? *gUpdateEndpointOverride : kUpdateEndpoint;
}

namespace {

constexpr long kHttpOk = 200;
// Loopback never goes through a proxy, whatever the environment names.
constexpr const char* kNoProxy = "127.0.0.1,localhost,::1";

// What the receive callback works on.
struct Download {
  CURL* curl;
  host::File* file;
  std::size_t received;
  std::size_t cap;
  bool refused;  // status or size: the transfer was stopped on purpose
};

// libcurl's global set-up is not thread-safe and must run once per process: the first download
// does it, under a once flag. It is never undone: the plug-in cannot know that no other part of
// the process still uses libcurl.
bool GlobalInit() {
  static std::once_flag once;
  static CURLcode result = CURLE_FAILED_INIT;
  std::call_once(once, [] { result = curl_global_init(CURL_GLOBAL_DEFAULT); });
  return result == CURLE_OK;
}

// Every option that makes the transfer one of a trusted client. A failure to set one fails the
// download rather than run with a weaker setting.
bool Configure(CURL* curl, const char* url, const UpdateEndpoint& endpoint, Download& download) {
  bool ok = curl_easy_setopt(curl, CURLOPT_URL, url) == CURLE_OK;
  ok = ok && curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &WriteToFile) == CURLE_OK;
  ok = ok && curl_easy_setopt(curl, CURLOPT_WRITEDATA, &download) == CURLE_OK;
  // Only https, also for any redirect, and redirects are not followed at all.
  ok = ok && curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https") == CURLE_OK;
  ok = ok && curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https") == CURLE_OK;
  ok = ok && curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK;
  ok = ok && curl_easy_setopt(curl, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2)) == CURLE_OK;
  ok = ok && curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK;
  ok = ok && curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK;
  if (endpoint.caFile != nullptr) ok = ok && curl_easy_setopt(curl, CURLOPT_CAINFO, endpoint.caFile) == CURLE_OK;
  // The host's main thread waits for the transfer: it must end, and no signal may interrupt it.
  ok = ok && curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
  ok = ok && curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, endpoint.connectTimeoutMs) == CURLE_OK;
  ok = ok && curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, endpoint.totalTimeoutMs) == CURLE_OK;
  ok = ok && curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(endpoint.bodyCap)) == CURLE_OK;
  ok = ok && curl_easy_setopt(curl, CURLOPT_NOPROXY, kNoProxy) == CURLE_OK;
  return ok;
}

long ResponseCode(CURL* curl) {
  long code = 0;
  if (curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code) != CURLE_OK) return 0;
  return code;
}

// Closes the file; removes it again unless the download succeeded.
host::Int32 Finish(host::File*& file, const char* path, bool saved) {
  const bool closed = file->Close();
  host::File::Free(file);
  if (saved && closed) return 1;
  host::DeleteFile(host::FileName(path));
  return 0;
}

}  // namespace

std::size_t WriteToFile(char* data, std::size_t size, std::size_t count, void* userData) {
  auto* download = static_cast<Download*>(userData);
  // libcurl hands over at most CURL_MAX_WRITE_SIZE bytes at once, with size 1: no overflow.
  const std::size_t bytes = size * count;
  // An error page is never saved: the status is known before the first byte of the body.
  if (ResponseCode(download->curl) != kHttpOk || bytes > download->cap - download->received) {
    download->refused = true;
    return 0;
  }
  if (!download->file->WriteBytes(data, static_cast<host::Int64>(bytes))) return 0;
  download->received += bytes;
  return bytes;
}

host::Int32 DownloadToFile(const char* path, const char* url) {
  if (path == nullptr || url == nullptr || path[0] == '\0' || !GlobalInit()) return 0;
  CURL* curl = curl_easy_init();
  if (curl == nullptr) return 0;

  host::File* file = host::File::Alloc();
  if (file == nullptr || !file->Create(host::FileName(path))) {
    host::File::Free(file);
    curl_easy_cleanup(curl);
    return 0;
  }

  const UpdateEndpoint& endpoint = ActiveUpdateEndpoint();
  Download download{curl, file, 0, endpoint.bodyCap, false};
  CURLcode result = CURLE_FAILED_INIT;
  if (Configure(curl, url, endpoint, download)) result = curl_easy_perform(curl);
  // A reply without a body never reaches the callback: the status is checked here as well.
  const long status = ResponseCode(curl);
  curl_easy_cleanup(curl);

  if (download.refused || (result == CURLE_OK && status != kHttpOk)) {
    // Not a failure of libcurl: the reply itself is refused (an error page, a redirect, too large).
    std::fprintf(stderr, "update check: the server's reply was refused (status %ld)\n", status);
    return Finish(file, path, false);
  }
  if (result != CURLE_OK) {
    std::fprintf(stderr, "curl_easy_perform() failed: %s\n", curl_easy_strerror(result));
    return Finish(file, path, false);
  }
  return Finish(file, path, true);
}
