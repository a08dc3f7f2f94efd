// The function table the host hands to a plug-in at start-up.
#include "host/entry.h"

namespace host {

// The stand-in host links its plug-ins against its own library, so the table only identifies
// the host: a plug-in checks that it got one, and of which version.
struct HostFunctions {
  Int32 version;
};

namespace {
constexpr HostFunctions kHostFunctions{HOST_API_NUMBER};
}  // namespace

const HostFunctions* GetHostFunctions() { return &kHostFunctions; }

Int32 GetHostFunctionsVersion(const HostFunctions* functions) {
  return functions == nullptr ? 0 : functions->version;
}

}  // namespace host
