// The instances pass: library parts built as copies or as hidden sources with instance objects.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "build_fixture.h"
#include "host/testing.h"
#include "import_c4d_ElementScale.h"
#include "import_c4d_Loader.h"
#include "kelvo_symbols.h"
#include "temp_resources.h"

namespace {

using host::Int32;
using kelvo_test::BuildFixture;

constexpr Int32 kCopies = 1;
constexpr Int32 kInstances = 2;

// The shape of every window in its own frame: a quad of Brick and a triangle of Glass.
const std::vector<testscene::Vec3> kWindowShape{
    {-0.5, 0, 0}, {0.5, 0, 0}, {0.5, 1.5, 0.1}, {-0.5, 1.5, 0.1}, {0, 0, 0.2}, {0.25, 1, 0.3}};

// A placed point of an element: scaled (x negated when mirrored), turned about the vertical
// axis, moved to the element's position.
testscene::Vec3 Placed(const testscene::Element& e, const testscene::Vec3& local) {
  const double a = e.angle * std::numbers::pi / 180.0;
  const double sx = (e.mirrored ? -1.0 : 1.0) * e.sizeX / e.baseSizeX;
  const double x = local.x * sx, y = local.y * e.sizeY / e.baseSizeY, z = local.z * e.sizeZ / e.baseSizeZ;
  return {e.position.x + x * std::cos(a) - z * std::sin(a), e.position.y + y,
          e.position.z + x * std::sin(a) + z * std::cos(a)};
}

// An object's placement applied to a point in its frame.
host::Vector Apply(const host::Object* o, const host::Vector& p) {
  const host::Vector s = o->GetRelScale(), r = o->GetRelRot(), t = o->GetRelPos();
  const double x = p.x * s.x, y = p.y * s.y, z = p.z * s.z;
  const double c = std::cos(r.x), n = std::sin(r.x);
  return {t.x + x * c - z * n, t.y + y, t.z + x * n + z * c};
}

// A point of an object in the frame of top (an ancestor).
host::Vector InFrameOf(const host::Object* top, const host::Object* o, host::Vector p) {
  for (; o != nullptr && o != top; o = o->GetUp()) p = Apply(o, p);
  return p;
}

class InstanceBuilder : public BuildFixture {
 protected:
  void SetUp() override {
    BuildFixture::SetUp();
    resources_ = std::make_unique<kelvo_test::TempResources>(std::map<Int32, std::string>{
        {IDS_STATUS_INSTANCES, "Building instances"},
        {IDS_NAME_OBJECTS, "Objects"},
        {IDS_NAME_INSTANCES, "Instances"},
        {IDS_NAME_SOURCES, "Sources"},
        {IDS_NAME_LIGHT, "Light"},
        {IDS_NAME_TARGET, "Target"}});
    ASSERT_TRUE(resources_->Loaded());
  }

  // The window's part null under the group null of that name, both made here as an earlier
  // import left them; the part null.
  host::Object* WindowNullIn(const char* groupName) {
    host::Object* group = host::Object::Alloc(host::Onull);
    group->SetName(groupName);
    group->InsertUnder(root);
    host::Object* part = host::Object::Alloc(host::Onull);
    part->SetName("Window 120x150");
    part->InsertUnder(group);
    return part;
  }
  // An update whose origin moved by (1, 2, 3), with the window's part null under the group null of
  // that name protected by the user; the part null.
  host::Object* ProtectedWindowIn(const char* groupName) {
    settings.originMoved = true;
    settings.originDelta = host::Vector{1, 2, 3};
    host::Object* kept = WindowNullIn(groupName);
    kept->MakeTag(ID_UPDATE_TAG);
    return kept;
  }
  void TearDown() override {
    BuildFixture::TearDown();
    resources_.reset();
  }

