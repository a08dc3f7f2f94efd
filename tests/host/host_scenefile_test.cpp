// The host's own scene files (LoadDocument), copies of materials, a document's unit scale and the
// host folders.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/testing.h"
#include "host_doc_fixture.h"

namespace {

namespace fs = std::filesystem;
using host::Material;

// Each test gets its own folder under gtest's temp directory, named after the test and the process
// id. TearDown removes it before the base fixture's TearDown runs.
class HostSceneFile : public kelvo_test::HostDocumentTest {
 protected:
  void SetUp() override {
    HostDocumentTest::SetUp();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    folder_ = fs::path(::testing::TempDir()) / ("kelvo_scenefile_" + std::string(info->name()) + "_" +
                                               std::to_string(static_cast<long>(::getpid())));
    fs::create_directories(folder_);
  }
  void TearDown() override {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing during teardown.
    fs::remove_all(folder_, ignored);
    HostDocumentTest::TearDown();
  }
  // Every call overwrites the same scene file, so a test can write and load its cases one after
  // another.
  host::FileName Write(const std::string& text) {
    const fs::path path = folder_ / "scene.c4d";
    std::ofstream(path, std::ios::binary) << text;
    return host::FileName(host::String(path.string()));
  }
  // Names walks the material list from first to next, so the result follows the document's order.
  static std::vector<std::string> Names(const host::Document* doc) {
    std::vector<std::string> names;
    for (Material* m = doc->GetFirstMaterial(); m != nullptr; m = m->GetNext()) names.push_back(m->GetName().Utf8());
    return names;
  }
  fs::path folder_;
};

// Three materials: the first with a colour and one texture channel, the second bare, the third
// with a non-ASCII name. Together they check order and UTF-8 names.
const char* const kScene = R"({"format": "kelvo-standin-scene", "version": 1, "materials": [
  {"name": "3", "colour": [0.5, 0.25, 1], "channels": [{"channel": 0, "texture": "brick.tif", "folder": "/tex"}]},
  {"name": "3_grass"},
  {"name": "Ä"}]})";

TEST_F(HostSceneFile, MaterialsComeInTheFilesOrderWithTheMaterialsFilterOnly) {
  host::Document* doc = host::LoadDocument(Write(kScene), host::SCENEFILTER_MATERIALS);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(Names(doc), (std::vector<std::string>{"3", "3_grass", "Ä"}));
  // A loaded document is not open in the host and holds no objects under the materials filter.
  EXPECT_FALSE(host::IsDocumentOpen(doc));
  EXPECT_EQ(doc->GetFirstObject(), nullptr);
  // The file's "colour" and its channel 0 entry both land in the colour channel's container.
  const host::Container colour = doc->GetFirstMaterial()->GetChannel(host::CHANNEL_COLOR)->GetData();
  EXPECT_EQ(colour.GetVector(host::CHANNEL_COLOR_VALUE), (host::Vector{0.5, 0.25, 1}));
  EXPECT_EQ(colour.GetString(host::CHANNEL_TEXTURE_NAME), host::String("brick.tif"));
  EXPECT_EQ(colour.GetFileName(host::CHANNEL_TEXTURE_FOLDER), host::FileName("/tex"));
  host::Document::Free(doc);

  // The objects filter skips materials entirely.
  host::Document* objectsOnly = host::LoadDocument(Write(kScene), host::SCENEFILTER_OBJECTS);
  ASSERT_NE(objectsOnly, nullptr);
  EXPECT_TRUE(Names(objectsOnly).empty());
  host::Document::Free(objectsOnly);
}

// Each text is broken in one way: empty, not JSON, wrong format or version, materials not an
// array, a material without a name, a two-component colour, a refused channel number, a non-string
// texture, or a non-object after a good material. Any of them, like a missing file, must give null
// rather than a partial document.
TEST_F(HostSceneFile, AFileThatIsNotSoundAsAWholeLoadsNothing) {
  const char* const cases[] = {
      "",
      "not json",
      R"({"format": "other", "version": 1, "materials": []})",
      R"({"format": "kelvo-standin-scene", "version": 2, "materials": []})",
      R"({"format": "kelvo-standin-scene", "version": 1, "materials": {}})",
      R"({"format": "kelvo-standin-scene", "version": 1, "materials": [{"colour": [1, 1, 1]}]})",
      R"({"format": "kelvo-standin-scene", "version": 1, "materials": [{"name": "a", "colour": [1, 1]}]})",
      R"({"format": "kelvo-standin-scene", "version": 1, "materials": [{"name": "a", "channels": [{"channel": 14}]}]})",
      R"({"format": "kelvo-standin-scene", "version": 1, "materials": [{"name": "a", "channels": [{"channel": 0, "texture": 5}]}]})",
      R"({"format": "kelvo-standin-scene", "version": 1, "materials": [{"name": "a"}, 7]})",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(host::LoadDocument(Write(text), host::SCENEFILTER_MATERIALS), nullptr);
  }
  EXPECT_EQ(host::LoadDocument(host::FileName(host::String((folder_ / "missing.c4d").string())),
                               host::SCENEFILTER_MATERIALS),
            nullptr);
}

