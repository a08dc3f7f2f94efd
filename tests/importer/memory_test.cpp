// The index tables over a read scene: polygon lists per element and shader, the per-story and
// per-class counts, the library-part usages with their update-mode flags, the instance groups
// and the scratch polygon list.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/testing.h"
#include "import_c4d_Ids.h"
#include "import_c4d_Loader.h"
#include "import_c4d_Memory.h"
#include "import_c4d_Tag_NoUpdate.h"
#include "loader_fixture.h"
#include "scene_writer.h"

using namespace testscene;

namespace {

// Marks the element as a library part, so BuildLibraryObjects counts it under its part name; class
// and story choose the rows it adds to in the count tables.
Element Library(const std::string& part, int32_t cls, int32_t story) {
  Element e;
  e.isLibraryPart = true;
  e.partName = part;
  e.classIndex = cls;
  e.storyIndex = story;
  return e;
}

// Leaves the library-part flag and the part name unset, so the element has polygons and table rows
// but no usage or group.
Element Plain(int32_t cls, int32_t story) {
  Element e;
  e.classIndex = cls;
  e.storyIndex = story;
  return e;
}

// Elements: 0 A, 1 plain, 2 B, 3 A, 4 A, 5 B, 6 plain without polygons.
// Stored polygons (shader, element): 0 (0,1), 1 (1,0), 2 (0,2), 3 (0,1), 4 (1,3),
// 5..8 (0,0) from a hexagon, 9 (1,5), 10 (0,4).
SceneDesc IndexScene() {
  // Shader 2 owns no polygon, so it gets an empty list and an empty count column; two classes and
  // two stories make tables of 2 rows by 3 shaders.
  SceneDesc s = EmptyScene(kV250, true);
  s.shaders = {{"S0", 0, 0, {}}, {"S1", 0, 0, {}}, {"S2", 0, 0, {}}};
  s.classes = {{4, "C0"}, {7, "C1"}};
  s.stories = {{0, "St0", 0, 0}, {1, "St1", 0, 0}};
  s.layers = {{"L0"}};
  s.elements = {Library("A", 1, 0), Plain(0, 1), Library("B", 0, 1), Library("A", 1, 1),
                Library("A", 0, 0), Library("B", 1, 0), Plain(0, 0)};
  // Six points, because the hexagon descriptor uses corners 0 to 5.
  s.points.resize(6);
  // The sixth descriptor has six corners and is stored as four polygons, 5 to 8, which is why the
  // two descriptors after it become polygons 9 and 10.
  s.polygons = {{0, 1, {0, 1, 2, 3}}, {1, 0, {0, 1, 2}}, {0, 2, {0, 1, 2}}, {0, 1, {1, 2, 3}},
                {1, 3, {0, 1, 2, 3}}, {0, 0, {0, 1, 2, 3, 4, 5}}, {1, 5, {3, 4, 5}}, {0, 4, {0, 2, 4}}};
  // Lights on elements 0 and 3, which both place A, join A's group once groups are built; the
  // light on plain element 1 and the one with element -1 join none.
  Light onA;
  onA.elementIndex = 0;
  Light onPlain;
  onPlain.elementIndex = 1;
  Light free;
  free.elementIndex = -1;
  Light onSecondA;
  onSecondA.elementIndex = 3;
  s.lights = {onA, onPlain, free, onSecondA};
  return s;
}

// Copies count items; a null array gives an empty vector, so an element or shader without a list
// compares equal to {}.
std::vector<host::Int32> List(const host::Int32* items, host::Int32 count) {
  if (items == nullptr) return {};
  return std::vector<host::Int32>(items, items + count);
}
// Unwraps the owned array with get() and forwards to the pointer overload.
std::vector<host::Int32> List(const velmar_OwnedArray<host::Int32>& items, host::Int32 count) {
  return List(items.get(), count);
}

class MemoryTest : public kelvo_test::SceneFileTest {
 protected:
  // Drops the previous cMemory before loading again, then builds a fresh one from the new loader
  // and the fixture's settings, so settings changed before Read reach it.
  cMemory& Read(const SceneDesc& s) {
    memory.reset();
    EXPECT_EQ(Load(s), 0);
    memory = std::make_unique<cMemory>(*loader, settings, nullptr);
    return *memory;
  }
  // The cMemory is destroyed before the base fixture's own teardown, since it was built over the
  // fixture's loader.
  void TearDown() override {
    memory.reset();
    SceneFileTest::TearDown();
  }
  std::unique_ptr<cMemory> memory;
};

// ---------------------------------------------------------------------- polygon lists

TEST_F(MemoryTest, ElementAndShaderListsHoldTheirPolygonsInOrder) {
  cMemory& m = Read(IndexScene());
  ASSERT_EQ(m.BuildElementPolygons(), 0);
  ASSERT_EQ(m.BuildShaderPolygons(), 0);
  // Polygons are listed in stored order: element 0 owns polygon 1 and the hexagon's 5 to 8, giving
  // {1, 5, 6, 7, 8}; element 6 owns none.
  const std::vector<std::vector<host::Int32>> byElement = {{1, 5, 6, 7, 8}, {0, 3}, {2}, {4}, {10}, {9}, {}};
  for (size_t e = 0; e < byElement.size(); ++e) {
    // Each list's length comes from the loader's per-element polygonCount, not from the list
    // itself.
    EXPECT_EQ(List(m.elementPolygons[e], loader->elements[e].polygonCount), byElement[e]) << "element " << e;
  }
  // An element without polygons gets a null pointer rather than an empty allocation; shader 2
  // below is the same.
  EXPECT_EQ(m.elementPolygons[6], nullptr);  // no polygons, no list
  const std::vector<std::vector<host::Int32>> byShader = {{0, 2, 3, 5, 6, 7, 8, 10}, {1, 4, 9}, {}};
  for (size_t k = 0; k < byShader.size(); ++k) {
    EXPECT_EQ(List(m.shaderPolygons[k], loader->shaders[k].polygonCount), byShader[k]) << "shader " << k;
  }
  EXPECT_EQ(m.shaderPolygons[2], nullptr);
}

TEST_F(MemoryTest, StoryAndClassTablesCountPolygonsPerShader) {
  cMemory& m = Read(IndexScene());
  ASSERT_EQ(m.BuildStoryShaderCounts(), 0);
  ASSERT_EQ(m.BuildClassShaderCounts(), 0);
  // Rows are story indexes. Story 0 holds elements 0, 4, 5 and 6: with shader 0 that is the
  // hexagon's four polygons plus polygon 10, so 5; with shader 1, polygons 1 and 9, so 2.
  const host::Int32 stories[2][3] = {{5, 2, 0}, {3, 1, 0}};
  // Rows are positions in the class list: class 1 holds elements 0, 3 and 5, so shader 0 counts
  // the hexagon's 4 and shader 1 counts polygons 1, 4 and 9, so 3.
  const host::Int32 classes[2][3] = {{4, 0, 0}, {4, 3, 0}};
  for (int r = 0; r < 2; ++r) {
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(m.storyShaderCounts.Count(r, k), stories[r][k]) << "story " << r << " shader " << k;
      EXPECT_EQ(m.classShaderCounts.Count(r, k), classes[r][k]) << "class " << r << " shader " << k;
    }
  }
}

