#include "update_endpoint.h"

#include <memory>
#include <utility>

#include "tls_server.h"

namespace kelvo_test {

UpdateEndpointScope::UpdateEndpointScope(std::string baseUrl, std::string caFile, long totalTimeoutMs,
                                         std::size_t bodyCap)
    : baseUrl_(std::move(baseUrl)),
      caFile_(std::move(caFile)),
      endpoint_{baseUrl_.c_str(), caFile_.empty() ? nullptr : caFile_.c_str(), kTestConnectTimeoutMs,
                totalTimeoutMs, bodyCap, kTestDownloadHost},
      previous_(gUpdateEndpointOverride) {
  gUpdateEndpointOverride = &endpoint_;
}

UpdateEndpointScope::~UpdateEndpointScope() { gUpdateEndpointOverride = previous_; }

namespace {
// The refusing port and its endpoint stay for the rest of the test program.
struct Offline {
  RefusingPort port;
  std::string baseUrl = TlsServer::LoopbackUrl(port.Port());
  UpdateEndpoint endpoint{baseUrl.c_str(), nullptr, kTestConnectTimeoutMs, kTestTotalTimeoutMs,
                          kUpdateEndpoint.bodyCap, kTestDownloadHost};
};
}  // namespace

void UseOfflineUpdateEndpoint() {
  static Offline* offline = new Offline();  // never destroyed: the plug-in may still point at it
  gUpdateEndpointOverride = &offline->endpoint;
}

void ClearUpdateEndpoint() { gUpdateEndpointOverride = nullptr; }

}  // namespace kelvo_test
