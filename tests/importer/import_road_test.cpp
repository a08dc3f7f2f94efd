// A whole import of the sample building with sorting on: the tree it leaves is ordered by name
// below every parent that does not hold its order, the cameras have their group under the
// import root, and no marker of the running import is left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/testing.h"
#include "import_c4d_Controller.h"
#include "import_c4d_Ids.h"
#include "import_c4d_Settings.h"
#include "import_fixture.h"
#include "options_answer.h"
#include "kelvo_symbols.h"
#include "sample_building.h"

namespace {

using kelvo_test::ImportFixture;


// The order of names: by character codes, an empty name first, a name before its extensions.
// UTF-8 keeps the order of the codes, and std::string compares its bytes unsigned.
bool NameLess(const std::string& a, const std::string& b) { return a < b; }

bool KeepsChildOrder(const host::Object* o) {
  const host::Tag* tag = o->GetTag(ID_SORT_TAG);
  return tag != nullptr && tag->GetData().GetBool(SORTTAG_KEEPCHILDREN);
}

// Checks the subtree of o: below every object that does not keep its children's order, the
// children without a SortTag stand in name order behind the ones with it. Every object of the
// subtree is counted into seen.
void ExpectNameOrder(const host::Object* o, int& seen) {
  ++seen;
  EXPECT_EQ(o->GetTag(ID_NEWNULL_TAG), nullptr) << o->GetName().Utf8() << " keeps the running import's marker";
  std::vector<std::string> movable;
  bool taggedAfterMovable = false;
  for (const host::Object* c = o->GetDown(); c != nullptr; c = c->GetNext()) {
    if (c->GetTag(ID_SORT_TAG) != nullptr) {
      taggedAfterMovable = taggedAfterMovable || !movable.empty();
    } else {
      movable.push_back(c->GetName().Utf8());
    }
    ExpectNameOrder(c, seen);
  }
  if (KeepsChildOrder(o) || movable.size() < 2) return;
  SCOPED_TRACE("children of " + o->GetName().Utf8());
  for (size_t i = 1; i < movable.size(); ++i) {
    EXPECT_FALSE(NameLess(movable[i], movable[i - 1])) << movable[i - 1] << " stands before " << movable[i];
  }
  EXPECT_FALSE(taggedAfterMovable) << "objects with a SortTag keep their place in front";
}

class ImportRoad : public ImportFixture {
 protected:
  void SetUp() override {
    ImportFixture::SetUp();
    testscene::BuildingOptions building;
    building.storeys = 2;
    building.bays = 2;
    path_ = SaveScene(testscene::SampleBuilding(building), "building");
    shown_ = ShownDocument("Untitled 1");
  }
  // The sample building imported with sorting and cameras on; over updateRoot when there is one.
  host::Int32 Run(host::Object* updateRoot) {
    cController controller;
    EXPECT_NE(controller.settings, nullptr);
    if (controller.settings == nullptr) return -1;
    controller.settings->sort = true;
    controller.settings->cameras = true;
    if (updateRoot != nullptr) {
      controller.settings->importMode = ImportMode::kUpdate;
      controller.settings->importRoot = updateRoot;
    }
    kelvo_test::AnswerOptionsDialog(*controller.settings);
    const host::Int32 code = controller.Run(shown_, true, host::FileName(host::String(path_)));
    controller.Release();
    return code;
  }
  // The import's root in the active document.
  host::Object* Root() const {
    host::Document* doc = host::GetActiveDocument();
    if (doc == nullptr) return nullptr;
    for (host::Object* o = doc->GetFirstObject(); o != nullptr; o = o->GetNext()) {
      if (o->GetName().Utf8() == Stem(path_)) return o;
    }
    return nullptr;
  }