// Many shaders, stories and classes, most pairs empty: elements spread over the stories and
// classes by two different steps, each with one to three triangles of shaders met out of order.
SceneDesc ScatteredScene(int shaders, int stories, int classes, int elements) {
  SceneDesc s = EmptyScene(kV250, true);
  for (int k = 0; k < shaders; ++k) s.shaders.push_back({"S" + std::to_string(k), k, 0, {}});
  for (int c = 0; c < classes; ++c) s.classes.push_back({4, "C" + std::to_string(c)});
  for (int g = 0; g < stories; ++g) s.stories.push_back({g, "St" + std::to_string(g), 0, 0});
  s.layers = {{"L0"}};
  s.points.resize(3);
  for (int e = 0; e < elements; ++e) {
    // Class and story use different steps so elements of one class spread over stories; for e = 4
    // with two of each, class is 28 % 2 = 0 and story is (20 + 1) % 2 = 1.
    s.elements.push_back(Plain((e * 7) % classes, (e * 5 + e / 3) % stories));
    // Element e gets e % 3 + 1 triangles over points 0 to 2, the t-th with shader (e*11 + t*3) %
    // shaders; with 3 shaders element 4 gets shader 2 twice, so one element can add twice to one
    // cell.
    for (int t = 0; t <= e % 3; ++t) s.polygons.push_back({(e * 11 + t * 3) % shaders, e, {0, 1, 2}});
  }
  return s;
}

