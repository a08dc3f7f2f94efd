// The message plug-in: turns the plug-in's core event into the plug-in message that closes the
// document which the host opened for a File > Open.
#pragma once
#include "host/host.h"
#include "import_c4d_Register.h"

class cMessage : public host::MessageData {
 public:
  // No periodic calls.
  host::Int32 TimerInterval() override;
  bool CoreMessage(host::Int32 id, const host::Container& message) override { return OnCoreEvent(id, message); }
  // Event 1027291 sends plug-in message 1054062 to every plug-in; every event answers true.
  bool OnCoreEvent(host::Int32 id, const host::Container& message);
};

bool RegisterReceiveMessage();
