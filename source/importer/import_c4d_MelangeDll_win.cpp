// cMelangeDll on Windows: the library through the Windows loader, checked for its version,
// compiler and platform before the call.
#include <string>

#include "import_c4d_Loader.h"
#include "import_c4d_MelangeDll.h"
#include "import_c4d_Plugin.h"
#include "import_c4d_Settings.h"
#include "velmar_Console.h"

// Last, and without the parts whose macros clash with the host's names.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef NOGDI
#define NOGDI
#endif
#include <windows.h>

namespace {

// The compiler and platform parts of the library's file name.
constexpr const char* kLibraryPlatformPart = "_vc16_x64.dll";
// Joined as text between the plug-in folder, MELANGE_FOLDER and the library's name in the
// constructor.
constexpr const char* kPathSeparator = "\\";

// The path as UTF-16, for the wide calls that take any folder name; empty when it is no UTF-8.
std::wstring Wide(const std::string& utf8) {
  if (utf8.empty()) return std::wstring();
  // The first call, with no buffer, only measures: it returns the UTF-16 length, or 0 when
  // MB_ERR_INVALID_CHARS finds bytes that are not UTF-8. The size is passed explicitly, so no
  // terminator is counted and the string gets exactly that length.
  const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()),
                                         nullptr, 0);
  if (length <= 0) return std::wstring();
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
  return wide;
}

bool IsFile(const std::wstring& path) {
  if (path.empty()) return false;
  const DWORD attributes = GetFileAttributesW(path.c_str());
  // A folder of that name counts as missing, as does a path the attributes call cannot read.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The export, or nullptr.
template <typename Fn>
Fn Export(void* module, const char* name) {
  // GetProcAddress returns FARPROC; the detour through void* turns it into the function pointer
  // type Fn.
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name)));
}

int LastError() { return static_cast<int>(GetLastError()); }

}  // namespace

host::String MelangeLibraryName(host::Int32 version) {
  // For version 20 this gives "KELVO_melange_v20_vc16_x64.dll".
  return host::String("KELVO_melange_v") + host::String::FromInt(version) + host::String(kLibraryPlatformPart);
}

cMelangeDll::cMelangeDll(cLoader* sceneLoader, cSettings* importSettings, host::Int32 libraryVersion)
    : loader(sceneLoader), settings(importSettings), version(libraryVersion) {
  const host::FileName& folder = GetPluginFolder();
  // Without a plug-in folder, libraryPath stays empty and Load fails with "Dll Location is empty".
  if (!folder.IsEmpty()) {
    libraryPath = host::FileName(folder.GetString() + host::String(kPathSeparator) + host::String(MELANGE_FOLDER) +
                                 host::String(kPathSeparator) + MelangeLibraryName(version));
  }
  ConsolePrint("Dll path: %s", libraryPath.GetString().Utf8().c_str());
}

cMelangeDll::~cMelangeDll() { Unload(); }

bool cMelangeDll::Load() {
  if (libraryPath.IsEmpty()) {
    ConsolePrint("Error: Dll Location is empty");
    return false;
  }
  const std::string path = libraryPath.GetString().Utf8();
  // A path that is not valid UTF-8 gives an empty wide string, so IsFile fails and it is reported
  // as a missing file.
  const std::wstring wide = Wide(path);
  if (!IsFile(wide)) {
    ConsolePrint("Error: Dll file not exist");
    return false;
  }
  // The file check comes first, so even with a module already loaded, Load returns false once the
  // file is gone.
  if (module != nullptr) return true;
  // The wide call: a plug-in folder with characters outside the system's code page still loads.
  module = LoadLibraryW(wide.c_str());
  if (module == nullptr) {
    // The Windows error code is read right after the failed call, before any other call can change
    // it.
    ConsolePrint("Kelvo failed to load DLL: [%s] [%d]", path.c_str(), LastError());
    return false;
  }
  return true;
}

bool cMelangeDll::LoadAndCreate(const host::FileName& file, double& unitScale, host::Int32& unit) {
  if (!Load()) return false;
  // Each export is resolved and called in turn, and the version, compiler and platform must each
  // equal this build's constant. On any failure the module stays loaded until Unload, which the
  // destructor calls.
  auto dllVersion = Export<MelangeVersionFn>(module, MELANGE_EXPORT_DLL_VERSION);
  if (dllVersion == nullptr) {
    ConsolePrint("Kelvo failed to get dll version: [%d]", LastError());
    return false;
  }
  if (dllVersion() != MELANGE_DLL_VERSION) {
    ConsolePrint("Different DLL version");
    return false;
  }
  auto compilerVersion = Export<MelangeVersionFn>(module, MELANGE_EXPORT_COMPILER_VERSION);
  if (compilerVersion == nullptr) {
    ConsolePrint("Kelvo failed to get compiler version: [%d]", LastError());
    return false;
  }
  if (compilerVersion() != MELANGE_COMPILER_VERSION) {
    ConsolePrint("Different Compiler version");
    return false;
  }
  auto platform = Export<MelangeVersionFn>(module, MELANGE_EXPORT_PLATFORM);
  if (platform == nullptr) {
    ConsolePrint("Kelvo failed to get platform: [%d]", LastError());
    return false;
  }
  if (platform() != MELANGE_PLATFORM) {
    ConsolePrint("Different Platform version");
    return false;
  }
  auto create = Export<MelangeCreateFn>(module, MELANGE_EXPORT_CREATE);
  if (create == nullptr) {
    ConsolePrint("Kelvo failed to get Create Materials: [%d]", LastError());
    return false;
  }

  return CallCreate(create, file, unitScale, unit);
}

void cMelangeDll::Unload() {
  // Clearing libraryPath means that after Unload, Load fails with "Dll Location is empty", so each
  // object loads its library at most once.
  if (module != nullptr) FreeLibrary(static_cast<HMODULE>(module));
  module = nullptr;
  libraryPath = host::FileName();
}