TEST_F(MemoryTest, StoryAndClassCountsMatchACountOfThePolygonsAndListOnlyTheirRows) {
  struct Case {
    const char* name;
    int shaders, stories, classes, elements;
  };
  // With 12 elements the second case has 24 triangles against 40 stories and 60 classes, so most
  // rows stay empty; with 20 elements the third has 39 triangles against 90 shaders.
  const Case cases[] = {{"few of each", 3, 2, 2, 10},
                        {"more rows than polygons", 5, 40, 60, 12},
                        {"more shaders than polygons", 90, 4, 3, 20},
                        {"many of each", 37, 23, 29, 400}};
  for (const Case& c : cases) {
    const SceneDesc scene = ScatteredScene(c.shaders, c.stories, c.classes, c.elements);
    cMemory& m = Read(scene);
    ASSERT_EQ(m.BuildStoryShaderCounts(), 0) << c.name;
    ASSERT_EQ(m.BuildClassShaderCounts(), 0) << c.name;
    std::vector<std::vector<host::Int32>> stories(c.stories, std::vector<host::Int32>(c.shaders, 0));
    std::vector<std::vector<host::Int32>> classes(c.classes, std::vector<host::Int32>(c.shaders, 0));
    // Counting descriptors equals counting stored polygons only because every descriptor here is a
    // triangle; a hexagon as in IndexScene is stored as four.
    for (const Polygon& p : scene.polygons) {
      stories[scene.elements[p.elementIndex].storyIndex][p.shaderIndex] += 1;
      classes[scene.elements[p.elementIndex].classIndex][p.shaderIndex] += 1;
    }
    // For each shader every row's count must match, and RowsBegin to RowsEnd must list exactly the
    // rows with a nonzero count, in ascending order.
    const auto check = [&](const cShaderRowCounts& counts, const std::vector<std::vector<host::Int32>>& expected,
                           const char* what) {
      for (int k = 0; k < c.shaders; ++k) {
        std::vector<host::Int32> rows;
        for (size_t r = 0; r < expected.size(); ++r) {
          EXPECT_EQ(counts.Count(static_cast<host::Int32>(r), k), expected[r][k])
              << c.name << ": " << what << " " << r << " shader " << k;
          if (expected[r][k] != 0) rows.push_back(static_cast<host::Int32>(r));
        }
        EXPECT_EQ(std::vector<host::Int32>(counts.RowsBegin(k), counts.RowsEnd(k)), rows)
            << c.name << ": the " << what << " rows of shader " << k;
      }
      // One shader past the last and one row past the last must read as 0 rather than reach
      // outside the table.
      EXPECT_EQ(counts.Count(0, c.shaders), 0) << c.name << ": a shader past the last";
      EXPECT_EQ(counts.Count(static_cast<host::Int32>(expected.size()), 0), 0) << c.name << ": a row past the last";
    };
    check(m.storyShaderCounts, stories, "story");
    check(m.classShaderCounts, classes, "class");
  }
}

