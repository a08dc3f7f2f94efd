// cMelangeDll: binds the sibling material library at run time and makes the one call that writes
// a material file. The library ships beside the plug-in in its "melange" folder and is loaded by
// path; cMelangeMaterials makes one cMelangeDll per material file, calls LoadAndCreate once and
// deletes it again, which unloads the library. One source per platform: the dynamic loader on
// Linux and macOS (import_c4d_MelangeDll_posix.cpp), the Windows loader (_win.cpp).
#pragma once
#include "host/host.h"

class cLoader;
class cSettings;

// The library's exports and the answers that the loaders require of them.
constexpr const char* MELANGE_EXPORT_DLL_VERSION = "GetDllVersion";
constexpr const char* MELANGE_EXPORT_COMPILER_VERSION = "GetCompilerVersion";
constexpr const char* MELANGE_EXPORT_PLATFORM = "GetPlatform";
constexpr const char* MELANGE_EXPORT_CREATE = "CreateMelangeMaterialFile";
constexpr host::Int32 MELANGE_DLL_VERSION = 260;
constexpr host::Int32 MELANGE_COMPILER_VERSION = 1929;
constexpr host::Int32 MELANGE_PLATFORM = 64;
// The library version that names the material file and the library file.
constexpr host::Int32 MELANGE_FILE_VERSION = 22;
// The folder beside the plug-in module that holds the library.
constexpr const char* MELANGE_FOLDER = "melange";

// The library's exports. The blocks are the scene's parameter blocks in the platform's layout
// (AcParamBlock); the counts are the platform's long.
extern "C" {
using MelangeVersionFn = host::Int32 (*)();
using MelangeCreateFn = host::Int32 (*)(const char* materialFile, const char* textureFolder, const void* blocks,
                                        long blockCount, double fileScale, double unitScale, long unit);
}

// The library's file name for the version: "KELVO_melange_v<version>" and the platform's part
// (".so" on Linux, ".dylib" on macOS, "_vc16_x64.dll" on Windows).
host::String MelangeLibraryName(host::Int32 version);

class cMelangeDll {
 public:
  // Builds the library's path from the plug-in folder and logs it.
  cMelangeDll(cLoader* sceneLoader, cSettings* importSettings, host::Int32 libraryVersion);
  ~cMelangeDll();  // unloads
  cMelangeDll(const cMelangeDll&) = delete;
  cMelangeDll& operator=(const cMelangeDll&) = delete;

  // Loads the library unless it is loaded; false (with its line) when the path is empty, no file
  // is there or the library does not load.
  bool Load();
  // Loads the library, checks it and has it write the material file for the scene's parameter
  // blocks. Every failure logs its line (but for a library without the create export on Linux and
  // macOS, where only the caller's line follows); the library stays loaded until Unload.
  bool LoadAndCreate(const host::FileName& file, double& unitScale, host::Int32& unit);
  void Unload();

  // Has the library's create export write the file for the blocks read; false (with its line)
  // when the library reports that it wrote nothing.
  bool CallCreate(MelangeCreateFn create, const host::FileName& file, double unitScale, host::Int32 unit) const;

  void* module = nullptr;  // the loaded library (a dynamic-loader handle or a module handle), or none
  cLoader* loader;
  cSettings* settings;
  host::Int32 version;
  host::FileName libraryPath;
};
