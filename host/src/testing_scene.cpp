// Plain tag plug-ins for tests: tags of the host's own plug-ins that lie outside the plug-in.
#include "host/testing_scene.h"

#include "host/plugin.h"

namespace host::test {
namespace {

class PlainTag : public TagData {};

NodeData* AllocPlainTag() { return new PlainTag(); }

}  // namespace

bool RegisterPlainTag(Int32 id, const String& name) {
  return RegisterTagPlugin(id, name, 0, AllocPlainTag, String(), nullptr, 0);
}

}  // namespace host::test