TEST_F(MemoryTest, AnEmptySceneHasNoTables) {
  // Each builder still succeeds on this scene, leaving null lists, an empty count table and no
  // usages.
  cMemory& m = Read(EmptyScene(kV220, true));
  EXPECT_EQ(m.BuildElementPolygons(), 0);
  EXPECT_EQ(m.BuildShaderPolygons(), 0);
  EXPECT_EQ(m.BuildStoryShaderCounts(), 0);
  EXPECT_EQ(m.BuildClassShaderCounts(), 0);
  EXPECT_EQ(m.BuildLibraryObjects(), 0);
  EXPECT_EQ(m.elementPolygons, nullptr);
  EXPECT_EQ(m.shaderPolygons, nullptr);
  EXPECT_TRUE(m.storyShaderCounts.Empty());
  EXPECT_EQ(m.usageCount, 0);
}

TEST_F(MemoryTest, EveryFailedAllocationGivesTheMemoryError) {
  using Build = host::Int32 (cMemory::*)();
  const Build builds[] = {&cMemory::BuildElementPolygons, &cMemory::BuildShaderPolygons,
                          &cMemory::BuildStoryShaderCounts, &cMemory::BuildClassShaderCounts,
                          &cMemory::BuildLibraryObjects};
  // For each builder the allocation numbered skip is made to fail; skip rises until a pass reports
  // no out-of-memory, meaning the builder allocates fewer times than that, and that pass must
  // succeed while every earlier one returns IDS_ERR_MEMORY.
  for (Build build : builds) {
    for (host::Int64 skip = 0;; ++skip) {
      // A fresh cMemory each pass, read before failures are armed so the load's own allocations
      // are never hit.
      Read(IndexScene());
      host::test::FailAllocations(skip, 1);
      const host::Int64 before = host::test::OutOfMemoryReports();
      const host::Int32 result = ((*memory).*build)();
      // Failures are disarmed right after the build so the next Read runs normally.
      host::test::FailAllocations(0, 0);
      if (host::test::OutOfMemoryReports() == before) {
        EXPECT_EQ(result, 0);
        break;
      }
      EXPECT_EQ(result, IDS_ERR_MEMORY) << "allocation " << skip;
      // Bounds the loop if a builder kept reporting out-of-memory.
      ASSERT_LT(skip, 100);
    }
  }
}

// -------------------------------------------------------------------------- usages

TEST_F(MemoryTest, UsagesListEachPartOnceInTheOrderOfItsFirstElement) {
  cMemory& m = Read(IndexScene());
  ASSERT_EQ(m.BuildLibraryObjects(), 0);
  // A is placed by elements 0, 3 and 4 and B by 2 and 5; elements 1 and 6 are not library parts.
  ASSERT_EQ(m.usageCount, 2);
  EXPECT_EQ(m.usages[0].partName.Utf8(), "A");
  EXPECT_EQ(m.usages[0].count, 3);
  // The usage takes the class of its part's first element: element 0 has class 1 though element 4
  // has class 0; for B, element 2's class 0 wins over element 5's class 1.
  EXPECT_EQ(m.usages[0].classIndex, 1);
  EXPECT_EQ(m.usages[1].partName.Utf8(), "B");
  EXPECT_EQ(m.usages[1].count, 2);
  EXPECT_EQ(m.usages[1].classIndex, 0);
  for (int u = 0; u < 2; ++u) {
    EXPECT_FALSE(m.usages[u].asObjects);
    EXPECT_FALSE(m.usages[u].asInstances);
    EXPECT_FALSE(m.usages[u].update);
  }
  // Outside update mode the earlier groups are never looked up.
  EXPECT_FALSE(m.hiddenGroupLooked);
  EXPECT_FALSE(m.objectGroupLooked);
}

