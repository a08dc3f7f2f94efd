// A fixture for the scene service: the plug-in's tags registered, a shown document as the import's
// target, a texture folder of the test's own, and a cAttrib over a loader that a test fills from a
// scene file of the tests' writer (or none).
#pragma once
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/testing.h"
#include "import_c4d_Attrib.h"
#include "import_c4d_Ids.h"
#include "import_c4d_Tag_Kelvo.h"
#include "import_c4d_Tag_NoSort.h"
#include "import_c4d_Tag_NoUpdate.h"
#include "import_c4d_Tag_Null.h"
#include "kelvo_symbols.h"
#include "loader_fixture.h"
#include "temp_resources.h"

namespace kelvo_test {

class AttribFixture : public SceneFileTest {
 protected:
  void SetUp() override {
    SceneFileTest::SetUp();
    resources_ = std::make_unique<TempResources>(
        std::map<host::Int32, std::string>{
            {IDS_TAG_KELVO, "Kelvo Tag"},
            {IDS_TAG_NEWNULL, "Kelvo NewNull"},
            {IDS_TAG_SORT, "Kelvo No Sort"},
            {IDS_TAG_UPDATE, "Kelvo No Update"}},
        std::map<std::string, std::string>{
            {"tsorttag", R"({"id": 15002, "parameters": [{"id": 1000, "type": "bool", "name": "Keep order"}]})"}});
    ASSERT_TRUE(resources_->Loaded());
    ASSERT_TRUE(RegisterKelvoTag());
    ASSERT_TRUE(RegisterNewNullTag());
    ASSERT_TRUE(RegisterSortTag());
    ASSERT_TRUE(RegisterUpdateTag());
    doc = host::Document::Alloc();
    host::InsertDocument(doc);
    settings.document = doc;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name) {
      if (c == '/' || c == '\\' || c == ' ') c = '_';
    }
    base_ = std::filesystem::path(::testing::TempDir()) /
            ("kelvo_attrib_" + name + "_" + std::to_string(static_cast<long>(getpid())));
    std::filesystem::remove_all(base_);
    std::filesystem::create_directories(base_);
    // Material files go into a folder of this test's own, not the user's.
    host::test::SetHostFolder(host::HOSTFOLDER_USERDATA, host::FileName(host::String((base_ / "user").string())));
  }

  void TearDown() override {
    attribOwner.reset();
    SceneFileTest::TearDown();
    host::test::Reset();
    std::error_code ignored;
    std::filesystem::remove_all(base_, ignored);
  }

  cAttrib& MakeAttrib() {
    attribOwner = std::make_unique<cAttrib>(loader.get(), &settings);
    return *attribOwner;
  }

  // A folder of this test alone (removed at the end).
  std::string Base() const { return base_.string(); }

  static std::vector<std::string> FolderEntries(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  static std::string FileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  static std::vector<host::Object*> Children(host::Object* parent) {
    std::vector<host::Object*> out;
    for (host::Object* c = parent->GetDown(); c != nullptr; c = c->GetNext()) out.push_back(c);
    return out;
  }

  host::Object* AddNull(const char* name, host::Object* parent = nullptr) {
    host::Object* object = host::Object::Alloc(host::Onull);
    object->SetName(host::String(name));
    doc->InsertObject(object, parent);
    return object;
  }

  host::Document* doc = nullptr;
  std::unique_ptr<cAttrib> attribOwner;

 private:
  std::unique_ptr<TempResources> resources_;
  std::filesystem::path base_;
};

}  // namespace kelvo_test