// A clone copies the name, the channel data and the shader tree. Links inside the copy point to
// the copied shaders rather than the originals.
TEST_F(HostSceneFile, ACopyOfAMaterialOwnsItsShadersAndLinksThem) {
  Material* original = Material::Alloc();
  original->SetName("Brick");
  doc_->InsertMaterial(original);
  host::BaseShader* wrapper = host::BaseShader::Alloc(host::Xwrapper);
  host::BaseShader* bitmap = host::BaseShader::Alloc(host::Xbitmap);
  wrapper->InsertShader(bitmap);
  // The wrapper links its own child under id 1001, so the copy must map that link to the copied
  // child.
  wrapper->GetDataInstance()->SetLink(1001, bitmap);
  original->InsertShader(wrapper);
  original->GetDataInstance()->SetLink(8006, wrapper);
  host::Container colour = original->GetChannel(host::CHANNEL_COLOR)->GetData();
  colour.SetVector(host::CHANNEL_COLOR_VALUE, host::Vector{1, 0, 0});
  original->GetChannel(host::CHANNEL_COLOR)->SetData(colour);

  Material* copy = original->GetClone();
  ASSERT_NE(copy, nullptr);
  // The clone belongs to no document.
  EXPECT_EQ(copy->GetDocument(), nullptr);
  EXPECT_EQ(copy->GetName(), host::String("Brick"));
  EXPECT_EQ(copy->GetChannel(host::CHANNEL_COLOR)->GetData().GetVector(host::CHANNEL_COLOR_VALUE),
            (host::Vector{1, 0, 0}));
  host::BaseShader* wrapperCopy = copy->GetFirstShader();
  ASSERT_NE(wrapperCopy, nullptr);
  EXPECT_NE(wrapperCopy, wrapper);
  ASSERT_NE(wrapperCopy->GetDown(), nullptr);
  EXPECT_NE(wrapperCopy->GetDown(), bitmap);
  EXPECT_EQ(copy->GetData().GetLink(8006), wrapperCopy);
  EXPECT_EQ(wrapperCopy->GetData().GetLink(1001), wrapperCopy->GetDown());
  Material::Free(copy);
  // The original is untouched.
  EXPECT_EQ(original->GetData().GetLink(8006), wrapper);

  // A copy that runs out of memory half-way leaves nothing behind.
  host::test::FailAllocations(2, 1);
  // With an allocation failing part-way through the copy, GetClone returns null.
  EXPECT_EQ(original->GetClone(), nullptr);
}

// A new document's settings hold unit-scale custom data of 1 centimetre. An unknown settings id
// gives null.
TEST_F(HostSceneFile, ANewDocumentMeasuresInCentimetres) {
  const host::Container* settings = doc_->GetSettingsInstance(host::DOCUMENTSETTINGS_DOCUMENT);
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(doc_->GetSettingsInstance(1), nullptr);
  const host::Value* value = settings->GetData(host::DOCUMENT_UNITSCALE);
  ASSERT_NE(value, nullptr);
  ASSERT_NE(value->GetCustom(), nullptr);
  EXPECT_EQ(value->GetCustom()->GetType(), host::CUSTOMDATATYPE_UNITSCALE);
  double scale = 0;
  host::Int32 unit = 0;
  ASSERT_TRUE(host::GetUnitScale(value->GetCustom(), scale, unit));
  EXPECT_EQ(scale, 1.0);
  EXPECT_EQ(unit, host::DOCUMENT_UNIT_CM);
  // GetUnitScale refuses null data and returns false.
  EXPECT_FALSE(host::GetUnitScale(nullptr, scale, unit));
}

// The user-data folder defaults to a path whose last part is kelvo-standin. A test can override
// it, and Reset restores the default.
TEST_F(HostSceneFile, TheUserFolderIsTheTestsOrTheUsersOwn) {
  EXPECT_TRUE(host::GetHostFolder(2).IsEmpty());  // an id the host does not know (1 is the preferences folder)
  const host::FileName own = host::GetHostFolder(host::HOSTFOLDER_USERDATA);
  EXPECT_FALSE(own.IsEmpty());
  EXPECT_EQ(own.GetFile().GetString(), host::String("kelvo-standin"));
  host::test::SetHostFolder(host::HOSTFOLDER_USERDATA, host::FileName("/somewhere"));
  EXPECT_EQ(host::GetHostFolder(host::HOSTFOLDER_USERDATA), host::FileName("/somewhere"));
  host::test::Reset();
  EXPECT_EQ(host::GetHostFolder(host::HOSTFOLDER_USERDATA), own);
}

}  // namespace