  std::string path_;
  host::Document* shown_ = nullptr;
};

TEST_F(ImportRoad, TheSortedSampleBuildingIsInNameOrderThroughout) {
  const struct {
    const char* name;
    int32_t version;
  } cases[] = {
      {"current version, with camera sets", testscene::kV250},
      {"older version, without camera sets", testscene::kV213},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    host::test::Reset();
    kelvo_test::UnloadPlugin();
    ASSERT_EQ(kelvo_test::StartPlugin(KELVO_PLUGIN_DIR), host::ENTRY_OK);
    host::AddModuleEntry(c4d_main);

    testscene::BuildingOptions building;
    building.storeys = 2;
    building.bays = 2;
    building.version = k.version;
    const std::string path = SaveScene(testscene::SampleBuilding(building), "building");
    host::Document* shown = ShownDocument("Untitled 1");

    cController controller;
    ASSERT_NE(controller.settings, nullptr);
    controller.settings->sort = true;
    // Every object without a SortTag may move: the order can then be checked on the whole tree,
    // without the NewNull markers that the import strips at its end.
    controller.settings->sortOnlyNew = false;
    controller.settings->cameras = true;
    kelvo_test::AnswerOptionsDialog(*controller.settings);
    const host::Int32 code = controller.Run(shown, true, host::FileName(host::String(path)));
    controller.Release();
    ASSERT_EQ(code, 0);

    host::Document* doc = host::GetActiveDocument();
    ASSERT_NE(doc, nullptr);
    const host::Object* root = nullptr;
    for (const host::Object* o = doc->GetFirstObject(); o != nullptr; o = o->GetNext()) {
      if (o->GetName().Utf8() == Stem(path)) root = o;
    }
    ASSERT_NE(root, nullptr);

    const std::string groupName = host::GetResString(IDS_NAME_CAMERAS).Utf8();
    ASSERT_FALSE(groupName.empty());
    const host::Object* cameras = nullptr;
    for (const host::Object* c = root->GetDown(); c != nullptr; c = c->GetNext()) {
      if (c->GetName().Utf8() == groupName) cameras = c;
    }
    ASSERT_NE(cameras, nullptr) << "the cameras' group is a child of the import root";
    EXPECT_TRUE(KeepsChildOrder(cameras)) << "the cameras' group holds its order";

    int seen = 0;
    ExpectNameOrder(root, seen);
    EXPECT_GT(seen, 10) << "the building has its objects";
  }
}

}  // namespace

