// The material-file exchange: the library loader (cMelangeDll) against the stand-in material
// library and its variants, the material files (cMelangeMaterials), and mode 3 through whole imports.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "attrib_fixture.h"
#include "build_fixture.h"
#include "host/host.h"
#include "host/testing.h"
#include "host/testing_scene.h"
#include "import_c4d_Controller.h"
#include "import_c4d_Loader.h"
#include "import_c4d_MelangeDll.h"
#include "import_c4d_MelangeMaterials.h"
#include "import_fixture.h"
#include "plugin_folder.h"
#include "scene_writer.h"

namespace kelvo_test {
namespace {

namespace fs = std::filesystem;
using testscene::Param;

const fs::path kBuiltLibrary = fs::path(KELVO_PLUGIN_DIR) / MELANGE_FOLDER / MelangeLibraryName(MELANGE_FILE_VERSION).Utf8();

fs::path Variant(const std::string& name) {
  return fs::path(KELVO_MELANGE_VARIANT_DIR) / ("melange_" + name + KELVO_MELANGE_SUFFIX);
}

// Whether the dynamic loader holds the library (without loading it).
bool IsLoaded(const fs::path& path) {
  void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
  if (handle == nullptr) return false;
  dlclose(handle);
  return true;
}

size_t CountLines(const std::string& prefix) {
  size_t n = 0;
  for (const std::string& line : host::test::ConsoleLines()) n += line.rfind(prefix, 0) == 0 ? 1 : 0;
  return n;
}

// A scene with two shaders whose parameter blocks ask for the material file.
testscene::SceneDesc MaterialFileScene() {
  testscene::SceneDesc s = testscene::SmallScene();
  s.materialMode = MaterialMode::kMaterialFile;
  s.shaderC4Ds = {{{Param::Real("C4D_VER_MAIN", 2), Param::Real("C4D_VER_SUB", 1),
                    Param::Real("C4D_CHSIZE_HORSIZE", 3), Param::Real("C4D_CHSIZE_VERSIZE", 4),
                    Param::Real("C4D_CHSIZE_DEPSIZE", 5), Param::Real("C4D_CHSIZE_ANGLE", 90),
                    Param::Real("C4D_CHSIZE_KEEPPROP", 1), Param::Real("C4D_CHSIZE_RANDORIG", 0),
                    Param::Text("C4D_SHIMAGE_FILE_1", "C:/textures/brick.ppm"), Param::Real("C4D_CHGRA_STATE", 1)}},
                  {{Param::Real("C4D_VER_MAIN", 2)}}};
  return s;
}

// ---- cMelangeDll against the stand-in library ----

class MelangeDllTest : public AttribFixture {
 protected:
  void SetUp() override {
    AttribFixture::SetUp();
    plugin_ = std::make_unique<TempPluginFolder>(fs::path(KELVO_PLUGIN_DIR));
    ASSERT_EQ(InitPlugin(plugin_->Path()), host::ENTRY_OK);
    ASSERT_EQ(Load(MaterialFileScene()), 0);
    settings.textureFolder = host::FileName(host::String(Base() + "/tex"));
    host::test::ClearConsole();
  }
  void TearDown() override {
    UnloadPlugin();
    plugin_.reset();
    AttribFixture::TearDown();
  }

  fs::path LibraryPath() const {
    return fs::path(plugin_->Path()) / MELANGE_FOLDER / MelangeLibraryName(MELANGE_FILE_VERSION).Utf8();
  }
  // Lays the library out in the plug-in folder.
  void Install(const fs::path& library) {
    fs::create_directories(LibraryPath().parent_path());
    fs::copy_file(library, LibraryPath(), fs::copy_options::overwrite_existing);
  }
  std::string MaterialFile() const { return Base() + "/materials.c4d"; }
  bool Create(cMelangeDll& dll) {
    double unitScale = 1.0;
    host::Int32 unit = host::DOCUMENT_UNIT_CM;
    return dll.LoadAndCreate(host::FileName(host::String(MaterialFile())), unitScale, unit);
  }

