#include "import_c4d_Message.h"

#include <new>

#include "import_c4d_Ids.h"

host::Int32 cMessage::TimerInterval() { return 0; }

bool cMessage::OnCoreEvent(host::Int32 id, const host::Container& /*message*/) {
  if (id == ID_RECEIVE_MESSAGE) host::BroadcastPluginMessage(ID_CLOSE_DOCUMENT_MESSAGE, nullptr);
  return true;
}

bool RegisterReceiveMessage() {
  // The host keeps the object for the plug-in's lifetime, also when it refuses it.
  auto* data = new (std::nothrow) cMessage();
  if (data == nullptr) return false;
  return host::RegisterMessagePlugin(ID_RECEIVE_MESSAGE, host::String(), 1, data);
}