namespace {

// Every object below o as one line "path|type|points|polygons", sorted: two trees with the same
// objects in any order give the same lines.
void Flatten(const host::Object* o, const std::string& path, std::vector<std::string>& lines) {
  for (const host::Object* c = o->GetDown(); c != nullptr; c = c->GetNext()) {
    const std::string at = path + "/" + c->GetName().Utf8();
    const host::PolygonObject* poly = host::ToPoly(c);
    lines.push_back(at + "|" + std::to_string(c->GetType()) + "|" +
                    std::to_string(poly != nullptr ? poly->GetPointCount() : -1) + "|" +
                    std::to_string(poly != nullptr ? poly->GetPolygonCount() : -1));
    Flatten(c, at, lines);
  }
}

std::vector<std::string> Flat(const host::Object* root) {
  std::vector<std::string> lines;
  Flatten(root, "", lines);
  std::sort(lines.begin(), lines.end());
  return lines;
}

int CountOfType(const host::Object* o, host::Int32 type) {
  int n = 0;
  for (const host::Object* c = o->GetDown(); c != nullptr; c = c->GetNext()) {
    n += (c->GetType() == type ? 1 : 0) + CountOfType(c, type);
  }
  return n;
}

host::Object* ChildNamed(host::Object* parent, const std::string& name) {
  for (host::Object* c = parent->GetDown(); c != nullptr; c = c->GetNext()) {
    if (c->GetName().Utf8() == name) return c;
  }
  return nullptr;
}

// Re-importing a file over its earlier import clears that import out (cameras and other objects
// of the file's own kinds go, nulls stay, polygon objects are refilled), leaves what the user
// protected, and ends with the same objects as the first import.
TEST_F(ImportRoad, AnUpdateRebuildsTheSameTreeAndKeepsWhatIsProtected) {
  ASSERT_EQ(Run(nullptr), 0);
  host::Object* root = Root();
  ASSERT_NE(root, nullptr);
  const std::vector<std::string> first = Flat(root);
  const int cameras = CountOfType(root, host::Ocamera);
  ASSERT_GT(cameras, 0);
  const int lights = CountOfType(root, host::Olight);
  ASSERT_GT(lights, 0);

  // The user's own additions: a light that the update may clear out, and a protected group.
  host::Object* lamp = host::Object::Alloc(host::Olight);
  lamp->SetName("desk lamp");
  lamp->InsertUnder(root);
  host::Object* kept = host::Object::Alloc(host::Onull);
  kept->SetName("my notes");
  kept->InsertUnder(root);
  ASSERT_NE(kept->MakeTag(ID_UPDATE_TAG), nullptr);
  host::Object* keptLight = host::Object::Alloc(host::Olight);
  keptLight->SetName("spot");
  keptLight->InsertUnder(kept);

  host::test::ClearConsole();
  ASSERT_EQ(Run(root), 0);

  const auto& lines = host::test::ConsoleLines();
  // The file's cameras and lights, and the user's lamp.
  const std::string deleted = std::to_string(cameras + lights + 1) + " Object Deleted";
  EXPECT_NE(std::find(lines.begin(), lines.end(), deleted), lines.end()) << "expected: " << deleted;
  EXPECT_EQ(ChildNamed(root, "desk lamp"), nullptr);
  ASSERT_EQ(ChildNamed(root, "my notes"), kept);
  EXPECT_EQ(ChildNamed(kept, "spot"), keptLight);

  keptLight->Remove();
  host::Object::Free(keptLight);
  kept->Remove();
  host::Object::Free(kept);
  EXPECT_EQ(Flat(root), first);
  EXPECT_EQ(CountOfType(root, host::Ocamera), cameras);
}

// An object the user protected is left whole by the clear-out (a polygon object is not emptied,
// a camera or light not deleted): it stands for the file's object of its name, as the user left it,
// and no second one is built beside it. Each kind on its own, in a fresh import.
TEST_F(ImportRoad, AnUpdateBuildsNoSecondObjectBesideAProtectedOne) {
  for (const host::Int32 type : {host::Opolygon, host::Ocamera, host::Olight}) {
    SCOPED_TRACE(type);
    host::Object* earlier = Root();
    if (earlier != nullptr) {
      earlier->Remove();
      host::Object::Free(earlier);
    }
    ASSERT_EQ(Run(nullptr), 0);
    host::Object* root = Root();
    ASSERT_NE(root, nullptr);
    const std::vector<std::string> first = Flat(root);
    host::Object* kept = nullptr;
    std::vector<host::Object*> walk{root};
    while (kept == nullptr && !walk.empty()) {
      host::Object* o = walk.back();
      walk.pop_back();
      const host::PolygonObject* poly = host::ToPoly(o);
      if (o->GetType() == type && (poly == nullptr || poly->GetPointCount() > 0)) kept = o;
      for (host::Object* c = o->GetDown(); c != nullptr; c = c->GetNext()) walk.push_back(c);
    }
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(kept->MakeTag(ID_UPDATE_TAG), nullptr);
    // The user's edit.
    if (host::PolygonObject* poly = host::ToPoly(kept)) poly->GetPointW()[0] = host::Vector{1234, 5678, 9};
    kept->SetRelPos(host::Vector{-7, 8, -9});
    host::Object* parent = kept->GetUp();
    const std::string name = kept->GetName().Utf8();

    ASSERT_EQ(Run(root), 0);
    int named = 0;
    for (host::Object* c = parent->GetDown(); c != nullptr; c = c->GetNext()) {
      named += c->GetType() == type && c->GetName().Utf8() == name ? 1 : 0;
    }
    EXPECT_EQ(named, 1) << name;
    EXPECT_EQ(kept->GetUp(), parent);
    EXPECT_EQ(kept->GetRelPos(), (host::Vector{-7, 8, -9}));
    if (const host::PolygonObject* poly = host::ToPoly(kept)) {
      EXPECT_EQ(poly->GetPointR()[0], (host::Vector{1234, 5678, 9}));
    }
    EXPECT_EQ(Flat(root), first);
  }
}

}  // namespace