  std::unique_ptr<TempPluginFolder> plugin_;
};

// What the library's create export was last called with.
struct CreateCall {
  long blocks = -1;
  double fileScale = 0.0;
  double unitScale = 0.0;
  long unit = -1;
};
CreateCall gCreateCall;

// The library is told the scene's scale, the document's unit scale and its unit, each in its own
// place of the export: a library that sizes the materials by them gets them the right way round.
TEST_F(MelangeDllTest, TheCreateCallGivesTheScaleTheDocumentsUnitScaleAndUnitInTheirPlaces) {
  settings.fileScale = 0.01;
  cMelangeDll dll(loader.get(), &settings, MELANGE_FILE_VERSION);
  gCreateCall = CreateCall{};
  const MelangeCreateFn record = [](const char*, const char*, const void*, long blocks, double fileScale,
                                    double unitScale, long unit) -> host::Int32 {
    gCreateCall = CreateCall{blocks, fileScale, unitScale, unit};
    return 1;
  };
  ASSERT_TRUE(dll.CallCreate(record, host::FileName(host::String(MaterialFile())), 2.5, host::DOCUMENT_UNIT_CM));
  EXPECT_EQ(gCreateCall.blocks, 2);
  EXPECT_EQ(gCreateCall.fileScale, 0.01);
  EXPECT_EQ(gCreateCall.unitScale, 2.5);
  EXPECT_EQ(gCreateCall.unit, host::DOCUMENT_UNIT_CM);
}

struct DllCase {
  const char* name;
  const char* variant;  // "" for the built library, "-" for none, "garbage" for a file that is no library
  bool created;
  const char* line;  // the start of the line the failure logs, "" for none
};
void PrintTo(const DllCase& c, std::ostream* os) { *os << c.name; }

const DllCase kDllCases[] = {
    {"the_library_writes_the_file", "", true, ""},
    {"no_library_in_the_folder", "-", false, "Error: Dll file not exist"},
    {"a_file_that_is_no_library", "garbage", false, "Kelvo failed to load Dylib: ["},
    {"without_its_version_export", "without_GetDllVersion", false, "Kelvo failed to get dll version: ["},
    {"another_dll_version", "dll_version_261", false, "Different DLL version"},
    {"an_older_dll_version", "dll_version_259", false, "Different DLL version"},
    // The compiler and platform answers are not asked for on this platform.
    {"another_compiler", "compiler_version_1930", true, ""},
    {"another_platform", "platform_32", true, ""},
    {"without_the_compiler_export", "without_GetCompilerVersion", true, ""},
    {"without_the_platform_export", "without_GetPlatform", true, ""},
    {"without_the_create_export", "without_CreateMelangeMaterialFile", false, ""},
    {"a_create_call_that_answers_zero", "create_fails", false, "Kelvo failed to Create Melange Materials"},
    // Refused at the load rather than ending the process at the create call.
    {"a_library_whose_code_needs_a_missing_function", "unbound_symbol", false, "Kelvo failed to load Dylib: ["},
};

class MelangeDllCaseTest : public MelangeDllTest, public ::testing::WithParamInterface<DllCase> {};

TEST_P(MelangeDllCaseTest, LoadsChecksAndCallsTheLibrary) {
  const DllCase& c = GetParam();
  const std::string variant = c.variant;
  if (variant == "") {
    Install(kBuiltLibrary);
  } else if (variant == "garbage") {
    fs::create_directories(LibraryPath().parent_path());
    std::ofstream(LibraryPath()) << "no library";
  } else if (variant != "-") {
    Install(Variant(variant));
  }
  {
    cMelangeDll dll(loader.get(), &settings, MELANGE_FILE_VERSION);
    EXPECT_EQ(dll.libraryPath.GetString().Utf8(), LibraryPath().string());
    EXPECT_EQ(Create(dll), c.created);
    EXPECT_EQ(fs::exists(MaterialFile()), c.created);
  }
  const auto& lines = host::test::ConsoleLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "Dll path: " + LibraryPath().string());
  const bool loads = variant != "-" && std::string(c.line).rfind("Kelvo failed to load Dylib", 0) != 0;
  EXPECT_EQ(CountLines("Dylib loaded: " + LibraryPath().string()), loads ? 1u : 0u);
  if (std::string(c.line).empty()) {
    // Success, and a library without the create export, log nothing beyond the path and the load.
    EXPECT_EQ(lines.size(), 2u);
  } else {
    EXPECT_EQ(CountLines(c.line), 1u);
    EXPECT_EQ(lines.size(), loads ? 3u : 2u);
  }
  // Deleting the loader unloaded the library.
  EXPECT_FALSE(IsLoaded(LibraryPath()));
}

INSTANTIATE_TEST_SUITE_P(Libraries, MelangeDllCaseTest, ::testing::ValuesIn(kDllCases),
                         [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(MelangeDllTest, APluginWithoutItsFolderHasNoLibraryPath) {
  UnloadPlugin();
  cMelangeDll dll(loader.get(), &settings, MELANGE_FILE_VERSION);
  EXPECT_TRUE(dll.libraryPath.IsEmpty());
  EXPECT_FALSE(Create(dll));
  EXPECT_EQ(host::test::ConsoleLines(), (std::vector<std::string>{"Dll path: ", "Error: Dll Location is empty"}));
}

TEST_F(MelangeDllTest, TheLibraryStaysLoadedAfterAFailedCheckUntilUnload) {
  Install(Variant("dll_version_261"));
  cMelangeDll dll(loader.get(), &settings, MELANGE_FILE_VERSION);
  EXPECT_FALSE(Create(dll));
  EXPECT_NE(dll.module, nullptr);
  EXPECT_TRUE(IsLoaded(LibraryPath()));
  // A second call reuses the loaded library.
  EXPECT_FALSE(Create(dll));
  EXPECT_EQ(CountLines("Dylib loaded: "), 1u);
  dll.Unload();
  EXPECT_EQ(dll.module, nullptr);
  EXPECT_TRUE(dll.libraryPath.IsEmpty());
  EXPECT_FALSE(IsLoaded(LibraryPath()));
}

TEST_F(MelangeDllTest, AStaleLoaderMessageDoesNotFailAGoodLoad) {
  Install(kBuiltLibrary);
  // An unrelated failed load leaves a message behind.
  EXPECT_EQ(dlopen((Base() + "/nothing-here.so").c_str(), RTLD_LAZY), nullptr);
  cMelangeDll dll(loader.get(), &settings, MELANGE_FILE_VERSION);
  EXPECT_TRUE(Create(dll));
  EXPECT_EQ(CountLines("Kelvo failed to load Dylib"), 0u);
}

TEST_F(MelangeDllTest, TheLibraryGetsTheBlocksThatWereRead) {
  Install(kBuiltLibrary);
  // The count block's number is not what the array holds.
  loader->shaderC4DCount = 1000;
  cMelangeDll dll(loader.get(), &settings, MELANGE_FILE_VERSION);
  ASSERT_TRUE(Create(dll));
  host::Document* written = host::LoadDocument(host::FileName(host::String(MaterialFile())), host::SCENEFILTER_MATERIALS);
  ASSERT_NE(written, nullptr);
  std::vector<std::string> names;
  for (host::Material* m = written->GetFirstMaterial(); m != nullptr; m = m->GetNext()) names.push_back(m->GetName().Utf8());
  EXPECT_EQ(names, (std::vector<std::string>{"0", "0_grass", "1"}));
  // The image parameter names the image by its file name in the texture folder.
  const host::Container colour = written->GetFirstMaterial()->GetChannel(host::CHANNEL_COLOR)->GetData();
  EXPECT_EQ(colour.GetString(host::CHANNEL_TEXTURE_NAME), host::String("brick.ppm"));
  EXPECT_EQ(colour.GetFileName(host::CHANNEL_TEXTURE_FOLDER), settings.textureFolder);
  host::Document::Free(written);
}

// ---- cMelangeMaterials ----

class MelangeMaterialsTest : public AttribFixture {
 protected:
  void SetUp() override {
    AttribFixture::SetUp();
    // The plug-in's own strings: one of them is part of the material file's name.
    ASSERT_TRUE(host::InitResources(host::FileName(host::String(KELVO_PLUGIN_DIR "/res"))));
  }
  std::string TempFolder() const { return Base() + "/user/" + MELANGE_TEMP_FOLDER; }
};

TEST_F(MelangeMaterialsTest, TheMaterialFileIsNamedAfterTheSceneFile) {
  const host::FileName folder(host::String("/tmp/files"));
  const struct {
    const char* scene;
    const char* file;
  } cases[] = {
      {"/models/House.KELVO", "/tmp/files/House_Kelvo_materials_v22.c4d"},
      {"House", "/tmp/files/House_Kelvo_materials_v22.c4d"},
      // Only the scene file's own suffix goes; dots before it stay.
      {"C:\\models\\my.house.kelvo", "/tmp/files/my.house_Kelvo_materials_v22.c4d"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scene);
    EXPECT_EQ(cMelangeMaterials::MaterialFileName(folder, host::FileName(host::String(c.scene)), 22).GetString().Utf8(),
              c.file);
  }
  cMelangeMaterials materials(nullptr, &settings);
  ASSERT_EQ(materials.files.count, 1);
  EXPECT_EQ(materials.fileCount, 1);
  EXPECT_EQ(materials.files[0].version, MELANGE_FILE_VERSION);
  EXPECT_FALSE(materials.files[0].written);
}

TEST_F(MelangeMaterialsTest, WriteNamesItsFileInTheHostsUserFolder) {
  ASSERT_EQ(Load(MaterialFileScene()), 0);
  cMelangeMaterials materials(loader.get(), &settings);
  host::test::ClearConsole();
  // No plug-in folder here, so the library cannot be found; the names are set all the same.
  EXPECT_FALSE(materials.Write());
  EXPECT_TRUE(fs::is_directory(TempFolder()));
  const MelangeFile& entry = materials.files[0];
  const std::string stem = fs::path(settings.sceneFile.Native()).stem().string() + "_Kelvo_materials_v22";
  EXPECT_EQ(entry.suffix, host::String("_v22"));
  EXPECT_EQ(entry.stem.Utf8(), stem);
  EXPECT_EQ(entry.file.GetString().Utf8(), TempFolder() + "/" + stem + ".c4d");
  EXPECT_FALSE(entry.written);
  EXPECT_EQ(host::test::ConsoleLines().back(), "CreateMaterialFile: failed");
  EXPECT_FALSE(materials.Load());
}

TEST_F(MelangeMaterialsTest, ADocumentWithoutItsUnitScaleWritesNothing) {
  ASSERT_EQ(Load(MaterialFileScene()), 0);
  // Nor does a folder that cannot be made, for a document that has its unit scale.
  const host::FileName userFolder = host::GetHostFolder(host::HOSTFOLDER_USERDATA);
  std::ofstream(Base() + "/blocked") << "a file";
  host::test::SetHostFolder(host::HOSTFOLDER_USERDATA, host::FileName(host::String(Base() + "/blocked")));
  cMelangeMaterials blocked(loader.get(), &settings);
  host::test::ClearConsole();
  EXPECT_FALSE(blocked.Write());
  EXPECT_TRUE(host::test::ConsoleLines().empty());

  host::test::SetHostFolder(host::HOSTFOLDER_USERDATA, userFolder);
  doc->GetSettingsInstance(host::DOCUMENTSETTINGS_DOCUMENT)->RemoveData(host::DOCUMENT_UNITSCALE);
  cMelangeMaterials materials(loader.get(), &settings);
  EXPECT_FALSE(materials.Write());
  EXPECT_TRUE(host::test::ConsoleLines().empty());
}

TEST_F(MelangeMaterialsTest, LoadTakesOnlyAFileWrittenInThisRunThatLoads) {
  cMelangeMaterials materials(nullptr, &settings);
  MelangeFile& entry = materials.files[0];
  entry.file = host::FileName(host::String(Base() + "/materials.c4d"));

  // A file the library said it wrote but that is no scene of the host: nothing is loaded.
  std::ofstream(entry.file.Native()) << "not a scene";
  entry.written = true;
  EXPECT_FALSE(materials.Load());
  EXPECT_EQ(entry.document, nullptr);

  // A good file of the name left by an earlier import, where this run's write failed: not taken.
  std::ofstream(entry.file.Native(), std::ios::trunc)
      << R"({"format": "kelvo-standin-scene", "version": 1, "materials": [{"name": "7"}]})";
  entry.written = false;
  EXPECT_FALSE(materials.Load());
  EXPECT_EQ(entry.document, nullptr);
  EXPECT_FALSE(materials.HasMaterial("7"));

  entry.written = true;
  EXPECT_TRUE(materials.Load());
  EXPECT_TRUE(materials.HasMaterial("7"));
}

TEST_F(MelangeMaterialsTest, FindMaterialGivesAFreshCopyOfTheExactName) {
  cMelangeMaterials materials(nullptr, &settings);
  host::Document* loaded = host::Document::Alloc();
  for (const char* name : {"012", "7"}) {
    host::Material* m = host::Material::Alloc();
    m->SetName(host::String(name));
    loaded->InsertMaterial(m);
  }
  host::Material* seven = loaded->SearchMaterial("7");
  host::Container colour = seven->GetChannel(host::CHANNEL_COLOR)->GetData();
  colour.SetVector(host::CHANNEL_COLOR_VALUE, host::Vector{0.1, 0.2, 0.3});
  seven->GetChannel(host::CHANNEL_COLOR)->SetData(colour);
  materials.files[0].document = loaded;

  // Nothing is handed out from a file that was not written, nor said to be there.
  EXPECT_EQ(materials.FindMaterial("7"), nullptr);
  EXPECT_FALSE(materials.HasMaterial("7"));
  materials.files[0].written = true;
  host::test::ClearConsole();
  host::Material* a = materials.FindMaterial("7");
  host::Material* b = materials.FindMaterial("7");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  EXPECT_NE(a, seven);
  EXPECT_EQ(a->GetDocument(), nullptr);
  EXPECT_EQ(a->GetName(), host::String("7"));
  EXPECT_EQ(a->GetChannel(host::CHANNEL_COLOR)->GetData().GetVector(host::CHANNEL_COLOR_VALUE),
            (host::Vector{0.1, 0.2, 0.3}));
  EXPECT_TRUE(host::test::ConsoleLines().empty());
  host::Material::Free(a);
  host::Material::Free(b);

  EXPECT_TRUE(materials.HasMaterial("012"));
  EXPECT_FALSE(materials.HasMaterial("12"));
  EXPECT_EQ(materials.FindMaterial("12"), nullptr);
  EXPECT_EQ(host::test::ConsoleLines(),
            (std::vector<std::string>{"Warning: Material Idx 12 not found in melange materials"}));

  materials.Free();
  EXPECT_EQ(materials.fileCount, 0);
  EXPECT_EQ(materials.files.count, 0);
  EXPECT_EQ(materials.files.capacity, 0);
}

TEST_F(MelangeMaterialsTest, TheFirstMaterialOfANameInTheFileIsCopied) {
  cMelangeMaterials materials(nullptr, &settings);
  host::Document* loaded = host::Document::Alloc();
  host::Material* last = nullptr;
  for (const double red : {0.25, 0.5}) {
    host::Material* m = host::Material::Alloc();
    m->SetName(host::String("3"));
    host::Container colour = m->GetChannel(host::CHANNEL_COLOR)->GetData();
    colour.SetVector(host::CHANNEL_COLOR_VALUE, host::Vector{red, 0, 0});
    m->GetChannel(host::CHANNEL_COLOR)->SetData(colour);
    loaded->InsertMaterial(m, last);
    last = m;
  }
  materials.files[0].document = loaded;
  materials.files[0].written = true;
  ASSERT_TRUE(materials.HasMaterial("3"));
  host::Material* copy = materials.FindMaterial("3");
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetChannel(host::CHANNEL_COLOR)->GetData().GetVector(host::CHANNEL_COLOR_VALUE),
            (host::Vector{0.25, 0, 0}));
  host::Material::Free(copy);

  // A material that comes first later is the one copied from then on.
  host::Material* front = host::Material::Alloc();
  front->SetName(host::String("3"));
  loaded->InsertMaterial(front);
  copy = materials.FindMaterial("3");
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetChannel(host::CHANNEL_COLOR)->GetData().GetVector(host::CHANNEL_COLOR_VALUE),
            front->GetChannel(host::CHANNEL_COLOR)->GetData().GetVector(host::CHANNEL_COLOR_VALUE));
  host::Material::Free(copy);
  materials.Free();
}

// ---- mode 3 through whole imports ----

class MaterialFileImportTest : public ImportFixture {
 protected:
  // Imports the scene into a new shown document; the import's result code.
  host::Int32 Import(const std::string& path) {
    host::Document* shown = ShownDocument("Untitled 1");
    cController controller;
    EXPECT_NE(controller.settings, nullptr);
    const host::Int32 code = controller.Run(shown, true, host::FileName(host::String(path)));
    controller.Release();
    return code;
  }

