// The Windows loader of the material library against the stand-in library and its variants, and
// the parameter blocks in the Windows layout as the library reads them. Run under wine64.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "import_c4d_MelangeDll.h"
#include "import_c4d_ParamBlock.h"
#include "win_support.h"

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

namespace fs = std::filesystem;

// The Windows layout is this build's own: long has 4 bytes here.
static_assert(sizeof(long) == 4);
// The structs the plug-in hands to the library must match the Windows layout byte for byte, so a
// field change stops the build instead of corrupting the library's reads.
static_assert(sizeof(AcParamBlock) == sizeof(param_layout::WinBlock));
static_assert(sizeof(XmlParam) == sizeof(param_layout::WinParam));

// GetProcAddress sets this code for a missing export; the loader's failure lines show it in
// brackets.
constexpr DWORD kProcNotFound = ERROR_PROC_NOT_FOUND;

// The folder of this program, where the build puts the library variants.
fs::path ProgramFolder() {
  wchar_t path[MAX_PATH * 4];
  // The returned count is used as the string length, because the buffer is not cleared beyond it.
  const DWORD length = GetModuleFileNameW(nullptr, path, static_cast<DWORD>(std::size(path)));
  return fs::path(std::wstring(path, length)).parent_path();
}

// The library as the build installs it, under the plug-in tree next to the program's parent
// folder.
fs::path BuiltLibrary() {
  return ProgramFolder().parent_path() / "plugins" / "KELVO_import" / MELANGE_FOLDER /
         fs::u8path(MelangeLibraryName(MELANGE_FILE_VERSION).Utf8());
}

fs::path Variant(const std::string& name) { return ProgramFolder() / ("melange_" + name + ".dll"); }

// u8string yields char8_t, so the bytes are copied into a std::string to compare with console
// lines.
std::string Utf8(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

host::FileName HostName(const fs::path& path) { return host::FileName(host::String(Utf8(path))); }

// GetModuleHandleW only looks up a module already in the process, without loading it or adding a
// reference, so it shows whether the loader really freed the library.
bool IsLoaded(const fs::path& path) { return GetModuleHandleW(path.wstring().c_str()) != nullptr; }

size_t CountLines(const std::string& prefix) {
  size_t n = 0;
  // rfind with position 0 is a starts-with test: only lines beginning with the prefix count.
  for (const std::string& line : winsupport::ConsoleLines()) n += line.rfind(prefix, 0) == 0 ? 1 : 0;
  return n;
}

std::string FileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // An unopened file gives an empty string.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class MelangeWinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // A plug-in folder whose name has characters outside any single code page.
    base_ = fs::temp_directory_path() / (std::string("kelvo-melange-") + info->name());
    fs::remove_all(base_);
    plugin_ = base_ / fs::u8path(u8"Plug-ins \u00c4\u00df \u03a9 \u6750\u8cea");
    fs::create_directories(plugin_);
    // cMelangeDll derives its library path from this folder when it is constructed, so it must be
    // set before any instance is made.
    winsupport::SetPluginFolder(HostName(plugin_));
    winsupport::ClearConsole();
  }
  void TearDown() override {
    winsupport::SetPluginFolder(host::FileName());
    std::error_code ignored;
    // The error_code overload keeps a removal failure from throwing out of TearDown.
    fs::remove_all(base_, ignored);
  }

  // Where cMelangeDll is expected to look: the plug-in folder, then MELANGE_FOLDER, then the
  // versioned library name.
  fs::path LibraryPath() const { return plugin_ / MELANGE_FOLDER / fs::u8path(MelangeLibraryName(MELANGE_FILE_VERSION).Utf8()); }
  void Install(const fs::path& library) {
    fs::create_directories(LibraryPath().parent_path());
    fs::copy_file(library, LibraryPath(), fs::copy_options::overwrite_existing);
  }
  fs::path MaterialFile() const { return base_ / "materials.c4d"; }
  bool Create(cMelangeDll& dll) {
    double unitScale = 1.0;
    host::Int32 unit = 3;
    return dll.LoadAndCreate(HostName(MaterialFile()), unitScale, unit);
  }

  fs::path base_;
  fs::path plugin_;
};

struct WinCase {
  const char* name;
  const char* variant;  // "" the built library, "-" none, "garbage" a file that is no library, "folder" a folder
  bool created;
  // Matched as a prefix by CountLines, which lets the garbage case stop at the bracket where the
  // system's error text begins.
  std::string line;  // the failure's line, or its start up to the error number; "" for none
};

