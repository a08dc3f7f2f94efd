// The plug-in's hooks that the entry function calls: start, end and plug-in messages.
#pragma once
#include "host/host.h"

// Registers every plug-in object in its fixed order; false stops the plug-in.
bool HostStart();
void HostEnd();
// True when the message was handled.
bool HostMessage(host::Int32 id, void* data);
// True only in the full interactive application, where commands and loaders make sense.
bool IsFullApplication();