  static std::vector<host::Object*> Objects(host::Object* from) {
    std::vector<host::Object*> out;
    for (host::Object* o = from; o != nullptr; o = o->GetNext()) {
      out.push_back(o);
      for (host::Object* c : Objects(o->GetDown())) out.push_back(c);
    }
    return out;
  }

};

TEST_F(MaterialFileImportTest, ModeThreeTakesTheMaterialsFromTheMaterialFile) {
  ASSERT_TRUE(host::test::RegisterPlainTag(host::Tgrass, "Grass"));
  const std::string path = SaveScene(MaterialFileScene());
  ASSERT_EQ(Import(path), 0);
  EXPECT_TRUE(ConsoleHas("C4D Engine Material Mode!"));
  EXPECT_TRUE(ConsoleHas("CreateMaterialFile: success"));
  EXPECT_EQ(CountLines("Warning: Import C4D material failed"), 0u);
  EXPECT_TRUE(fs::exists(fs::path(UserFolder()) / MELANGE_TEMP_FOLDER / (Stem(path) + "_Kelvo_materials_v22.c4d")));
  host::Document* doc = host::GetActiveDocument();
  ASSERT_NE(doc, nullptr);

  // The copies carry the shaders' names and what the library wrote, not the internal records:
  // for the brick shader its material and the grass variant, for the glass shader its material.
  std::vector<host::Material*> bricks;
  for (host::Material* m = doc->GetFirstMaterial(); m != nullptr; m = m->GetNext()) {
    if (m->GetName() == host::String("Brick")) bricks.push_back(m);
  }
  ASSERT_EQ(bricks.size(), 2u);
  host::Material* grass = bricks[0];  // inserted last, at the head of the list
  host::Material* brick = bricks[1];
  const auto colourOf = [](host::Material* m) {
    return m->GetChannel(host::CHANNEL_COLOR)->GetData().GetVector(host::CHANNEL_COLOR_VALUE);
  };
  EXPECT_EQ(colourOf(grass), (host::Vector{0.25, 0.55, 0.15}));
  EXPECT_EQ(colourOf(brick), (host::Vector{0.8, 0.8, 0.8}));
  EXPECT_EQ(brick->GetFirstShader(), nullptr);  // no bump shader of the internal way
  host::Material* glass = doc->SearchMaterial("Glass");
  ASSERT_NE(glass, nullptr);
  EXPECT_EQ(colourOf(glass), (host::Vector{0.8, 0.8, 0.8}));
  // The image parameter's image was extracted into the texture folder, where the material finds it.
  const host::Container colour = brick->GetChannel(host::CHANNEL_COLOR)->GetData();
  EXPECT_EQ(colour.GetString(host::CHANNEL_TEXTURE_NAME), host::String("brick.ppm"));
  EXPECT_TRUE(fs::exists(fs::path(colour.GetFileName(host::CHANNEL_TEXTURE_FOLDER).Native()) / "brick.ppm"));

  // Every object that carries the brick shader's texture tag: the grass tag, and the placement
  // from the file's sizes.
  int tagged = 0;
  for (host::Object* object : Objects(doc->GetFirstObject())) {
    auto* tag = static_cast<host::TextureTag*>(object->GetTag(host::Ttexture));
    if (tag == nullptr || tag->GetMaterial() != grass) continue;
    ++tagged;
    SCOPED_TRACE(object->GetName().Utf8());
    EXPECT_EQ(tag->GetRot(), (host::Vector{0, 0, std::acos(-1.0) / 2}));
    const double u = tag->GetData().GetFloat(host::TEXTURETAG_LENGTH_U) * tag->GetScale().x;
    const double v = tag->GetData().GetFloat(host::TEXTURETAG_LENGTH_V) * tag->GetScale().z;
    EXPECT_GT(u, 0.0);
    EXPECT_DOUBLE_EQ(v / u, 4.0 / 3.0);  // the file's sizes, 3 by 4
    host::Tag* grassTag = object->GetTag(host::Tgrass);
    ASSERT_NE(grassTag, nullptr);
    host::Value link;
    ASSERT_TRUE(grassTag->GetParameter(host::DescID(host::GRASSTAG_MATERIAL), link));
    EXPECT_EQ(link.GetLink(), grass);
  }
  EXPECT_GT(tagged, 0);

  // The glass shader's block gives no sizes: its tags get the projection and nothing else, neither
  // the file's placement nor the internal record's.
  host::TextureTag* fresh = host::TextureTag::Alloc();
  ASSERT_NE(fresh, nullptr);
  const double defaultU = fresh->GetData().GetFloat(host::TEXTURETAG_LENGTH_U);
  const double defaultV = fresh->GetData().GetFloat(host::TEXTURETAG_LENGTH_V);
  host::Tag* freshTag = fresh;
  host::Tag::Free(freshTag);
  int glassTagged = 0;
  for (host::Object* object : Objects(doc->GetFirstObject())) {
    auto* tag = static_cast<host::TextureTag*>(object->GetTag(host::Ttexture));
    if (tag == nullptr || tag->GetMaterial() != glass) continue;
    ++glassTagged;
    SCOPED_TRACE(object->GetName().Utf8());
    EXPECT_EQ(tag->GetRot(), host::Vector{});
    EXPECT_EQ(tag->GetScale(), (host::Vector{1, 1, 1}));
    EXPECT_EQ(tag->GetData().GetFloat(host::TEXTURETAG_LENGTH_U), defaultU);
    EXPECT_EQ(tag->GetData().GetFloat(host::TEXTURETAG_LENGTH_V), defaultV);
  }
  EXPECT_GT(glassTagged, 0);
}

TEST_F(MaterialFileImportTest, WithoutTheLibraryTheImportFallsBackToInternalMaterials) {
  // The plug-in started from a folder without "melange".
  TempPluginFolder bare{fs::path(KELVO_PLUGIN_DIR)};
  host::test::Reset();
  UnloadPlugin();
  ASSERT_EQ(StartPlugin(bare.Path()), host::ENTRY_OK);
  host::AddModuleEntry(c4d_main);
  host::test::SetHostFolder(host::HOSTFOLDER_USERDATA, host::FileName(host::String(UserFolder())));
  host::test::ClearConsole();
  ASSERT_EQ(Import(SaveScene(MaterialFileScene())), 0);
  EXPECT_TRUE(ConsoleHas("Error: Dll file not exist"));
  EXPECT_TRUE(ConsoleHas("CreateMaterialFile: failed"));
  EXPECT_TRUE(ConsoleHas("Internal Engine Material Mode!"));
  EXPECT_FALSE(ConsoleHas("C4D Engine Material Mode!"));
  host::Material* brick = host::GetActiveDocument()->SearchMaterial("Brick");
  ASSERT_NE(brick, nullptr);
  EXPECT_EQ(brick->GetChannel(host::CHANNEL_COLOR)->GetData().GetVector(host::CHANNEL_COLOR_VALUE),
            (host::Vector{0.75, 0.25, 0.125}));
}

TEST_F(MaterialFileImportTest, EachImportLoadsAndUnloadsTheLibrary) {
  const std::string path = SaveScene(MaterialFileScene());
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(Import(path), 0);
    EXPECT_FALSE(IsLoaded(kBuiltLibrary));
  }
  EXPECT_EQ(CountLines("Dylib loaded: " + kBuiltLibrary.string()), 2u);
  EXPECT_EQ(CountLines("CreateMaterialFile: success"), 2u);
}

