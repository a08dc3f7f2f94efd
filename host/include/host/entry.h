// How the host starts a plug-in module: the entry function and what it receives.
#pragma once
#include "host/types.h"

namespace host {

// Entry actions.
constexpr Int32 ENTRY_INIT = 1;     // p1: const EntryInfo*
constexpr Int32 ENTRY_START = 2;
constexpr Int32 ENTRY_END = 3;
constexpr Int32 ENTRY_QUERY = 4;    // answered with 0: nothing to ask of the host
constexpr Int32 ENTRY_MESSAGE = 6;  // p1: the message id (as an integer), p2: its data

struct HostFunctions;  // the host's function tables, opaque to the plug-in

struct EntryInfo {
  Int32 apiNumber = 0;
  const char* pluginFolder = nullptr;  // UTF-8, the folder that holds the module and its "res"
  const HostFunctions* functions = nullptr;
};

// Entry answers.
constexpr Int32 ENTRY_OK = 1;
constexpr Int32 ENTRY_FAILED = 0;
constexpr Int32 ENTRY_REFUSED = -3;

// Plug-in messages the host sends.
constexpr Int32 MSG_GETVERSION = 0;       // data: Int32* to fill
constexpr Int32 MSG_INIT_RESOURCE = 1;
constexpr Int32 MSG_BUILDMENU = 1001188;

using EntryFn = Int32 (*)(Int32 action, void* p1, void* p2, void* p3);

// The host's own table, for EntryInfo.functions.
const HostFunctions* GetHostFunctions();
// The version number of a function table (the host's API number), 0 for none.
Int32 GetHostFunctionsVersion(const HostFunctions* functions);

}  // namespace host

extern "C" host::Int32 c4d_main(host::Int32 action, void* p1, void* p2, void* p3);