TEST_F(MemoryTest, AFileWithoutLibraryPartsHasNoUsage) {
  SceneDesc s = IndexScene();
  // Part names stay set, but without the library-part flag no element makes a usage.
  for (Element& e : s.elements) e.isLibraryPart = false;
  cMemory& m = Read(s);
  ASSERT_EQ(m.BuildLibraryObjects(), 0);
  EXPECT_EQ(m.usageCount, 0);
}

TEST_F(MemoryTest, UpdateModeStartsFromTheEarlierImport) {
  ASSERT_TRUE(host::InitResources(host::FileName(KELVO_SOURCE_DIR "/res")));
  ASSERT_TRUE(RegisterUpdateTag());
  // The hidden and object groups are found by these two resource names, so the names must differ
  // for the two groups to be told apart.
  const host::String hiddenName = host::GetResString(IDS_NAME_SOURCES);
  const host::String objectName = host::GetResString(IDS_NAME_OBJECTS);
  ASSERT_FALSE(hiddenName.IsEmpty());
  ASSERT_NE(hiddenName, objectName);

  // Makes a null object with the given name, placed last under parent when one is given; the whole
  // tree is freed through root at the end.
  const auto null = [](const host::String& name, host::Object* parent) {
    host::Object* o = host::Object::Alloc(host::Onull);
    o->SetName(name);
    if (parent != nullptr) o->InsertUnderLast(parent);
    return o;
  };
  // Root holds the hidden group, with A carrying the update tag, C, D one level deeper and E as a
  // polygon object, and the object group, with B.
  host::Object* root = null("Earlier import", nullptr);
  host::Object* hidden = null(hiddenName, root);
  host::Object* objects = null(objectName, root);
  host::Object* sourceA = null("A", hidden);
  ASSERT_NE(sourceA->MakeTag(ID_UPDATE_TAG), nullptr);
  null("B", objects);
  null("C", hidden);
  host::Object* deeper = null("Deeper", hidden);
  null("D", deeper);  // not a direct child: not found
  host::Object* polygonE = host::Object::Alloc(host::Opolygon);
  polygonE->SetName("E");
  polygonE->InsertUnderLast(hidden);  // not a null: not found

  SceneDesc s = IndexScene();
  // C, D and E become elements 7 to 9, so their usages follow A and B in first-element order.
  s.elements.push_back(Library("C", 0, 0));
  s.elements.push_back(Library("D", 0, 0));
  s.elements.push_back(Library("E", 0, 0));
  settings.importMode = ImportMode::kUpdate;
  settings.importRoot = root;
  cMemory& m = Read(s);
  ASSERT_EQ(m.BuildLibraryObjects(), 0);
  ASSERT_EQ(m.usageCount, 5);
  struct Want {
    const char* name;
    bool asObjects, asInstances, update;
  };
  // A sits in the hidden group with the tag, so it is kept as instances and updated; B in the
  // object group, as objects; C in the hidden group without tag, as instances without update; D
  // and E are not found and get no flag.
  const Want want[] = {{"A", false, true, true},
                       {"B", true, false, false},
                       {"C", false, true, false},
                       {"D", false, false, false},
                       {"E", false, false, false}};
  for (int u = 0; u < 5; ++u) {
    EXPECT_EQ(m.usages[u].partName.Utf8(), want[u].name);
    EXPECT_EQ(m.usages[u].asObjects, want[u].asObjects) << want[u].name;
    EXPECT_EQ(m.usages[u].asInstances, want[u].asInstances) << want[u].name;
    EXPECT_EQ(m.usages[u].update, want[u].update) << want[u].name;
  }
  EXPECT_EQ(m.hiddenGroup, hidden);
  EXPECT_EQ(m.objectGroup, objects);
  // memory is reset before root is freed, since its hiddenGroup and objectGroup point into that
  // tree.
  memory.reset();
  host::Object::Free(root);
}

// -------------------------------------------------------------------------- groups

