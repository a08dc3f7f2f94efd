// cMelangeDll on Linux and macOS: the library through the dynamic loader.
#include <dlfcn.h>

#include "import_c4d_Loader.h"
#include "import_c4d_MelangeDll.h"
#include "import_c4d_Plugin.h"
#include "import_c4d_Settings.h"
#include "velmar_Console.h"

namespace {

#ifdef __APPLE__
constexpr const char* kLibrarySuffix = ".dylib";
#else
constexpr const char* kLibrarySuffix = ".so";
#endif

// What the dynamic loader says about its last failure; empty when it says nothing.
const char* LoaderError() {
  const char* text = dlerror();
  return text != nullptr ? text : "";
}

}  // namespace

host::String MelangeLibraryName(host::Int32 version) {
  return host::String("KELVO_melange_v") + host::String::FromInt(version) + host::String(kLibrarySuffix);
}

cMelangeDll::cMelangeDll(cLoader* sceneLoader, cSettings* importSettings, host::Int32 libraryVersion)
    : loader(sceneLoader), settings(importSettings), version(libraryVersion) {
  const host::FileName& folder = GetPluginFolder();
  if (!folder.IsEmpty()) libraryPath = folder + host::String(MELANGE_FOLDER) + MelangeLibraryName(version);
  ConsolePrint("Dll path: %s", libraryPath.GetString().Utf8().c_str());
}

cMelangeDll::~cMelangeDll() { Unload(); }

bool cMelangeDll::Load() {
  if (libraryPath.IsEmpty()) {
    ConsolePrint("Error: Dll Location is empty");
    return false;
  }
  if (!host::FileExists(libraryPath)) {
    ConsolePrint("Error: Dll file not exist");
    return false;
  }
  if (module != nullptr) return true;
  // A message left over from an earlier, unrelated call is cleared first: the handle alone says
  // whether this load worked.
  dlerror();
  // Every symbol is bound now: a library whose code needs a function that no loaded library has
  // (one it depends on is of another version) fails here, with its line, and the import goes on
  // with its own materials. Bound on first use, that call ended the whole host process instead.
  module = dlopen(libraryPath.GetString().Utf8().c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    ConsolePrint("Kelvo failed to load Dylib: [%s]", LoaderError());
    return false;
  }
  ConsolePrint("Dylib loaded: %s", libraryPath.GetString().Utf8().c_str());
  return true;
}

bool cMelangeDll::LoadAndCreate(const host::FileName& file, double& unitScale, host::Int32& unit) {
  if (!Load()) return false;
  dlerror();
  auto dllVersion = reinterpret_cast<MelangeVersionFn>(dlsym(module, MELANGE_EXPORT_DLL_VERSION));
  if (dllVersion == nullptr) {
    ConsolePrint("Kelvo failed to get dll version: [%s]", LoaderError());
    return false;
  }
  if (dllVersion() != MELANGE_DLL_VERSION) {
    ConsolePrint("Different DLL version");
    return false;
  }
  // The compiler and platform answers are not asked for here: any build of the right version is
  // taken.
  dlerror();
  auto create = reinterpret_cast<MelangeCreateFn>(dlsym(module, MELANGE_EXPORT_CREATE));
  // Without a line of its own here: the caller's line says that no file was written.
  if (create == nullptr) return false;

  return CallCreate(create, file, unitScale, unit);
}

void cMelangeDll::Unload() {
  if (module != nullptr) dlclose(module);
  module = nullptr;
  libraryPath = host::FileName();
}