// ---- the UVW rotation of a shader from the material file ----

class MaterialFileUvwTest : public BuildFixture {
 protected:
  void SetUp() override {
    BuildFixture::SetUp();
    // The built plug-in folder, so that the material library is found.
    ASSERT_EQ(InitPlugin(KELVO_PLUGIN_DIR), host::ENTRY_OK);
    user_ = fs::path(::testing::TempDir()) / ("kelvo_uvw_user_" + std::to_string(::getpid()));
    host::test::SetHostFolder(host::HOSTFOLDER_USERDATA, host::FileName(host::String(user_.string())));
  }
  void TearDown() override {
    BuildFixture::TearDown();
    UnloadPlugin();
    std::error_code ignored;
    fs::remove_all(user_, ignored);
  }
  fs::path user_;
};

// Where the brick shader's material is made from the material file, each polygon object's UVWs
// turn by the file's angle (not by the internal record's rotation), whether its UVW tag is made
// before the shader's material or after it. Where no material is made for it (materials not
// assigned, or one of its name already in the document), nothing is read from the shader's
// parameters: no image is extracted, no grass copy is made, and the UVWs turn the internal way.
struct UvwCase {
  const char* name;
  bool assign;             // materials assigned
  bool materialInDocument;  // a material named as the shader before the import
  bool fromFile;            // the file's angle, its material, its grass and images
};
void PrintTo(const UvwCase& c, std::ostream* os) { *os << c.name; }