TEST_F(MemoryTest, GroupsCollectTheirElementsAndLights) {
  cMemory& m = Read(IndexScene());
  ASSERT_EQ(m.BuildLibraryObjects(), 0);
  m.usages[0].asInstances = true;  // the instance dialog's choices
  m.usages[0].update = true;
  m.usages[1].asObjects = true;
  m.usages[1].update = true;  // kept only for instances
  // groupCount must equal the number of usages with asObjects or asInstances set, here 2.
  m.groupCount = 2;
  ASSERT_EQ(m.BuildInstanceGroups(), 0);
  EXPECT_EQ(m.instanceGroupCount, 1);
  EXPECT_EQ(m.objectGroupCount, 1);
  EXPECT_EQ(m.groups[0].partName.Utf8(), "A");
  // A, flagged as instances, gets kind 2 and keeps its update flag; B, flagged as objects, gets
  // kind 1 and loses it; capacity 3 comes from A's usage count.
  EXPECT_EQ(m.groups[0].kind, 2);
  EXPECT_TRUE(m.groups[0].update);
  EXPECT_EQ(m.groups[0].capacity, 3);
  EXPECT_EQ(List(m.groups[0].elements, m.groups[0].elementCount), (std::vector<host::Int32>{0, 3, 4}));
  EXPECT_EQ(m.groups[1].partName.Utf8(), "B");
  EXPECT_EQ(m.groups[1].kind, 1);
  EXPECT_FALSE(m.groups[1].update);
  EXPECT_EQ(List(m.groups[1].elements, m.groups[1].elementCount), (std::vector<host::Int32>{2, 5}));
  // Each element records the index of its group, -1 for plain elements 1 and 6.
  const host::Int32 elementGroups[] = {0, -1, 1, 0, 0, 1, -1};
  for (int e = 0; e < 7; ++e) EXPECT_EQ(loader->elements[e].instanceGroup, elementGroups[e]) << "element " << e;
  // Element 0 brings 5 polygons and elements 3, 4, 2 and 5 one each, 9 in all; the plain elements'
  // polygons are not counted.
  EXPECT_EQ(m.groupPolygons, 5 + 1 + 1 + 1 + 1);
  const host::Int32 lightGroups[] = {0, -1, -1, 0};
  for (int l = 0; l < 4; ++l) EXPECT_EQ(loader->lights[l].instanceGroup, lightGroups[l]) << "light " << l;
}

TEST_F(MemoryTest, ALightWhoseElementIsAnyNegativeNumberJoinsNoGroup) {
  SceneDesc s = IndexScene();
  // Any negative element index, down to the most negative int32, must keep the light out of every
  // group rather than index the element table.
  s.lights[2].elementIndex = -7;
  s.lights[1].elementIndex = std::numeric_limits<int32_t>::min();
  cMemory& m = Read(s);
  ASSERT_EQ(m.BuildLibraryObjects(), 0);
  m.usages[0].asInstances = true;
  m.usages[1].asObjects = true;
  m.groupCount = 2;
  ASSERT_EQ(m.BuildInstanceGroups(), 0);
  const host::Int32 lightGroups[] = {0, -1, -1, 0};
  for (int l = 0; l < 4; ++l) EXPECT_EQ(loader->lights[l].instanceGroup, lightGroups[l]) << "light " << l;
}

TEST_F(MemoryTest, GroupCountsThatDoNotMatchTheUsagesAreRefused) {
  struct Case {
    host::Int32 groupCount;
    bool flagA, flagB;
  };
  // Both usages flagged need 2 groups, A alone needs 1 and neither needs 0; each case gives a
  // count other than the one needed, including negative ones and the int32 minimum.
  const Case cases[] = {{3, true, true}, {1, true, true}, {-1, true, true}, {0, true, false},
                        {5, true, true}, {1, false, false}, {std::numeric_limits<host::Int32>::min(), true, true}};
  for (const Case& c : cases) {
    cMemory& m = Read(IndexScene());
    ASSERT_EQ(m.BuildLibraryObjects(), 0);
    m.usages[0].asObjects = c.flagA;
    m.usages[1].asInstances = c.flagB;
    m.groupCount = c.groupCount;
    EXPECT_EQ(m.BuildInstanceGroups(), IDS_ERR_INSTANCEGROUPS) << c.groupCount;
  }
}

