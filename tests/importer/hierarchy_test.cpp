// The object tree under the import root: every grouping the options allow, compared as whole
// trees (names, order of first-child insertion before any sorting, texture tags, layers), update
// mode over an earlier import, the end of a build on a failure, and the driver's objects pass.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "build_fixture.h"
#include "host/host.h"
#include "host/testing.h"
#include "import_c4d_Controller.h"
#include "import_c4d_Hierarchy.h"
#include "import_c4d_Ids.h"
#include "import_c4d_Polygon.h"
#include "import_c4d_Settings.h"
#include "import_fixture.h"
#include "options_answer.h"

namespace {

using kelvo_test::BuildFixture;
using kelvo_test::GroupingScene;
using Lines = std::vector<std::string>;

struct GroupingCase {
  const char* label;
  bool material, story, cls, layer, element;
  bool importMaterials;
  host::Int32 placement;
  Lines tree;
};
void PrintTo(const GroupingCase& c, std::ostream* os) { *os << c.label; }
// The case's grouping options.
void Apply(const GroupingCase& c, cSettings& s) {
  s.groupByMaterial = c.material;
  s.groupByStory = c.story;
  s.groupByClass = c.cls;
  s.groupByLayer = c.layer;
  s.groupByElement = c.element;
  s.importMaterials = c.importMaterials;
  s.materialPlacement = c.placement;
}
constexpr host::Int32 kOnGroups = MaterialPlacement::kOnMaterialGroups;
constexpr host::Int32 kOnObjects = MaterialPlacement::kOnPolygonObjects;

class Grouping : public BuildFixture, public ::testing::WithParamInterface<GroupingCase> {};

TEST_P(Grouping, BuildsTheWholeTree) {
  const GroupingCase& c = GetParam();
  ASSERT_EQ(Prepare(GroupingScene(), [&](cSettings& s) { Apply(c, s); }), 0);
  ASSERT_EQ(hierarchy->CreateObjects(), 0);
  EXPECT_EQ(Tree(root), c.tree);
  // Every polygon of the scene ends in exactly one object.
  host::Int32 polygons = 0;
  for (const host::PolygonObject* poly : PolygonObjects(root)) polygons += poly->GetPolygonCount();
  EXPECT_EQ(polygons, 4);
  EXPECT_EQ(stats.totalPolygons, 4);
}

// New siblings stand in the reverse order of their creation (each goes in as the first child).
const GroupingCase kGroupingCases[] = {
    GroupingCase{"no_grouping", false, false, false, false, false, true, kOnObjects,
                 {"P Glass +tex", "P Brick +tex"}},
    GroupingCase{"material_only_names_nothing", true, false, false, false, false, true, kOnObjects,
                 {"N Glass", "  P  +tex", "N Brick", "  P  +tex"}},
    GroupingCase{"material_placement_on_the_group", true, false, false, false, false, true, kOnGroups,
                 {"N Glass +tex", "  P ", "N Brick +tex", "  P "}},
    GroupingCase{"material_and_layer",
                 true, false, false, true, false, true, kOnGroups,
                 {"N Glass +tex", "  P Structure :: Glass @Structure", "N Brick +tex",
                  "  P Interior :: Brick @Interior", "  P Structure :: Brick @Structure"}},
    GroupingCase{"material_story_class",
                 true, true, true, false, false, true, kOnGroups,
                 {"N Glass +tex", "  N First", "    N Walls", "      P First :: Walls :: Glass", "  N Ground",
                  "    N Walls", "      P Ground :: Walls :: Glass", "N Brick +tex", "  N Ground", "    N Slabs",
                  "      P Ground :: Slabs :: Brick", "    N Walls", "      P Ground :: Walls :: Brick"}},
    GroupingCase{"material_and_element",
                 true, false, false, false, true, true, kOnGroups,
                 {"N Glass +tex", "  N Wall C", "    P Wall C :: Glass", "  N Wall A", "    P Wall A :: Glass",
                  "N Brick +tex", "  N Slab B", "    P Slab B :: Brick", "  N Wall A", "    P Wall A :: Brick"}},
    GroupingCase{"material_layer_element",
                 true, false, false, true, true, true, kOnGroups,
                 {"N Glass +tex", "  N Wall C @Structure", "    P Structure :: Wall C :: Glass @Structure",
                  "  N Wall A @Structure", "    P Structure :: Wall A :: Glass @Structure", "N Brick +tex",
                  "  N Slab B @Interior", "    P Interior :: Slab B :: Brick @Interior", "  N Wall A @Structure",
                  "    P Structure :: Wall A :: Brick @Structure"}},
    GroupingCase{"story_class_split_per_shader",
                 false, true, true, false, false, true, kOnObjects,
                 {"P First :: Walls :: Glass +tex", "P Ground :: Slabs :: Brick +tex",
                  "P Ground :: Walls :: Glass +tex", "P Ground :: Walls :: Brick +tex"}},
    GroupingCase{"story_class_without_materials", false, true, true, false, false, false, kOnObjects,
                 {"P First :: Walls", "P Ground :: Slabs", "P Ground :: Walls"}},
    GroupingCase{"material_asked_without_materials", true, true, true, false, false, false, kOnObjects,
                 {"N First", "  P First :: Walls", "N Ground", "  P Ground :: Slabs", "  P Ground :: Walls"}},
    GroupingCase{"layer_prefix_and_host_layer",
                 false, false, false, true, false, true, kOnObjects,
                 {"P Interior :: Brick +tex @Interior", "P Structure :: Glass +tex @Structure",
                  "P Structure :: Brick +tex @Structure"}},
    GroupingCase{"element_split_per_shader",
                 false, false, false, false, true, true, kOnObjects,
                 {"P Wall C :: Glass +tex", "P Slab B :: Brick +tex", "P Wall A :: Glass +tex",
                  "P Wall A :: Brick +tex"}},
    GroupingCase{"single_object", false, false, false, false, false, false, kOnObjects, {"P "}},
    GroupingCase{"single_object_by_story", false, true, false, false, false, false, kOnObjects,
                 {"P First", "P Ground"}},
};

INSTANTIATE_TEST_SUITE_P(Trees, Grouping, ::testing::ValuesIn(kGroupingCases),
                         [](const auto& p) { return std::string(p.param.label); });

// What the update keeps stays where it was in the world: a protected object among the import's
// groups moves back by the root's shift, once with all below it; one below an object that the
// import places (a copy) goes with that object, which the build places again.
TEST_F(BuildFixture, MovedOriginShiftsTheRootBeforeTheBuildAndKeepsWhatIsProtectedInPlace) {
  root->SetRelPos(host::Vector{1, 2, 3});
  const auto null = [](const char* name, host::Object* parent, host::Vector at, bool kept) {
    host::Object* o = host::Object::Alloc(host::Onull);
    o->SetName(name);
    o->SetRelPos(at);
    if (kept) o->MakeTag(ID_UPDATE_TAG);
    o->InsertUnder(parent);
    return o;
  };
  host::Object* group = null("Group", root, {}, false);
  host::Object* kept = null("Kept", group, {1, 1, 1}, true);
  host::Object* keptBelow = null("Kept below", kept, {2, 2, 2}, true);
  host::Object* copy = null("Copy", root, {5, 0, 5}, false);
  host::Object* keptInCopy = null("Kept in copy", copy, {3, 3, 3}, true);
  ASSERT_EQ(Prepare(GroupingScene(),
                    [](cSettings& s) {
                      s.originMoved = true;
                      s.origin = host::Vector{10, 20, 30};
                      s.previousOrigin = host::Vector{4, 5, 6};
                      s.originDelta = host::Vector{6, 15, 24};
                    }),
            0);
  ASSERT_EQ(hierarchy->CreateObjects(), 0);
  EXPECT_EQ(root->GetRelPos(), (host::Vector{7, 17, 27}));
  EXPECT_EQ(kept->GetRelPos(), (host::Vector{-5, -14, -23}));
  EXPECT_EQ(keptBelow->GetRelPos(), (host::Vector{2, 2, 2}));
  EXPECT_EQ(keptInCopy->GetRelPos(), (host::Vector{3, 3, 3}));
}

// Whatever the grouping, the polygons of an element placed as an instance are left to the
// instances pass: only those of Slab B and Wall C are built.
TEST_F(BuildFixture, InstanceElementsAreLeftToTheInstancesPassInEveryGrouping) {
  for (const GroupingCase& c : kGroupingCases) {
    SCOPED_TRACE(c.label);
    host::test::Reset();
    SetUp();
    ASSERT_EQ(Prepare(GroupingScene(),
                      [&](cSettings& s) {
                        Apply(c, s);
                        s.instances = true;
                      }),
              0);
    loader->elements[0].instanceGroup = 0;  // as the index tables mark a member of an instance group
    ASSERT_EQ(hierarchy->CreateObjects(), 0);
    host::Int32 polygons = 0;
    for (const host::PolygonObject* poly : PolygonObjects(root)) polygons += poly->GetPolygonCount();
    EXPECT_EQ(polygons, 2);
    if (std::string(c.label) == "no_grouping") {
      EXPECT_EQ(Tree(root), (Lines{"P Glass +tex", "P Brick +tex"}));
    }
    TearDown();
  }
}

// Wall A placed as instances leaves Glass with no polygon on the ground floor: as the last level,
// the story gives no null there; with the class level after it, an empty story null stays.
TEST_F(BuildFixture, AStoryOfInstancePolygonsAloneIsANullOnlyWhereALevelFollows) {
  struct Case {
    const char* label;
    bool cls;
    Lines tree;
  };
  const Case cases[] = {
      {"story_last",
       false,
       {"N Glass +tex", "  N First", "    P First :: Glass", "N Brick +tex", "  N Ground", "    P Ground :: Brick"}},
      {"class_after_story",
       true,
       {"N Glass +tex", "  N First", "    N Walls", "      P First :: Walls :: Glass", "  N Ground", "N Brick +tex",
        "  N Ground", "    N Slabs", "      P Ground :: Slabs :: Brick"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    host::test::Reset();
    SetUp();
    ASSERT_EQ(Prepare(GroupingScene(),
                      [&](cSettings& s) {
                        s.groupByMaterial = true;
                        s.groupByStory = true;
                        s.groupByClass = c.cls;
                        s.groupByLayer = false;
                        s.groupByElement = false;
                        s.materialPlacement = kOnGroups;
                        s.instances = true;
                      }),
              0);
    loader->elements[0].instanceGroup = 0;  // Wall A
    ASSERT_EQ(hierarchy->CreateObjects(), 0);
    EXPECT_EQ(Tree(root), c.tree);
    TearDown();
  }
}

// Without grouping, an object takes its shader's polygons in the file's order; with instances on,
// element by element (the elements in their order), so that the parts' polygons can be left out.
TEST_F(BuildFixture, WithoutGroupingPolygonsComeInFileOrderOrElementByElement) {
  for (const bool instances : {false, true}) {
    SCOPED_TRACE(instances);
    host::test::Reset();
    SetUp();
    testscene::SceneDesc scene = GroupingScene();
    scene.polygons[0].elementIndex = 1;  // Brick's first polygon on Slab B,
    scene.polygons[2].elementIndex = 0;  // its second on Wall A
    ASSERT_EQ(Prepare(scene,
                      [&](cSettings& s) {
                        s.groupByMaterial = false;
                        s.groupByLayer = false;
                        s.instances = instances;
                      }),
              0);
    ASSERT_EQ(hierarchy->CreateObjects(), 0);
    const host::PolygonObject* brick = nullptr;
    for (const host::PolygonObject* poly : PolygonObjects(root)) {
      if (poly->GetName().Utf8() == "Brick") brick = poly;
    }
    ASSERT_NE(brick, nullptr);
    ASSERT_EQ(brick->GetPolygonCount(), 2);
    const std::vector<int> sources = instances ? std::vector<int>{2, 0} : std::vector<int>{0, 2};
    for (int j = 0; j < 2; ++j) {
      const AcPolygon& source = loader->polygons[sources[static_cast<std::size_t>(j)]];
      const host::CPolygon& p = brick->GetPolygonR()[j];
      EXPECT_EQ(brick->GetPointR()[p.a], loader->points[source.pointIndex[0]]) << "polygon " << j;
      EXPECT_EQ(brick->GetPointR()[p.c], loader->points[source.pointIndex[2]]) << "polygon " << j;
    }
    TearDown();
  }
}

// ---------------------------------------------------------------- update mode

class UpdateBuild : public BuildFixture {
 protected:
  // A first import, then the clear-out that an update does before it builds: every polygon
  // object emptied, every NewNull tag gone (the first import has finished).
  void FirstImportThenClear() {
    ASSERT_EQ(Prepare(GroupingScene(), [](cSettings& s) { s.materialPlacement = kOnGroups; }), 0);
    ASSERT_EQ(hierarchy->CreateObjects(), 0);
    first = PolygonObjects(root);
    ASSERT_EQ(first.size(), 3u);
    ClearOut(root);
    settings.importMode = ImportMode::kUpdate;
    ASSERT_EQ(Rebuild(), 0);
  }
  static void ClearOut(host::Object* o) {
    for (; o != nullptr; o = o->GetNext()) {
      o->KillTag(ID_NEWNULL_TAG);
      if (host::PolygonObject* poly = host::ToPoly(o)) poly->ResizeObject(0, 0);
      ClearOut(o->GetDown());
    }
  }
  std::vector<host::PolygonObject*> first;
};

TEST_F(UpdateBuild, RefillsTheEmptiedObjectsInPlace) {
  FirstImportThenClear();
  const Lines before = Tree(root);
  host::test::ClearModelingCommands();
  ASSERT_EQ(hierarchy->CreateObjects(), 0);
  EXPECT_EQ(Tree(root), before) << "no second null, object or layer";
  EXPECT_EQ(PolygonObjects(root), first);
  for (host::PolygonObject* poly : first) {
    EXPECT_GT(poly->GetPolygonCount(), 0) << poly->GetName().Utf8();
    EXPECT_EQ(poly->GetTag(host::Tphong, 1), nullptr) << "a refilled object gets no second phong tag";
    EXPECT_NE(poly->GetTag(host::Tuvw), nullptr);
    EXPECT_EQ(poly->GetTag(host::Tuvw, 1), nullptr) << "its UVW tag is replaced";
    EXPECT_EQ(poly->GetTag(ID_NEWNULL_TAG), nullptr) << "it is no new object";
  }
}

// The earlier UVW tag goes with the earlier geometry, also where this run makes none.
TEST_F(UpdateBuild, ARefilledObjectLosesItsEarlierUvwTagWithUvwsOff) {
  FirstImportThenClear();
  settings.uvws = false;
  ASSERT_EQ(hierarchy->CreateObjects(), 0);
  EXPECT_EQ(PolygonObjects(root), first);
  for (host::PolygonObject* poly : first) {
    EXPECT_GT(poly->GetPolygonCount(), 0) << poly->GetName().Utf8();
    EXPECT_EQ(poly->GetTag(host::Tuvw), nullptr) << poly->GetName().Utf8();
  }
}

// A refilled object keeps the material the user left it (here none): the import puts a material
// only on an object it makes.
TEST_F(UpdateBuild, ARefilledObjectGetsNoMaterialAgain) {
  ASSERT_EQ(Prepare(GroupingScene(), [](cSettings& s) { s.groupByMaterial = false; }), 0);
  ASSERT_EQ(hierarchy->CreateObjects(), 0);
  first = PolygonObjects(root);
  ASSERT_FALSE(first.empty());
  ClearOut(root);
  for (host::PolygonObject* poly : first) poly->KillTag(host::Ttexture);
  settings.importMode = ImportMode::kUpdate;
  ASSERT_EQ(Rebuild(), 0);
  ASSERT_EQ(hierarchy->CreateObjects(), 0);
  EXPECT_EQ(PolygonObjects(root), first);
  for (host::PolygonObject* poly : first) {
    EXPECT_GT(poly->GetPolygonCount(), 0) << poly->GetName().Utf8();
    EXPECT_EQ(poly->GetTag(host::Ttexture), nullptr) << poly->GetName().Utf8();
  }
}

// A refilled object keeps the smoothing the user left it: no phong tag where the user took it
// off, the user's angle where the user changed it.
TEST_F(UpdateBuild, ARefilledObjectKeepsThePhongTheUserLeftIt) {
  FirstImportThenClear();
  first[0]->KillTag(host::Tphong);
  host::Tag* phong = first[1]->GetTag(host::Tphong);
  ASSERT_NE(phong, nullptr);
  phong->GetDataInstance()->SetFloat(host::PHONGTAG_ANGLE, 0.25);
  host::test::ClearModelingCommands();
  ASSERT_EQ(hierarchy->CreateObjects(), 0);
  EXPECT_EQ(PolygonObjects(root), first);
  for (host::PolygonObject* poly : first) EXPECT_GT(poly->GetPolygonCount(), 0) << poly->GetName().Utf8();
  EXPECT_EQ(first[0]->GetTag(host::Tphong), nullptr);
  ASSERT_EQ(first[1]->GetTag(host::Tphong), phong);
  EXPECT_EQ(phong->GetData().GetFloat(host::PHONGTAG_ANGLE, 0.0), 0.25);
  for (const auto& record : host::test::ModelingCommands()) EXPECT_NE(record.command, 255);
}

// Without materials no material null stands above the story and class nulls, which hold the
// objects: a story null the user protected keeps its emptied objects empty, while a null this
// run makes inside it is never protected and gets its objects.
TEST_F(UpdateBuild, OutsideMaterialNullsAProtectedNullKeepsItsObjectsEmptyButNotANewNullInIt) {
  struct Case {
    const char* label;
    bool layer;  // the update groups by layer too: a class null goes between story and object
    Lines filled;  // each polygon object as "parent / name: polygons"
  };
  const Case cases[] = {
      {"the_same_grouping",
       false,
       {"First / First :: Walls: 1", "Ground / Ground :: Slabs: 0", "Ground / Ground :: Walls: 0"}},
      {"a_class_null_made_now",
       true,
       {"Walls / First :: Walls :: Structure: 1", "First / First :: Walls: 0",
        "Slabs / Ground :: Slabs :: Interior: 1", "Walls / Ground :: Walls :: Structure: 2",
        "Ground / Ground :: Slabs: 0", "Ground / Ground :: Walls: 0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    host::test::Reset();
    SetUp();
    ASSERT_EQ(Prepare(GroupingScene(),
                      [](cSettings& s) {
                        s.groupByStory = true;
                        s.groupByClass = true;
                        s.groupByLayer = false;
                        s.importMaterials = false;
                      }),
              0);
    ASSERT_EQ(hierarchy->CreateObjects(), 0);
    ClearOut(root);
    host::Object* ground = root->GetDown()->GetNext();
    ASSERT_EQ(ground->GetName().Utf8(), "Ground");
    ground->MakeTag(ID_UPDATE_TAG);
    settings.importMode = ImportMode::kUpdate;
    settings.groupByLayer = c.layer;
    ASSERT_EQ(Rebuild(), 0);
    ASSERT_EQ(hierarchy->CreateObjects(), 0);
    Lines filled;
    for (host::PolygonObject* poly : PolygonObjects(root)) {
      filled.push_back(poly->GetUp()->GetName().Utf8() + " / " + poly->GetName().Utf8() + ": " +
                       std::to_string(poly->GetPolygonCount()));
    }
    EXPECT_EQ(filled, c.filled);
    TearDown();
  }
}

// A refill that fails in a modelling command ends the build with its code; the object it was
// refilling stays where it stood in the tree.
TEST_F(UpdateBuild, ARefillThatFailsLeavesTheObjectInItsPlace) {
  FirstImportThenClear();
  host::test::FailModelingCommand(217);
  EXPECT_EQ(hierarchy->CreateObjects(), IDS_ERR_POLYGONCOMMAND);
  EXPECT_EQ(PolygonObjects(root), first);
}

TEST_F(UpdateBuild, LeavesProtectedObjectsAndBranchesAlone) {
  FirstImportThenClear();
  // Brick's objects: protected through their group null; Glass's object: protected itself.
  host::Object* brick = root->GetDown()->GetNext();
  ASSERT_EQ(brick->GetName().Utf8(), "Brick");
  brick->MakeTag(ID_UPDATE_TAG);
  host::Object* glassObject = root->GetDown()->GetDown();
  ASSERT_EQ(glassObject->GetName().Utf8(), "Structure :: Glass");
  glassObject->MakeTag(ID_UPDATE_TAG);
  const Lines before = Tree(root);
  ASSERT_EQ(hierarchy->CreateObjects(), 0);
  EXPECT_EQ(Tree(root), before);
  for (host::PolygonObject* poly : PolygonObjects(root)) EXPECT_EQ(poly->GetPolygonCount(), 0) << poly->GetName().Utf8();
}

// Two objects of the file share a name under one parent (two elements of one name). The emptied
// object of that name that the user protected stands for the first; the second finds it again as
// the first emptied object of its name and leaves it as the user left it, building nothing beside it.
TEST_F(UpdateBuild, AProtectedObjectIsNotRefilledByASecondObjectOfItsName) {
  testscene::SceneDesc scene = GroupingScene();
  scene.elements[2].name = "Wall A";
  ASSERT_EQ(Prepare(scene,
                    [](cSettings& s) {
                      s.groupByMaterial = false;
                      s.groupByStory = false;
                      s.groupByClass = false;
                      s.groupByLayer = false;
                      s.groupByElement = true;
                    }),
            0);
  ASSERT_EQ(hierarchy->CreateObjects(), 0);
  ClearOut(root);
  const Lines before = Tree(root);
  ASSERT_EQ(before, (Lines{"P Wall A :: Glass +tex", "P Slab B :: Brick +tex", "P Wall A :: Glass +tex",
                           "P Wall A :: Brick +tex"}));
  host::Object* kept = root->GetDown();
  kept->MakeTag(ID_UPDATE_TAG);
  settings.importMode = ImportMode::kUpdate;
  ASSERT_EQ(Rebuild(), 0);
  ASSERT_EQ(hierarchy->CreateObjects(), 0);
  EXPECT_EQ(Tree(root), before);
  EXPECT_EQ(host::ToPoly(kept)->GetPolygonCount(), 0);
  EXPECT_EQ(host::ToPoly(kept)->GetPointCount(), 0);
}

TEST_F(UpdateBuild, ARootProtectedByAnUpdateTagAboveItBuildsNothing) {
  FirstImportThenClear();
  host::Object* holder = host::Object::Alloc(host::Onull);
  holder->MakeTag(ID_UPDATE_TAG);
  doc->InsertObject(holder);
  root->KillTag(ID_KELVO_TAG);
  root->InsertUnder(holder);
  // A material whose null is gone gets no new one either.
  host::Object* glass = root->GetDown();
  ASSERT_EQ(glass->GetName().Utf8(), "Glass");
  host::Object::Free(glass);
  const Lines before = Tree(root);
  ASSERT_EQ(hierarchy->CreateObjects(), 0);
  EXPECT_EQ(Tree(root), before);
  for (host::PolygonObject* poly : PolygonObjects(root)) EXPECT_EQ(poly->GetPolygonCount(), 0);
}

// The walk up from a group ends at the import root's settings tag: an UpdateTag above the root
// protects nothing inside it, and every emptied object is filled again.
TEST_F(UpdateBuild, AnUpdateTagAboveTheImportRootProtectsNothingInsideIt) {
  FirstImportThenClear();
  host::Object* holder = host::Object::Alloc(host::Onull);
  holder->MakeTag(ID_UPDATE_TAG);
  doc->InsertObject(holder);
  root->InsertUnder(holder);
  ASSERT_EQ(hierarchy->CreateObjects(), 0);
  EXPECT_EQ(PolygonObjects(root), first);
  for (host::PolygonObject* poly : first) EXPECT_GT(poly->GetPolygonCount(), 0) << poly->GetName().Utf8();
}

// ---------------------------------------------------------------- failures

TEST_F(BuildFixture, AGroupNullThatCannotBeMadeEndsThePass) {
  ASSERT_EQ(Prepare(GroupingScene()), 0);
  // The first allocation of the pass is the first material null.
  host::test::FailAllocations(0, 1);
  EXPECT_EQ(hierarchy->CreateObjects(), IDS_ERR_GROUPNULL);
  EXPECT_EQ(root->GetDown(), nullptr);
}

// Every allocation of a build may fail: the pass ends with a code (never a crash), and no object
// is left outside the document (the sanitizer build checks for leaks).
TEST_F(BuildFixture, EveryFailedAllocationEndsThePassWithACode) {
  for (host::Int64 skip = 0;; ++skip) {
    host::test::Reset();
    SetUp();
    ASSERT_EQ(Prepare(GroupingScene(), [](cSettings& s) { s.groupByElement = true; }), 0);
    host::test::FailAllocations(skip, 1);
    const host::Int32 code = hierarchy->CreateObjects();
    const bool failed = host::test::OutOfMemoryReports() > 0;
    host::test::FailAllocations(0, 0);
    TearDown();
    if (!failed) {
      EXPECT_EQ(code, 0);
      break;
    }
    EXPECT_NE(code, 0) << "allocation " << skip << " failed, yet the pass reported success";
  }
}

TEST_F(BuildFixture, ABuilderWithoutItsPolygonBuilderAnswersOutOfMemory) {
  for (host::Int64 skip : {0, 1, 2}) {
    ASSERT_EQ(Prepare(GroupingScene()), 0);
    hierarchy.reset();
    host::test::FailAllocations(skip, 1);
    hierarchy = std::make_unique<cHierarchy>(loader.get(), &settings, attrib.get(), memory.get(), &stats, lights.get());
    host::test::FailAllocations(0, 0);
    EXPECT_EQ(hierarchy->CreateObjects(), IDS_ERR_MEMORY) << "allocation " << skip;
    EXPECT_EQ(hierarchy->Optimize(root, 0), skip == 0 || skip == 2 ? IDS_ERR_MEMORY : 0) << "allocation " << skip;
    EXPECT_EQ(root->GetDown(), nullptr);
  }
}

// ---------------------------------------------------------------- through the driver

class DriverBuild : public kelvo_test::ImportFixture {};

TEST_F(DriverBuild, TheObjectsPassBuildsTheDefaultTreeUnderTheImportRoot) {
  host::Document* doc = ShownDocument("Untitled 1");
  const std::string path = SaveScene(GroupingScene(), "house");
  cController controller;
  controller.settings->sort = false;
  kelvo_test::AnswerOptionsDialog(*controller.settings);
  const host::Int32 code = controller.Run(doc, true, host::FileName(host::String(path)));
  controller.Release();
  ASSERT_EQ(code, 0);
  host::Object* root = doc->GetFirstObject();
  ASSERT_NE(root, nullptr);
  // Material and layer grouping (the default options); materials on the group nulls.
  std::vector<std::string> names;
  for (host::Object* m = root->GetDown(); m != nullptr; m = m->GetNext()) {
    names.push_back(m->GetName().Utf8());
    for (host::Object* o = m->GetDown(); o != nullptr; o = o->GetNext()) names.push_back("  " + o->GetName().Utf8());
  }
  EXPECT_EQ(names, (Lines{"Glass", "  Structure :: Glass", "Brick", "  Interior :: Brick", "  Structure :: Brick"}));
  EXPECT_TRUE(ConsoleHas("Optimizing"));
  EXPECT_TRUE(ConsoleHas("Polygon Name:   Structure :: Glass"));
}

}  // namespace