  // Three windows (member 0 turned and stretched, member 1 mirrored and turned, member 2 without
  // polygons or lights), a plain wall between them, and a lamp part that has only a light.
  static testscene::SceneDesc Scene() {
    testscene::SceneDesc s = testscene::EmptyScene();
    s.materialMode = MaterialMode::kPlain;
    s.shaders = {{"Brick", 1, 0, {0.75, 0.25, 0.125}}, {"Glass", 2, 0, {0.5, 0.5, 1.0}}};
    s.internals = {{}, {}};
    s.classes = {{4, "Windows"}};
    s.stories = {{0, "Ground", 0.0, 3.0}};
    s.layers = {{"Ground"}, {"Upper"}};
    testscene::Element a = Window("Window A", {10, 0, 5}, 90, false);
    a.sizeX = 2;
    a.sizeY = 3;
    a.baseSizeY = 2;
    testscene::Element wall;
    wall.name = "Wall";
    testscene::Element b = Window("Window B", {20, 3, -4}, 30, true);
    b.sizeX = 1.5;
    b.layerIndex = 1;
    testscene::Element c = Window("Window C", {0, 0, 0}, 0, false);
    testscene::Element lamp = Window("Lamp", {1, 2, 3}, 0, false);
    lamp.partName = "Lamp";
    s.elements = {a, wall, b, c, lamp};
    for (int32_t e : {0, 2}) AddWindowPolygons(s, e);
    const auto base = static_cast<int32_t>(s.points.size());
    s.points.insert(s.points.end(), {{0, 0, 0}, {4, 0, 0}, {4, 3, 0}});
    s.polygons.push_back({0, 1, {base, base + 1, base + 2}});
    s.uvws.push_back({{0, 0}, {1, 0}, {1, 1}});
    testscene::Light light;
    light.elementIndex = 4;
    light.kind = 1;
    light.name = "Bulb";
    light.position = {1, 2.5, 3};
    s.lights = {light};
    return s;
  }
  static testscene::Element Window(const std::string& name, testscene::Vec3 position, double angle, bool mirrored) {
    testscene::Element e;
    e.name = name;
    e.isLibraryPart = true;
    e.partName = "Window 120x150";
    e.position = position;
    e.angle = angle;
    e.mirrored = mirrored;
    return e;
  }
  static void AddWindowPolygons(testscene::SceneDesc& s, int32_t element) {
    const auto base = static_cast<int32_t>(s.points.size());
    for (const testscene::Vec3& p : kWindowShape) s.points.push_back(Placed(s.elements[element], p));
    s.polygons.push_back({0, element, {base, base + 1, base + 2, base + 3}});
    s.polygons.push_back({1, element, {base + 1, base + 4, base + 5}});
    s.uvws.push_back({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    s.uvws.push_back({{0, 0}, {1, 0}, {1, 1}});
  }

  // The user's choice per part name, made into instance groups as the driver does after OK.
  Int32 Choose(const std::map<std::string, Int32>& kinds, bool update = false) {
    if (const Int32 code = memory->BuildLibraryObjects(); code != 0) return code;
    memory->groupCount = 0;
    for (Int32 u = 0; u < memory->usageCount; ++u) {
      AcObjUsage& usage = memory->usages[u];
      const auto found = kinds.find(usage.partName.Utf8());
      usage.asObjects = found != kinds.end() && found->second == kCopies;
      usage.asInstances = found != kinds.end() && found->second == kInstances;
      usage.update = usage.asInstances && update;
      if (usage.asObjects || usage.asInstances) memory->groupCount += 1;
    }
    return memory->BuildInstanceGroups();
  }
  // The driver's run state for the instances pass, then the pass.
  Int32 RunPass() {
    settings.instancePass = true;
    settings.splitByMaterial = false;
    settings.materialPlacement = MaterialPlacement::kOnPolygonObjects;
    return hierarchy->CreateInstances();
  }

  host::Object* Child(const host::Object* parent, const std::string& name) const {
    for (host::Object* o = parent->GetDown(); o != nullptr; o = o->GetNext()) {
      if (o->GetName().Utf8() == name) return o;
    }
    return nullptr;
  }

  // The tree as lines: "N " null, "P " polygon object, "I " instance (" -> source"), "L " light;
  // " hidden" on an object hidden in editor and render, " @layer", " #update" with an UpdateTag.
  static std::vector<std::string> Lines(const host::Object* top) {
    std::vector<std::string> lines;
    Dump(top->GetDown(), 0, lines);
    return lines;
  }
  static void Dump(const host::Object* o, int depth, std::vector<std::string>& lines) {
    static const std::map<Int32, std::string> kinds{
        {host::Onull, "N "}, {host::Opolygon, "P "}, {host::Oinstance, "I "}, {host::Olight, "L "}};
    for (; o != nullptr; o = o->GetNext()) {
      std::string line(static_cast<size_t>(depth) * 2, ' ');
      const auto kind = kinds.find(o->GetType());
      line += (kind != kinds.end() ? kind->second : "? ") + o->GetName().Utf8();
      if (o->GetType() == host::Oinstance) {
        const host::Node* source = o->GetData().GetLink(host::INSTANCEOBJECT_LINK);
        line += " -> " + (source != nullptr ? static_cast<const host::Object*>(source)->GetName().Utf8() : "none");
      }
      if (o->GetEditorMode() == host::MODE::OFF && o->GetRenderMode() == host::MODE::OFF) line += " hidden";
      if (const host::LayerObject* layer = o->GetLayerObject()) line += " @" + layer->GetName().Utf8();
      if (o->GetTag(ID_UPDATE_TAG) != nullptr) line += " #update";
      lines.push_back(line);
      Dump(o->GetDown(), depth + 1, lines);
    }
  }

  std::unique_ptr<kelvo_test::TempResources> resources_;
};

// Copies split per shader: a copy null per member, placed, holding its polygon objects and
// lights; single object: one placed polygon object per member. Instances: one hidden source
// from member 0, holding its lights, and an instance per member linking it. Members are built from the last to the
// first, so member 0 stands first; a member without polygons or lights gives nothing. Each new
// object goes first under its parent, so the later group (the lamp) stands first.
TEST_F(InstanceBuilder, BuildsTheTreesOfCopiesAndInstancesInEachMode) {
  struct Case {
    std::string name;
    Int32 kind;
    bool singleObject;
    std::vector<std::string> tree;
  };
  const std::vector<Case> cases{
      {"copies split per shader", kCopies, false,
       {"N Objects", "  N Lamp", "    N Lamp :: 0", "      L Lamp :: 0 :: Light :: 0", "  N Window 120x150",
        "    N Window 120x150 :: 0", "      P Window 120x150 :: 0 :: Glass", "      P Window 120x150 :: 0 :: Brick",
        "    N Window 120x150 :: 1", "      P Window 120x150 :: 1 :: Glass", "      P Window 120x150 :: 1 :: Brick"}},
      {"copies as single objects", kCopies, true,
       {"N Objects", "  N Lamp", "    N Lamp :: 0", "      L Lamp :: 0 :: Light :: 0", "  N Window 120x150",
        "    P Window 120x150 :: 0", "    P Window 120x150 :: 1"}},
      {"instances split per shader", kInstances, false,
       {"N Sources hidden", "  N Lamp", "    L Lamp :: Light :: 0", "  N Window 120x150", "    P Window 120x150 :: Glass",
        "    P Window 120x150 :: Brick", "N Instances", "  N Lamp", "    I Lamp :: 0 -> Lamp", "  N Window 120x150",
        "    I Window 120x150 :: 0 -> Window 120x150", "    I Window 120x150 :: 1 -> Window 120x150",
        "    I Window 120x150 :: 2 -> Window 120x150"}},
      {"instances as single objects", kInstances, true,
       {"N Sources hidden", "  N Lamp", "    N Lamp", "      L Lamp :: Light :: 0", "  N Window 120x150",
        "    P Window 120x150", "N Instances", "  N Lamp", "    I Lamp :: 0 -> Lamp", "  N Window 120x150",
        "    I Window 120x150 :: 0 -> Window 120x150", "    I Window 120x150 :: 1 -> Window 120x150",
        "    I Window 120x150 :: 2 -> Window 120x150"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host::test::Reset();
    SetUp();
    ASSERT_EQ(Prepare(Scene(),
                      [&](cSettings& s) {
                        s.importMaterials = !c.singleObject;
                        s.singleObject = c.singleObject;
                      }),
              0);
    settings.groupByLayer = false;
    ASSERT_EQ(Choose({{"Window 120x150", c.kind}, {"Lamp", c.kind}}), 0);
    ASSERT_EQ(RunPass(), 0);
    std::vector<std::string> tree = Lines(root);
    // Only the pass's own groups; the plain wall is the objects pass's.
    EXPECT_EQ(tree, c.tree);
    // Each group null carries a SortTag whose switch is off: the Sorter orders its children.
    for (const host::Object* group = root->GetDown(); group != nullptr; group = group->GetNext()) {
      SCOPED_TRACE(group->GetName().Utf8());
      const host::Tag* sort = group->GetTag(ID_SORT_TAG);
      ASSERT_NE(sort, nullptr);
      EXPECT_FALSE(sort->GetData().GetBool(SORTTAG_KEEPCHILDREN, true));
    }
    // The host is told of every instance object's new link: one update message each, no data.
    std::vector<const host::Object*> instanceObjects;
    const std::function<void(const host::Object*)> collect = [&](const host::Object* o) {
      for (; o != nullptr; o = o->GetNext()) {
        if (o->GetType() == host::Oinstance) instanceObjects.push_back(o);
        collect(o->GetDown());
      }
    };
    collect(root->GetDown());
    EXPECT_EQ(instanceObjects.size(), c.kind == kInstances ? 4u : 0u);
    const auto& messages = host::test::NodeMessages();
    for (const host::Object* instance : instanceObjects) {
      SCOPED_TRACE(instance->GetName().Utf8());
      EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                              [&](const host::test::NodeMessageRecord& m) {
                                return m.node.Get() == instance && m.id == host::MSG_UPDATE && !m.withData;
                              }),
                1);
    }
    TearDown();
  }
}

// Every point of a built member ends where the file put it: for a copy through its copy null
// (or its own placement in single-object mode), for an instance through the instance object and
// the source built from member 0. The members are turned, stretched and one is mirrored.
TEST_F(InstanceBuilder, PointsOfCopiesAndInstancesEndWhereTheFilePutThem) {
  for (const Int32 kind : {kCopies, kInstances}) {
    for (const bool singleObject : {false, true}) {
      SCOPED_TRACE(testing::Message() << "kind " << kind << " single " << singleObject);
      host::test::Reset();
      SetUp();
      ASSERT_EQ(Prepare(Scene(),
                        [&](cSettings& s) {
                          s.importMaterials = !singleObject;
                          s.singleObject = singleObject;
                        }),
                0);
      ASSERT_EQ(Choose({{"Window 120x150", kind}}), 0);
      ASSERT_EQ(RunPass(), 0);
      const testscene::SceneDesc scene = Scene();
      for (const int member : {0, 1}) {
        const testscene::Element& element = scene.elements[member == 0 ? 0 : 2];
        std::vector<host::Vector> expected;
        for (const testscene::Vec3& p : kWindowShape) {
          const testscene::Vec3 w = Placed(element, p);
          expected.push_back({w.x, w.y, w.z});
        }
        // The member's polygon objects with the object that places them in the part's frame.
        std::vector<std::pair<host::PolygonObject*, std::function<host::Vector(host::Vector)>>> built;
        const std::string name = std::string("Window 120x150 :: ").append(std::to_string(member));
        if (kind == kCopies) {
          host::Object* part = Child(Child(root, "Objects"), "Window 120x150");
          ASSERT_NE(part, nullptr);
          host::Object* copy = Child(part, name);
          ASSERT_NE(copy, nullptr);
          for (host::PolygonObject* poly : PolygonObjects(part)) {
            const std::string n = poly->GetName().Utf8();
            if (n.rfind(name, 0) != 0) continue;
            built.push_back({poly, [part, poly](host::Vector v) { return InFrameOf(part, poly, v); }});
          }
          if (!singleObject) {
            EXPECT_GT(copy->GetRelScale().x, 0) << "a copy is never mirrored";
          }
        } else {
          host::Object* source = Child(Child(root, "Sources"), "Window 120x150");
          host::Object* instance = Child(Child(Child(root, "Instances"), "Window 120x150"), name);
          ASSERT_NE(source, nullptr);
          ASSERT_NE(instance, nullptr);
          EXPECT_EQ(instance->GetRelScale().x < 0, element.mirrored);
          for (host::PolygonObject* poly : PolygonObjects(source)) {
            built.push_back(
                {poly, [source, poly, instance](host::Vector v) { return Apply(instance, InFrameOf(source, poly, v)); }});
          }
        }
        ASSERT_FALSE(built.empty());
        for (auto& [poly, toWorld] : built) {
          SCOPED_TRACE(poly->GetName().Utf8());
          ASSERT_GT(poly->GetPointCount(), 0);
          for (Int32 i = 0; i < poly->GetPointCount(); ++i) {
            const host::Vector w = toWorld(poly->GetPointR()[i]);
            bool found = false;
            for (const host::Vector& e : expected) {
              found = found || (std::abs(e.x - w.x) < 1e-9 && std::abs(e.y - w.y) < 1e-9 && std::abs(e.z - w.z) < 1e-9);
            }
            EXPECT_TRUE(found) << "point " << i << " at " << w.x << " " << w.y << " " << w.z;
          }
        }
      }
      TearDown();
    }
  }
}

// A flat part (a size of 0 on one axis) or a broken size scales that axis by 1 wherever the
// element's scale is used; nothing is infinite or NaN.
TEST_F(InstanceBuilder, AFlatOrBrokenSizeScalesItsAxisByOne) {
  struct Case {
    std::string name;
    double size, baseSize;
    double scale;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<Case> cases{{"size 0", 0, 2, 1},        {"base size 0", 3, 0, 1}, {"both 0", 0, 0, 1},
                                {"infinite size", inf, 1, 1}, {"NaN base", 1, std::nan(""), 1},
                                {"plain", 3, 2, 1.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AcElement e;
    e.sizeX = e.sizeY = e.sizeZ = c.size;
    e.baseSizeX = e.baseSizeY = e.baseSizeZ = c.baseSize;
    e.mirrored = true;
    const host::Vector s = ElementScale(e, /*mirror=*/true);
    const host::Vector inv = ElementSpaceScale(e, /*mirror=*/true);
    EXPECT_DOUBLE_EQ(s.x, -c.scale);
    EXPECT_DOUBLE_EQ(s.y, c.scale);
    EXPECT_DOUBLE_EQ(inv.z, 1.0 / c.scale);
    EXPECT_DOUBLE_EQ(inv.x, -1.0 / c.scale);
  }
  // Through the build: a flat window becomes an instance with a finite scale.
  testscene::SceneDesc s = Scene();
  s.elements[2].sizeY = 0;
  ASSERT_EQ(Prepare(s), 0);
  ASSERT_EQ(Choose({{"Window 120x150", kInstances}}), 0);
  ASSERT_EQ(RunPass(), 0);
  host::Object* flat = Child(Child(Child(root, "Instances"), "Window 120x150"), "Window 120x150 :: 1");
  ASSERT_NE(flat, nullptr);
  EXPECT_EQ(flat->GetRelScale().y, 1.0);
}

// The groups are walked over the members filled in, whatever capacity the group was given.
TEST_F(InstanceBuilder, GroupsAreWalkedOverTheirMembersNotTheirCapacity) {
  for (const Int32 kind : {kCopies, kInstances}) {
    SCOPED_TRACE(kind);
    host::test::Reset();
    SetUp();
    ASSERT_EQ(Prepare(Scene()), 0);
    ASSERT_EQ(Choose({{"Window 120x150", kind}}), 0);
    memory->groups[0].capacity = 1000;
    memory->groups[0].elementCount = 2;
    ASSERT_EQ(RunPass(), 0);
    const host::Object* part =
        Child(Child(root, kind == kCopies ? "Objects" : "Instances"), "Window 120x150");
    ASSERT_NE(part, nullptr);
    int members = 0;
    for (const host::Object* o = part->GetDown(); o != nullptr; o = o->GetNext()) ++members;
    EXPECT_EQ(members, 2);
    TearDown();
  }
}

// With grouping by layer every instance and every copy's polygon objects go onto the member's
// layer; the source's objects stay on none.
TEST_F(InstanceBuilder, LayersGoOnInstancesAndCopiesButNotOnSources) {
  ASSERT_EQ(Prepare(Scene(), [](cSettings& s) { s.groupByLayer = true; }), 0);
  ASSERT_EQ(Choose({{"Window 120x150", kInstances}, {"Lamp", kCopies}}), 0);
  ASSERT_EQ(RunPass(), 0);
  const std::vector<std::string> tree = Lines(root);
  for (const std::string line : {"    I Window 120x150 :: 0 -> Window 120x150 @Ground",
                                  "    I Window 120x150 :: 1 -> Window 120x150 @Upper",
                                  "    P Window 120x150 :: Brick", "    P Window 120x150 :: Glass"}) {
    EXPECT_NE(std::find(tree.begin(), tree.end(), line), tree.end()) << line;
  }
  // A copy's polygon objects too.
  host::test::Reset();
  SetUp();
  ASSERT_EQ(Prepare(Scene(), [](cSettings& s) { s.groupByLayer = true; }), 0);
  ASSERT_EQ(Choose({{"Window 120x150", kCopies}}), 0);
  ASSERT_EQ(RunPass(), 0);
  const std::vector<std::string> copies = Lines(root);
  for (const std::string line : {"      P Window 120x150 :: 0 :: Brick @Ground", "      P Window 120x150 :: 1 :: Glass @Upper"}) {
    EXPECT_NE(std::find(copies.begin(), copies.end(), line), copies.end()) << line;
  }
}

// The console: the counts block, per source or copy its line, per instance "Create Instace:".
TEST_F(InstanceBuilder, TheConsoleNamesEveryCopySourceAndInstance) {
  ASSERT_EQ(Prepare(Scene()), 0);
  ASSERT_EQ(Choose({{"Window 120x150", kInstances}, {"Lamp", kCopies}}), 0);
  host::test::ClearConsole();
  ASSERT_EQ(RunPass(), 0);
  std::vector<std::string> ours;
  for (const std::string& line : host::test::ConsoleLines()) {
    if (line.rfind("Create ", 0) == 0 || line.rfind("Object number", 0) == 0) ours.push_back(line);
  }
  EXPECT_EQ(ours, (std::vector<std::string>{"Object number: 1 | Instance number 1",
                                            "Create Object: Window 120x150  Isbase: 1  Element index 0",
                                            "Create Instace: Window 120x150 :: 2",
                                            "Create Instace: Window 120x150 :: 1",
                                            "Create Instace: Window 120x150 :: 0",
                                            "Create Object: Lamp :: 0  Isbase: 0  Element index 4",
                                            "Create Light: Lamp :: 0 :: Light  Isbase: 0  Element index 0"}));
}

// The status bar: the pass names itself while it builds, and a pass that ends well resets the bar
// with both of the host's resets, as the reader does; one that fails leaves its text for the driver.
TEST_F(InstanceBuilder, ThePassShowsItsStatusAndResetsTheBarTwiceOnlyWhenItEnds) {
  struct Case {
    std::string name;
    std::function<void()> arrange;
    Int32 code;
    std::vector<std::string> tail;  // the last entries of the status log
  };
  const std::vector<Case> cases{
      {"built", [] {}, 0, {"clear", "netclear"}},
      {"failed", [] { host::test::BlankString(IDS_NAME_SOURCES); }, IDS_ERR_MISSINGTEXT,
       {"text:Building instances"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host::test::Reset();
    SetUp();
    ASSERT_EQ(Prepare(Scene()), 0);
    ASSERT_EQ(Choose({{"Window 120x150", kInstances}, {"Lamp", kCopies}}), 0);
    c.arrange();
    const size_t before = host::test::StatusLog().size();
    EXPECT_EQ(RunPass(), c.code);
    const std::vector<std::string> log(host::test::StatusLog().begin() + static_cast<std::ptrdiff_t>(before),
                                       host::test::StatusLog().end());
    ASSERT_GE(log.size(), c.tail.size());
    EXPECT_EQ(log.front(), "text:Building instances");
    EXPECT_EQ(std::vector<std::string>(log.end() - static_cast<std::ptrdiff_t>(c.tail.size()), log.end()), c.tail);
    TearDown();
  }
}

// Each pass fills its own bar: the objects pass leaves the polygons of the parts placed as copies
// or instances out of its total, and the copies' pass counts only those; both end at 100.
TEST_F(InstanceBuilder, TheObjectsPassAndTheCopiesPassEachEndTheirBarFull) {
  ASSERT_EQ(Prepare(Scene()), 0);
  ASSERT_EQ(Choose({{"Window 120x150", kCopies}}), 0);
  const auto lastBar = [] {
    const std::vector<std::string>& log = host::test::StatusLog();
    const auto bar = std::find_if(log.rbegin(), log.rend(), [](const std::string& e) { return e.rfind("bar:", 0) == 0; });
    return bar != log.rend() ? *bar : std::string("none");
  };
  ASSERT_EQ(hierarchy->CreateObjects(), 0);
  EXPECT_EQ(lastBar(), "bar:100") << "the wall's polygon is all the objects pass has to build";
  ASSERT_EQ(RunPass(), 0);
  EXPECT_EQ(lastBar(), "bar:100");
}

// Update mode: a source's part null gets the UpdateTag when its group asks for it; when the
// instances' part null carries one, no instance is made there. With the root moved by the origin's
// shift, the kept instances move back by it once (before the build) and stay where they were in
// the world; the source, which an instance shows without its own placement, stays at its own.
TEST_F(InstanceBuilder, UpdateTagsKeepInstancesWhereTheyWereInTheWorld) {
  ASSERT_EQ(Prepare(Scene()), 0);
  ASSERT_EQ(Choose({{"Window 120x150", kInstances}}, /*update=*/true), 0);
  ASSERT_EQ(RunPass(), 0);
  EXPECT_NE(Child(Child(root, "Sources"), "Window 120x150")->GetTag(ID_UPDATE_TAG), nullptr);

  host::test::Reset();
  SetUp();
  ASSERT_EQ(Prepare(Scene(), [](cSettings& s) { s.importMode = ImportMode::kUpdate; }), 0);
  host::Object* kept = ProtectedWindowIn("Instances");
  ASSERT_EQ(hierarchy->CreateObjects(), 0);
  ASSERT_EQ(Choose({{"Window 120x150", kInstances}}), 0);
  ASSERT_EQ(RunPass(), 0);
  EXPECT_EQ(kept->GetDown(), nullptr);
  EXPECT_EQ(root->GetRelPos(), (host::Vector{1, 2, 3}));
  EXPECT_EQ(kept->GetRelPos(), (host::Vector{-1, -2, -3}));
  host::Object* source = Child(Child(root, "Sources"), "Window 120x150");
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->GetRelPos(), (host::Vector{0, 0, 0}));
}

TEST_F(InstanceBuilder, AKeptPartNullOfCopiesMovesBackOnceWhateverItsCopies) {
  ASSERT_EQ(Prepare(Scene(), [](cSettings& s) { s.importMode = ImportMode::kUpdate; }), 0);
  host::Object* kept = ProtectedWindowIn("Objects");
  ASSERT_EQ(hierarchy->CreateObjects(), 0);
  ASSERT_EQ(Choose({{"Window 120x150", kCopies}}), 0);
  ASSERT_EQ(memory->groups[0].elementCount, 3);
  ASSERT_EQ(RunPass(), 0);
  // Every copy finds the same null, which stays where the root's shift left it.
  EXPECT_EQ(kept->GetRelPos(), (host::Vector{-1, -2, -3}));
  EXPECT_EQ(kept->GetDown(), nullptr);
}

// A part chosen for update in an update's dialog for the first time: its source null is made in
// this run and gets the UpdateTag there, and what it holds is still built, as a null made in this
// run is never protected.
TEST_F(InstanceBuilder, ASourceMadeInThisRunIsBuiltThoughItGetsTheUpdateTag) {
  ASSERT_EQ(Prepare(Scene(), [](cSettings& s) { s.importMode = ImportMode::kUpdate; }), 0);
  ASSERT_EQ(Choose({{"Window 120x150", kInstances}}, /*update=*/true), 0);
  ASSERT_EQ(RunPass(), 0);
  host::Object* source = Child(Child(root, "Sources"), "Window 120x150");
  ASSERT_NE(source, nullptr);
  EXPECT_NE(source->GetTag(ID_UPDATE_TAG), nullptr);
  EXPECT_NE(source->GetTag(ID_NEWNULL_TAG), nullptr);
  Int32 polygons = 0;
  for (host::Object* o = source->GetDown(); o != nullptr; o = o->GetNext()) {
    if (const host::PolygonObject* poly = host::ToPoly(o)) polygons += poly->GetPolygonCount();
  }
  EXPECT_GT(polygons, 0);
}

// A part chosen for update whose first member has neither polygons nor lights: its source null
// has nothing in it, yet carries the UpdateTag that the choice asks for.
TEST_F(InstanceBuilder, ASourceWithNothingToBuildStillGetsItsUpdateTag) {
  testscene::SceneDesc scene = Scene();
  testscene::Element shelf = Window("Shelf", {5, 0, 5}, 0, false);
  shelf.partName = "Shelf";
  scene.elements.push_back(shelf);
  ASSERT_EQ(Prepare(scene), 0);
  settings.groupByLayer = false;
  ASSERT_EQ(Choose({{"Shelf", kInstances}}, /*update=*/true), 0);
  ASSERT_EQ(RunPass(), 0);
  EXPECT_EQ(Lines(Child(root, "Sources")), (std::vector<std::string>{"N Shelf #update"}));
}

// Update mode: an instance object that the user protected keeps the place the user gave it; the
// part's other instance objects are placed anew.
TEST_F(InstanceBuilder, AProtectedInstanceObjectKeepsWhereTheUserPutIt) {
  ASSERT_EQ(Prepare(Scene(), [](cSettings& s) { s.importMode = ImportMode::kUpdate; }), 0);
  // What the earlier import left: the part's null among the instances, and in it the instance
  // object of member 1, moved and protected by the user.
  host::Object* part = WindowNullIn("Instances");
  host::Object* kept = host::Object::Alloc(host::Oinstance);
  kept->SetName("Window 120x150 :: 1");
  kept->MakeTag(ID_UPDATE_TAG);
  kept->SetRelPos(host::Vector{7, 7, 7});
  kept->InsertUnder(part);
  ASSERT_EQ(Choose({{"Window 120x150", kInstances}}), 0);
  ASSERT_EQ(RunPass(), 0);
  EXPECT_EQ(kept->GetRelPos(), (host::Vector{7, 7, 7}));
  host::Object* placed = Child(part, "Window 120x150 :: 0");
  ASSERT_NE(placed, nullptr);
  EXPECT_EQ(placed->GetRelPos(), (host::Vector{10, 0, 5}));
}

// Update mode, copies as single objects: a copy's polygon object that the user protected stands
// for the member's object and for its lights, which go nowhere else: no null of the copy's name
// is made beside it to hold them.
TEST_F(InstanceBuilder, AProtectedSingleObjectCopyHasNoLightsBuiltBesideIt) {
  testscene::SceneDesc scene = Scene();
  testscene::Light sill;
  sill.elementIndex = 0;
  sill.kind = 1;
  sill.name = "Sill";
  sill.position = {10, 1, 5};
  scene.lights.push_back(sill);
  ASSERT_EQ(Prepare(scene,
                    [](cSettings& s) {
                      s.importMode = ImportMode::kUpdate;
                      s.importMaterials = false;
                      s.groupByLayer = false;
                    }),
            0);
  // What the earlier import left: member 0's object in the part's null, protected by the user.
  host::Object* part = WindowNullIn("Objects");
  host::Object* kept = host::PolygonObject::Alloc(3, 1);
  kept->SetName("Window 120x150 :: 0");
  kept->MakeTag(ID_UPDATE_TAG);
  kept->InsertUnder(part);
  ASSERT_EQ(Choose({{"Window 120x150", kCopies}}), 0);
  ASSERT_EQ(RunPass(), 0);
  EXPECT_EQ(Lines(part), (std::vector<std::string>{"P Window 120x150 :: 1", "P Window 120x150 :: 0 #update"}));
}

// A part that has only a light, copied as a single object: the null that holds its light carries
// the part's placement, so the light ends where the file put it.
TEST_F(InstanceBuilder, ALightOnlyPartCopiedAsASingleObjectKeepsItsLightWhereTheFilePutIt) {
  ASSERT_EQ(Prepare(Scene(),
                    [](cSettings& s) {
                      s.importMaterials = false;
                      s.singleObject = true;
                    }),
            0);
  ASSERT_EQ(Choose({{"Lamp", kCopies}}), 0);
  ASSERT_EQ(RunPass(), 0);
  host::Object* part = Child(Child(root, "Objects"), "Lamp");
  ASSERT_NE(part, nullptr);
  host::Object* copy = Child(part, "Lamp :: 0");
  ASSERT_NE(copy, nullptr);
  host::Object* light = Child(copy, "Lamp :: 0 :: Light :: 0");
  ASSERT_NE(light, nullptr);
  const host::Vector at = InFrameOf(part, light, host::Vector{});
  EXPECT_NEAR(at.x, 1.0, 1e-9);
  EXPECT_NEAR(at.y, 2.5, 1e-9);
  EXPECT_NEAR(at.z, 3.0, 1e-9);
}

// The codes that are not memory: an empty group name, and a source that cannot be found (the
// sources group is protected in an update and holds none).
TEST_F(InstanceBuilder, MissingNamesAndMissingSourcesEndThePassWithTheirCodes) {
  struct Case {
    std::string name;
    Int32 kind;
    std::function<void(cSettings&, host::Object*)> arrange;
    Int32 code;
  };
  const std::vector<Case> cases{
      {"no copies' name", kCopies, [](cSettings&, host::Object*) { host::test::BlankString(IDS_NAME_OBJECTS); },
       IDS_ERR_MISSINGTEXT},
      {"no instances' name", kInstances, [](cSettings&, host::Object*) { host::test::BlankString(IDS_NAME_INSTANCES); },
       IDS_ERR_MISSINGTEXT},
      {"no sources' name", kInstances, [](cSettings&, host::Object*) { host::test::BlankString(IDS_NAME_SOURCES); },
       IDS_ERR_MISSINGTEXT},
      {"a protected sources group without the source", kInstances,
       [](cSettings& options, host::Object* importRoot) {
         options.importMode = ImportMode::kUpdate;
         host::Object* sources = host::Object::Alloc(host::Onull);
         sources->SetName("Sources");
         sources->MakeTag(ID_UPDATE_TAG);
         sources->InsertUnder(importRoot);
       },
       IDS_ERR_INSTANCESOURCE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host::test::Reset();
    SetUp();
    ASSERT_EQ(Prepare(Scene()), 0);
    ASSERT_EQ(Choose({{"Window 120x150", c.kind}}), 0);
    c.arrange(settings, root);
    EXPECT_EQ(RunPass(), c.code);
    TearDown();
  }
}

// Every allocation of the pass failing in turn: the pass answers one of its result codes, and
// what it built is in the document (the sanitizer build sees any leak).
TEST_F(InstanceBuilder, EveryAllocationFailureEndsWithAResultCode) {
  const std::set<Int32> codes{IDS_ERR_GROUPNULL,     IDS_ERR_INSTANCEOBJECT, IDS_ERR_MEMORY,   IDS_ERR_POLYGONOBJECT,
                              IDS_ERR_NEWNULLTAG,    IDS_ERR_UVWTAG,         IDS_ERR_PHONG,    IDS_ERR_LAYERROOT,
                              IDS_ERR_LAYER,         IDS_ERR_LIGHTOBJECT,    IDS_ERR_TARGETNULL, IDS_ERR_TARGETTAG,
                              IDS_ERR_OPTIMIZEFIXED, IDS_ERR_POLYGONCOMMAND, IDS_ERR_TEXTURETAG, IDS_ERR_MATERIAL,   IDS_ERR_NOMATERIAL};
  std::set<Int32> seen;
  for (Int32 skip = 0;; ++skip) {
    SCOPED_TRACE(skip);
    host::test::Reset();
    SetUp();
    ASSERT_EQ(Prepare(Scene(), [](cSettings& s) { s.groupByLayer = true; }), 0);
    ASSERT_EQ(Choose({{"Window 120x150", kInstances}, {"Lamp", kCopies}}), 0);
    host::test::FailAllocations(skip, 1);
    const Int32 code = RunPass();
    const bool failed = host::test::OutOfMemoryReports() > 0;
    host::test::FailAllocations(0, 0);
    TearDown();
    if (!failed) {
      EXPECT_EQ(code, 0);
      break;
    }
    if (code != 0) {
      EXPECT_TRUE(codes.count(code) == 1) << code;
      seen.insert(code);
    }
  }
  for (const Int32 code : {IDS_ERR_GROUPNULL, IDS_ERR_INSTANCEOBJECT, IDS_ERR_MEMORY}) {
    EXPECT_TRUE(seen.count(code) == 1) << code;
  }
}

}  // namespace