TEST_F(MemoryTest, AGroupNeverTakesMoreElementsThanItsCapacity) {
  cMemory& m = Read(IndexScene());
  ASSERT_EQ(m.BuildLibraryObjects(), 0);
  m.usages[0].asObjects = true;
  // Capacity follows the usage count: the builder stores elements 0 and 3, then refuses element 4
  // with IDS_ERR_INSTANCEGROUPS instead of writing past the end.
  m.usages[0].count = 2;  // fewer than the three elements that place A
  m.groupCount = 1;
  EXPECT_EQ(m.BuildInstanceGroups(), IDS_ERR_INSTANCEGROUPS);
  EXPECT_EQ(m.groups[0].elementCount, 2);
  EXPECT_EQ(List(m.groups[0].elements, 2), (std::vector<host::Int32>{0, 3}));
}

TEST_F(MemoryTest, AnEmptyPartNameMatchesOnlyLibraryParts) {
  SceneDesc s = IndexScene();
  // A's three elements get an empty part name; plain elements 1 and 6 never set one either, so
  // only the library-part flag keeps them out of the group.
  s.elements[0].partName = "";
  s.elements[3].partName = "";
  s.elements[4].partName = "";
  cMemory& m = Read(s);
  ASSERT_EQ(m.BuildLibraryObjects(), 0);
  ASSERT_EQ(m.usages[0].partName.Utf8(), "");
  ASSERT_EQ(m.usages[0].count, 3);
  m.usages[0].asObjects = true;
  m.groupCount = 1;
  ASSERT_EQ(m.BuildInstanceGroups(), 0);
  EXPECT_EQ(List(m.groups[0].elements, m.groups[0].elementCount), (std::vector<host::Int32>{0, 3, 4}));
  EXPECT_EQ(loader->elements[1].instanceGroup, -1);
  EXPECT_EQ(loader->elements[6].instanceGroup, -1);
}

// ------------------------------------------------------------------- scratch polygon list

TEST_F(MemoryTest, ThePolygonListIsLentEmptyAndZeroed) {
  cMemory& m = Read(IndexScene());
  // A negative size is refused as a memory error and lends no array.
  EXPECT_EQ(m.AllocPolygonList(-1), IDS_ERR_MEMORY);
  EXPECT_EQ(m.polygonList.items, nullptr);
  // Size 0 succeeds with no array and an empty list.
  EXPECT_EQ(m.AllocPolygonList(0), 0);
  EXPECT_EQ(m.polygonList.items, nullptr);
  EXPECT_EQ(m.polygonList.count, 0);
  ASSERT_EQ(m.AllocPolygonList(5), 0);
  ASSERT_NE(m.polygonList.items, nullptr);
  EXPECT_EQ(m.polygonList.capacity, 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(m.polygonList.items[i], 0);
  // Stores one item, to show that the next call discards it.
  m.polygonList.items[m.polygonList.count++] = 7;
  ASSERT_EQ(m.AllocPolygonList(3), 0);  // a new list starts empty
  EXPECT_EQ(m.polygonList.count, 0);
  EXPECT_EQ(m.polygonList.items[0], 0);
  // The very next allocation fails: the call reports out-of-memory once and leaves no array.
  host::test::FailAllocations(0, 1);
  EXPECT_EQ(m.AllocPolygonList(4), IDS_ERR_MEMORY);
  EXPECT_EQ(host::test::OutOfMemoryReports(), 1);
  EXPECT_EQ(m.polygonList.items, nullptr);
  m.FreePolygonList();
  EXPECT_EQ(m.polygonList.count, 0);
}

}  // namespace