TEST_F(MelangeWinTest, LoadsChecksAndCallsTheLibraryFromAFolderOfAnyName) {
  const std::string procNotFound = "[" + std::to_string(kProcNotFound) + "]";
  const WinCase cases[] = {
      {"the library writes the file", "", true, ""},
      {"no library in the folder", "-", false, "Error: Dll file not exist"},
      {"a folder in the library's place", "folder", false, "Error: Dll file not exist"},
      {"a file that is no library", "garbage", false, "Kelvo failed to load DLL: [" + Utf8(LibraryPath()) + "] ["},
      {"without its version export", "without_GetDllVersion", false, "Kelvo failed to get dll version: " + procNotFound},
      {"another dll version", "dll_version_261", false, "Different DLL version"},
      {"an older dll version", "dll_version_259", false, "Different DLL version"},
      {"another dll version and compiler", "dll_version_261_compiler_version_1930", false, "Different DLL version"},
      {"another compiler", "compiler_version_1930", false, "Different Compiler version"},
      {"an older compiler", "compiler_version_1928", false, "Different Compiler version"},
      {"another platform", "platform_32", false, "Different Platform version"},
      {"a wider platform", "platform_128", false, "Different Platform version"},
      {"another compiler and platform", "compiler_version_1930_platform_32", false, "Different Compiler version"},
      {"without the compiler export", "without_GetCompilerVersion", false,
       "Kelvo failed to get compiler version: " + procNotFound},
      {"without the platform export", "without_GetPlatform", false, "Kelvo failed to get platform: " + procNotFound},
      {"without the create export", "without_CreateMelangeMaterialFile", false,
       "Kelvo failed to get Create Materials: " + procNotFound},
      {"a create call that answers zero", "create_fails", false, "Kelvo failed to Create Melange Materials"},
  };
  for (const WinCase& c : cases) {
    SCOPED_TRACE(c.name);
    winsupport::ClearConsole();
    // Every case starts with no library folder and no material file, so an earlier case's install
    // or output cannot pass for this one.
    fs::remove_all(plugin_ / MELANGE_FOLDER);
    fs::remove(MaterialFile());
    const std::string variant = c.variant;
    if (variant.empty()) {
      Install(BuiltLibrary());
    } else if (variant == "garbage") {
      fs::create_directories(LibraryPath().parent_path());
      // A plain text file at the library path, so the system loader rejects it.
      std::ofstream(LibraryPath()) << "no library";
    } else if (variant == "folder") {
      fs::create_directories(LibraryPath());
    } else if (variant != "-") {
      Install(Variant(variant));
    }
    {
      // Scoped so the instance is destroyed before the IsLoaded check below, which therefore tests
      // that destruction frees the library.
      cMelangeDll dll(nullptr, nullptr, MELANGE_FILE_VERSION);
      EXPECT_EQ(dll.libraryPath.GetString().Utf8(), Utf8(LibraryPath()));
      EXPECT_EQ(Create(dll), c.created);
      EXPECT_EQ(fs::exists(MaterialFile()), c.created);
    }
    const auto& lines = winsupport::ConsoleLines();
    ASSERT_FALSE(lines.empty());
    // The path line always comes first; after it comes exactly one failure line, or nothing on
    // success.
    EXPECT_EQ(lines.front(), "Dll path: " + Utf8(LibraryPath()));
    if (c.line.empty()) {
      EXPECT_EQ(lines.size(), 1u);
    } else {
      EXPECT_EQ(lines.size(), 2u);
      // Printing the last line shows the actual failure text when the expected prefix is missing.
      EXPECT_EQ(CountLines(c.line), 1u) << lines.back();
    }
    EXPECT_FALSE(IsLoaded(LibraryPath()));
  }
}

TEST_F(MelangeWinTest, APluginWithoutItsFolderHasNoLibraryPath) {
  winsupport::SetPluginFolder(host::FileName());
  cMelangeDll dll(nullptr, nullptr, MELANGE_FILE_VERSION);
  EXPECT_TRUE(dll.libraryPath.IsEmpty());
  EXPECT_FALSE(Create(dll));
  // The path line is still printed, empty, before the location error.
  EXPECT_EQ(winsupport::ConsoleLines(), (std::vector<std::string>{"Dll path: ", "Error: Dll Location is empty"}));
}

TEST_F(MelangeWinTest, TheLibraryStaysLoadedAfterAFailedCheckUntilUnload) {
  Install(Variant("compiler_version_1930"));
  cMelangeDll dll(nullptr, nullptr, MELANGE_FILE_VERSION);
  EXPECT_FALSE(Create(dll));
  // A failed version check leaves the handle set, so the library stays loaded until Unload.
  EXPECT_NE(dll.module, nullptr);
  EXPECT_TRUE(IsLoaded(LibraryPath()));
  // A second call reuses the loaded library: one Unload still unloads it.
  EXPECT_FALSE(Create(dll));
  EXPECT_EQ(CountLines("Different Compiler version"), 2u);
  // Unload clears both the handle and the path, not only the handle.
  dll.Unload();
  EXPECT_EQ(dll.module, nullptr);
  EXPECT_TRUE(dll.libraryPath.IsEmpty());
  EXPECT_FALSE(IsLoaded(LibraryPath()));
}