const UvwCase kUvwCases[] = {
    {"material_made_from_the_file", true, false, true},
    {"materials_not_assigned", false, false, false},
    {"material_of_the_name_already_there", true, true, false},
};

class MaterialFileUvwCaseTest : public MaterialFileUvwTest, public ::testing::WithParamInterface<UvwCase> {};

TEST_P(MaterialFileUvwCaseTest, ObjectsOfAShaderTurnTheirUvwsAsItsMaterialIsMade) {
  const UvwCase& c = GetParam();
  ASSERT_TRUE(host::test::RegisterPlainTag(host::Tgrass, "Grass"));
  testscene::SceneDesc s = testscene::EmptyScene();
  s.materialMode = MaterialMode::kMaterialFile;
  s.shaders = {{"Brick", 1, 0, {0.75, 0.25, 0.125}}};
  testscene::ShaderInternal internal;
  internal.hasTexture = true;
  internal.textureName = "none";
  internal.rotation = 30;
  s.internals = {internal};
  s.shaderC4Ds = {{{Param::Real("C4D_VER_MAIN", 2), Param::Real("C4D_VER_SUB", 1),
                    Param::Real("C4D_CHSIZE_HORSIZE", 3), Param::Real("C4D_CHSIZE_VERSIZE", 4),
                    Param::Real("C4D_CHSIZE_DEPSIZE", 5), Param::Real("C4D_CHSIZE_ANGLE", 90),
                    Param::Real("C4D_CHSIZE_KEEPPROP", 1), Param::Real("C4D_CHSIZE_RANDORIG", 0),
                    Param::Real("C4D_CHGRA_STATE", 1), Param::Text("C4D_SHIMAGE_FILE_2", "missing.ppm")}}};
  s.classes = {{4, "Walls"}};
  s.stories = {{0, "Ground", 0.0, 3.0}};
  s.layers = {{"Structure"}, {"Interior"}};
  testscene::Element outer;
  outer.name = "Outer";
  testscene::Element inner;
  inner.name = "Inner";
  inner.layerIndex = 1;
  s.elements = {outer, inner};
  s.points = {{0, 0, 0}, {4, 0, 0}, {4, 0, 3}, {0, 0, 3}, {8, 0, 1}};
  s.polygons = {{0, 0, {0, 1, 2, 3}}, {0, 1, {1, 4, 2}}};
  s.uvws = {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{0.5, 0}, {1, 0.5}, {0.75, 1}}};
  ASSERT_EQ(Prepare(s,
                    [&](cSettings& o) {
                      o.colourTextures = false;
                      o.assignMaterials = c.assign;
                    }),
            0);
  if (c.materialInDocument) {
    host::Material* mine = host::Material::Alloc(host::Mmaterial);
    ASSERT_NE(mine, nullptr);
    mine->SetName(host::String("Brick"));
    doc->InsertMaterial(mine);
  }
  ASSERT_EQ(attrib->Prepare(), 0);
  ASSERT_EQ(attrib->materialMode, MaterialMode::kMaterialFile);
  host::test::ClearConsole();
  ASSERT_EQ(hierarchy->CreateObjects(), 0);

  const auto objects = PolygonObjects(root);
  ASSERT_EQ(objects.size(), 2u);
  const double angle = c.fromFile ? std::acos(-1.0) / 2 : loader->shaderInternals[0].textureRotation;
  for (host::PolygonObject* poly : objects) {
    SCOPED_TRACE(poly->GetName().Utf8());
    const bool quad = poly->GetPolygonCount() == 1 && poly->GetPolygonR()[0].c != poly->GetPolygonR()[0].d;
    const AcUvw& source = loader->uvws[quad ? 0 : 1];
    const auto* tag = static_cast<const host::UVWTag*>(poly->GetTag(host::Tuvw));
    ASSERT_NE(tag, nullptr);
    const host::Vector b = tag->Get(0).b;
    const host::Vector want{source.corners[1].u * std::cos(angle) - source.corners[1].v * std::sin(angle),
                            source.corners[1].u * std::sin(angle) + source.corners[1].v * std::cos(angle), 0};
    EXPECT_NEAR(b.x, want.x, 1e-12);
    EXPECT_NEAR(b.y, want.y, 1e-12);
    EXPECT_EQ(poly->GetTag(host::Tgrass) != nullptr, c.fromFile);
  }
  EXPECT_EQ(loader->shaderC4Ds[0].fromMaterialFile, c.fromFile);
  const auto& lines = host::test::ConsoleLines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Warning: Extract texture failed: missing.ppm"), c.fromFile ? 1 : 0);
  int bricks = 0;
  for (host::Material* m = doc->GetFirstMaterial(); m != nullptr; m = m->GetNext()) {
    bricks += m->GetName() == host::String("Brick") ? 1 : 0;
  }
  // Made from the file: its material and a grass copy for each object; otherwise the one already
  // there, or none.
  const int made = 1 + static_cast<int>(objects.size());
  EXPECT_EQ(bricks, c.fromFile ? made : (c.materialInDocument ? 1 : 0));
}

INSTANTIATE_TEST_SUITE_P(Cases, MaterialFileUvwCaseTest, ::testing::ValuesIn(kUvwCases),
                         [](const auto& tc) { return std::string(tc.param.name); });

}  // namespace
}  // namespace kelvo_test
