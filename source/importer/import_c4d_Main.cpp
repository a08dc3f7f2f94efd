#include "import_c4d_Main.h"

#include <cstdint>
#include <span>

#include "import_c4d_Cleaner.h"
#include "import_c4d_Command.h"
#include "import_c4d_Direct.h"
#include "import_c4d_Ids.h"
#include "import_c4d_Menu.h"
#include "import_c4d_Message.h"
#include "import_c4d_ObjNode.h"
#include "import_c4d_Plugin.h"
#include "import_c4d_Sort.h"
#include "import_c4d_Tag_Kelvo.h"
#include "import_c4d_Tag_NoSort.h"
#include "import_c4d_Tag_NoUpdate.h"
#include "import_c4d_Tag_Null.h"
#include "import_c4d_Updater.h"
#include "velmar_Console.h"

namespace {

// What the entry keeps between its calls. The host may load the module more than once; only the
// first load binds it and only the matching last unload releases it.
host::FileName gPluginFolder;
host::Int32 gInitCalls = 0;
host::Int32 gEndCalls = 0;

constexpr host::Int32 kVersionAnswer = 10100;
constexpr host::Int32 kBuildYear = 2023;
constexpr const char* kProductLine = "Kelvo importer for Cinema4D v2.60";

struct Registration {
  const char* label;
  bool (*run)();
};

constexpr Registration kTagRegistrations[] = {
    {"KelvoTag", RegisterKelvoTag},
    {"NewNullTag", RegisterNewNullTag},
    {"SortTag", RegisterSortTag},
    {"UpdateTag", RegisterUpdateTag},
};

constexpr Registration kApplicationRegistrations[] = {
    {"LoaderCommand", RegisterLoaderCommand},
    {"Sorter", RegisterSorter},
    {"Cleaner", RegisterCleaner},
    {"Updater", RegisterUpdater},
    {"LoaderDirect", RegisterLoaderDirect},
    {"ReceiveMessage", RegisterReceiveMessage},
    {"ObjNode", RegisterObjNode},
};

// Stops at the first refusal; what was registered before it stays with the host.
bool RunRegistrations(std::span<const Registration> rows) {
  for (const Registration& row : rows) {
    if (!row.run()) {
      ConsolePrint("Kelvo failed to register '%s'", row.label);
      return false;
    }
  }
  return true;
}

void PrintBanner() {
  ConsolePrint("! =====================================");
  ConsolePrint("! %s", kProductLine);
  ConsolePrint("!");
  ConsolePrint("! Initial build %d by %s", kBuildYear, kMakerAddress);
  ConsolePrint("! =====================================");
}

host::Int32 EntryInit(const host::EntryInfo* info) {
  if (gInitCalls > 0) {
    ++gInitCalls;
    return host::ENTRY_OK;
  }
  if (info == nullptr || info->apiNumber < host::HOST_API_NUMBER || info->pluginFolder == nullptr ||
      info->pluginFolder[0] == '\0') {
    return host::ENTRY_REFUSED;
  }
  gPluginFolder = host::FileName(info->pluginFolder);
  gInitCalls = 1;
  gEndCalls = 0;
  return host::ENTRY_OK;
}

host::Int32 EntryEnd() {
  if (gInitCalls == 0) return host::ENTRY_OK;
  if (++gEndCalls < gInitCalls) return host::ENTRY_OK;
  HostEnd();
  host::FreeResources();
  gPluginFolder = host::FileName();
  gInitCalls = 0;
  gEndCalls = 0;
  return host::ENTRY_OK;
}

}  // namespace

const host::FileName& GetPluginFolder() { return gPluginFolder; }

// Before the host named the plug-in folder there is no file in it: never fall back to a path
// relative to whatever the current folder happens to be.
host::FileName GetPluginFile(const host::String& leaf) {
  if (gPluginFolder.IsEmpty()) return host::FileName();
  return gPluginFolder + leaf;
}

host::FileName GetResourceFile(const host::String& leaf) {
  if (gPluginFolder.IsEmpty()) return host::FileName();
  return gPluginFolder + "res" + leaf;
}

bool IsFullApplication() { return host::GetVersionType() == host::VERSIONTYPE::CINEMA4D; }

bool HostStart() {
  if (!RunRegistrations(kTagRegistrations)) return false;
  // Other host kinds have no user to run commands or open files: the tags alone keep scenes readable.
  if (!IsFullApplication()) return true;
  if (!RunRegistrations(kApplicationRegistrations)) return false;
  PrintBanner();
  return true;
}

void HostEnd() {}

bool HostMessage(host::Int32 id, void* data) {
  switch (id) {
    case host::MSG_GETVERSION:
      if (data == nullptr) return false;
      *static_cast<host::Int32*>(data) = kVersionAnswer;
      return true;
    case host::MSG_INIT_RESOURCE:
      return host::InitResources(gPluginFolder + "res");
    case host::MSG_BUILDMENU:
      BuildPluginMenu();
      return true;
    case ID_LOADER_HIDDEN:
      return ImportFromMessage();
    case ID_CLOSE_DOCUMENT_MESSAGE:
      return CloseHostDocument();
    default:
      return false;
  }
}

extern "C" host::Int32 c4d_main(host::Int32 action, void* p1, void* p2, void* /*p3*/) {
  switch (action) {
    case host::ENTRY_INIT:
      return EntryInit(static_cast<const host::EntryInfo*>(p1));
    case host::ENTRY_START:
      return HostStart() ? host::ENTRY_OK : host::ENTRY_FAILED;
    case host::ENTRY_END:
      return EntryEnd();
    case host::ENTRY_QUERY:
      return 0;
    case host::ENTRY_MESSAGE:
      return HostMessage(static_cast<host::Int32>(reinterpret_cast<std::intptr_t>(p1)), p2) ? 1 : 0;
    default:
      return 0;
  }
}