TEST_F(MelangeWinTest, TwoMaterialFilesLoadTheLibraryTwice) {
  Install(BuiltLibrary());
  // Each iteration builds its own instance, which loads the library and frees it when it leaves
  // scope, so nothing is loaded after the loop.
  for (int i = 0; i < 2; ++i) {
    cMelangeDll dll(nullptr, nullptr, MELANGE_FILE_VERSION);
    EXPECT_TRUE(Create(dll));
    EXPECT_TRUE(IsLoaded(LibraryPath()));
  }
  EXPECT_FALSE(IsLoaded(LibraryPath()));
}

// ---- the parameter blocks in the Windows layout, as the library reads them ----

void SetText(char* field, size_t size, const std::string& text) {
  // The field is zero-filled and at most size minus one bytes are copied, so it always ends in a
  // zero: a 10-byte field given 15 characters keeps 9 and the terminator.
  std::memset(field, 0, size);
  std::memcpy(field, text.data(), text.size() < size ? text.size() : size - 1);
}

XmlParam MakeParam(const std::string& fullName, long index, host::Int32 type, const std::string& text, double real) {
  XmlParam param{};
  SetText(param.name, sizeof param.name, fullName);
  SetText(param.nameParts.fullName, sizeof param.nameParts.fullName, fullName);
  param.nameParts.index = index;
  param.nameParts.valid = 1;
  param.type = type;
  SetText(param.value.text, sizeof param.value.text, text);
  param.value.real = real;
  return param;
}

TEST_F(MelangeWinTest, TheLibraryReadsTheBlocksInTheWindowsLayout) {
  std::vector<XmlParam> brick = {MakeParam("C4D_SHIMAGE_FILE", 1, PARAM_TEXT, "C:\\textures\\brick.tif", 0),
                                 MakeParam("C4D_CHGRA_STATE", 0, PARAM_REAL, "", 1)};
  std::vector<XmlParam> glass = {MakeParam("C4D_VER_MAIN", 0, PARAM_REAL, "", 2)};
  AcParamBlock blocks[2]{};
  // Both counts are set to the number of parameters in the block's vector.
  blocks[0].c4dCount = blocks[0].paramCount = static_cast<long>(brick.size());
  blocks[0].params = brick.data();
  blocks[1].c4dCount = blocks[1].paramCount = static_cast<long>(glass.size());
  blocks[1].params = glass.data();

  // Loaded directly rather than through cMelangeDll, so the create call receives blocks exactly as
  // this build lays them out.
  HMODULE library = LoadLibraryW(BuiltLibrary().wstring().c_str());
  ASSERT_NE(library, nullptr);
  auto create = reinterpret_cast<MelangeCreateFn>(
      reinterpret_cast<void*>(GetProcAddress(library, MELANGE_EXPORT_CREATE)));
  ASSERT_NE(create, nullptr);
  const std::string textures = Utf8(plugin_ / "tex");
  // A non-zero answer means the library reported success.
  EXPECT_NE(create(Utf8(MaterialFile()).c_str(), textures.c_str(), blocks, 2, 1.0, 1.0, 3), 0);
  FreeLibrary(library);

  const std::string text = FileText(MaterialFile());
  // Materials are named after their block index; the expected order is 0, then 0_grass, then 1.
  const size_t zero = text.find("{\"name\": \"0\"");
  const size_t grass = text.find("{\"name\": \"0_grass\"");
  const size_t one = text.find("{\"name\": \"1\"");
  ASSERT_NE(zero, std::string::npos) << text;
  ASSERT_NE(grass, std::string::npos) << text;
  ASSERT_NE(one, std::string::npos) << text;
  EXPECT_LT(zero, grass);
  EXPECT_LT(grass, one);
  // The texture field holds only the file name; the folder part of the source path is dropped.
  EXPECT_NE(text.find("\"texture\": \"brick.tif\""), std::string::npos) << text;
  // The texture folder arrives whole, its characters outside any code page included.
  EXPECT_NE(text.find(Utf8(plugin_.filename())), std::string::npos) << text;
  // The second block must not produce a 0_grass-style companion.
  EXPECT_EQ(text.find("\"name\": \"1_grass\""), std::string::npos);
}

}  // namespace
