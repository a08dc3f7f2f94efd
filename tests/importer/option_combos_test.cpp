// Whole imports of the sample building under combinations of the options: every grouping, the
// library parts as copies, instances or both, move to origin, and updates of an earlier import.
// Whatever the options, what the user sees must be the building of the file: every polygon of the
// file once, where the file places it, on its element's layer and with its material when those are
// asked for; every light and camera once, where the file places it. Instances show their source's
// geometry and lights at their own placement; the hidden sources themselves show nothing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/testing.h"
#include "import_c4d_Controller.h"
#include "import_c4d_Ids.h"
#include "import_c4d_Settings.h"
#include "import_fixture.h"
#include "kelvo_symbols.h"
#include "options_answer.h"
#include "sample_building.h"
#include "scene_writer.h"

namespace {

using host::Int32;
using kelvo_test::ImportFixture;

// ---------------------------------------------------------------- the world as the user sees it

// An object's placement applied to a point in its frame: scaled, turned about the vertical axis by
// the first rotation component, moved.
host::Vector Apply(const host::Object* o, const host::Vector& p) {
  const host::Vector s = o->GetRelScale(), r = o->GetRelRot(), t = o->GetRelPos();
  const double x = p.x * s.x, y = p.y * s.y, z = p.z * s.z;
  const double c = std::cos(r.x), n = std::sin(r.x);
  return {t.x + x * c - z * n, t.y + y, t.z + x * n + z * c};
}

// A point of o (in o's own frame) in the frame of top's parent: o's placement and that of every
// object up to top, top included; nullptr for top means the world.
host::Vector Up(const host::Object* o, const host::Object* top, host::Vector p) {
  for (; o != nullptr; o = o->GetUp()) {
    p = Apply(o, p);
    if (o == top) break;
  }
  return p;
}

std::string Key(const host::Vector& p) {
  char text[96];
  const auto r = [](double v) { return std::abs(v) < 5e-5 ? 0.0 : v; };
  std::snprintf(text, sizeof text, "(%.4f %.4f %.4f)", r(p.x), r(p.y), r(p.z));
  return text;
}

// A polygon by the places of its distinct corners, in sorted order.
std::string PolygonKey(const std::vector<host::Vector>& corners) {
  std::set<std::string> keys;
  for (const host::Vector& c : corners) keys.insert(Key(c));
  std::string out;
  for (const std::string& k : keys) out += k;
  return out;
}

struct Seen {
  std::multiset<std::string> polygons;           // PolygonKey
  std::multiset<std::string> polygonsOnLayers;   // PolygonKey @ layer
  std::multiset<std::string> polygonsMaterials;  // PolygonKey # material
  std::multiset<std::string> lights;             // place of each light
  std::multiset<std::string> cameras;            // place of each camera
  std::multiset<std::string> targets;            // place of each light's or camera's target
};

bool Hidden(const host::Object* o) {
  return o->GetEditorMode() == host::MODE::OFF && o->GetRenderMode() == host::MODE::OFF;
}

// The material a polygon object shows: its own texture tag's, else the nearest parent's; the walk
// goes from o up to (and with) top, then on from the instance that shows it, when there is one.
std::string MaterialOf(const host::Object* o, const host::Object* top, const host::Object* instance) {
  for (const host::Object* w = o; w != nullptr; w = w->GetUp()) {
    if (const auto* tag = dynamic_cast<const host::TextureTag*>(w->GetTag(host::Ttexture))) {
      const host::Material* m = tag->GetMaterial();
      return m != nullptr ? m->GetName().Utf8() : std::string("none");
    }
    if (w == top) break;
  }
  if (instance != nullptr) return MaterialOf(instance, nullptr, nullptr);
  return "-";
}

class Viewer {
 public:
  explicit Viewer(Seen& seen) : seen_(seen) {}

  void Walk(const host::Object* first) {
    for (const host::Object* o = first; o != nullptr; o = o->GetNext()) {
      if (Hidden(o)) continue;
      if (o->GetType() == host::Oinstance) {
        const auto* source = dynamic_cast<const host::Object*>(o->GetData().GetLink(host::INSTANCEOBJECT_LINK));
        if (source != nullptr) Show(source, source, o);
      } else {
        See(o, nullptr, nullptr);
      }
      Walk(o->GetDown());
    }
  }

 private:
  // o as an instance shows it: its places taken up to source (without source's own placement),
  // then from the instance up.
  void Show(const host::Object* o, const host::Object* source, const host::Object* instance) {
    See(o, source, instance);
    for (const host::Object* c = o->GetDown(); c != nullptr; c = c->GetNext()) Show(c, source, instance);
  }

  // A point of o in the frame of source itself (o's placement and those between o and source).
  static host::Vector InSource(const host::Object* o, const host::Object* source, host::Vector p) {
    for (; o != nullptr && o != source; o = o->GetUp()) p = Apply(o, p);
    return p;
  }

  void See(const host::Object* o, const host::Object* source, const host::Object* instance) {
    const auto world = [&](const host::Vector& p) {
      if (instance == nullptr) return Up(o, nullptr, p);
      return Up(instance, nullptr, InSource(o, source, p));
    };
    if (const host::PolygonObject* poly = host::ToPoly(o)) {
      const host::Vector* points = poly->GetPointR();
      const host::LayerObject* layer = (instance != nullptr ? instance : o)->GetLayerObject();
      const std::string layerName = layer != nullptr ? layer->GetName().Utf8() : std::string("-");
      const std::string material = MaterialOf(o, source, instance);
      for (Int32 j = 0; j < poly->GetPolygonCount(); ++j) {
        const host::CPolygon& p = poly->GetPolygonR()[j];
        const std::string key =
            PolygonKey({world(points[p.a]), world(points[p.b]), world(points[p.c]), world(points[p.d])});
        seen_.polygons.insert(key);
        seen_.polygonsOnLayers.insert(key + " @" + layerName);
        seen_.polygonsMaterials.insert(key + " #" + material);
      }
    } else if (o->GetType() == host::Olight) {
      seen_.lights.insert(Key(world({0, 0, 0})));
    } else if (o->GetType() == host::Ocamera) {
      seen_.cameras.insert(Key(world({0, 0, 0})));
    }
    if (o->GetType() == host::Olight || o->GetType() == host::Ocamera) {
      if (const host::Tag* tag = o->GetTag(host::Ttargetexpression)) {
        const auto* target = dynamic_cast<const host::Object*>(tag->GetData().GetLink(host::TARGETTAG_LINK));
        if (target == nullptr) {
          seen_.targets.insert("none");
        } else if (instance != nullptr) {
          seen_.targets.insert(Key(Up(instance, nullptr, InSource(target, source, {0, 0, 0}))));
        } else {
          seen_.targets.insert(Key(Up(target, nullptr, {0, 0, 0})));
        }
      }
    }
  }

  Seen& seen_;
};

int CountType(const host::Object* o, Int32 type) {
  int n = 0;
  for (; o != nullptr; o = o->GetNext()) n += (o->GetType() == type ? 1 : 0) + CountType(o->GetDown(), type);
  return n;
}

Seen WhatTheUserSees(const host::Document* doc) {
  Seen seen;
  Viewer(seen).Walk(doc->GetFirstObject());
  return seen;
}

// What the file places: every polygon (n-gons fanned into triangles), every light, every camera.
Seen WhatTheFilePlaces(const testscene::SceneDesc& s) {
  Seen seen;
  const auto v = [&](int32_t i) {
    const testscene::Vec3& p = s.points[static_cast<size_t>(i)];
    return host::Vector{p.x, p.y, p.z};
  };
  for (const testscene::Polygon& p : s.polygons) {
    const auto& layer = s.layers[static_cast<size_t>(s.elements[static_cast<size_t>(p.elementIndex)].layerIndex)];
    const std::string& material = s.shaders[static_cast<size_t>(p.shaderIndex)].name;
    const auto add = [&](std::vector<host::Vector> corners) {
      const std::string key = PolygonKey(corners);
      seen.polygons.insert(key);
      seen.polygonsOnLayers.insert(key + " @" + layer.name);
      seen.polygonsMaterials.insert(key + " #" + material);
    };
    const size_t n = p.points.size();
    if (n < 3) continue;
    if (n <= 4) {
      std::vector<host::Vector> corners;
      for (int32_t i : p.points) corners.push_back(v(i));
      add(corners);
    } else {
      for (size_t k = 1; k + 1 < n; ++k) add({v(p.points[0]), v(p.points[k]), v(p.points[k + 1])});
    }
  }
  for (const testscene::Light& l : s.lights) {
    seen.lights.insert(Key({l.position.x, l.position.y, l.position.z}));
    seen.targets.insert(Key({l.target.x, l.target.y, l.target.z}));
  }
  for (const testscene::Camera& c : s.cameras) {
    seen.cameras.insert(Key({c.position.x, c.position.y, c.position.z}));
    seen.targets.insert(Key({c.target.x, c.target.y, c.target.z}));
  }
  return seen;
}

// The difference of two multisets, as "n missing, m extra" with a few of each.
std::string Difference(const std::multiset<std::string>& expected, const std::multiset<std::string>& actual) {
  std::map<std::string, int> count;
  for (const std::string& k : expected) count[k] += 1;
  for (const std::string& k : actual) count[k] -= 1;
  int missing = 0, extra = 0;
  std::string missingText, extraText;
  for (const auto& [k, n] : count) {
    if (n > 0) {
      missing += n;
      if (missing <= 3) missingText += "\n  missing " + k;
    } else if (n < 0) {
      extra -= n;
      if (extra <= 3) extraText += "\n  extra " + k;
    }
  }
  if (missing == 0 && extra == 0) return "";
  return std::to_string(missing) + " missing, " + std::to_string(extra) + " extra" + missingText + extraText;
}

// ---------------------------------------------------------------- the cases

struct Grouping {
  const char* name;
  std::function<void(cSettings&)> set;
};

const std::vector<Grouping>& Groupings() {
  static const std::vector<Grouping> groupings = {
      {"material and layer (defaults)", [](cSettings&) {}},
      {"material only", [](cSettings& s) { s.groupByLayer = false; }},
      {"material, materials on the objects", [](cSettings& s) { s.materialPlacement = 1; }},
      {"material, story and class",
       [](cSettings& s) {
         s.groupByStory = true;
         s.groupByClass = true;
         s.groupByLayer = false;
       }},
      {"material, story, class, layer and element",
       [](cSettings& s) {
         s.groupByStory = true;
         s.groupByClass = true;
         s.groupByElement = true;
       }},
      {"material and element", [](cSettings& s) {
         s.groupByElement = true;
         s.groupByLayer = false;
       }},
      {"material, class and element", [](cSettings& s) {
         s.groupByClass = true;
         s.groupByElement = true;
         s.groupByLayer = false;
       }},
      {"material, story and layer", [](cSettings& s) { s.groupByStory = true; }},
      {"layer only", [](cSettings& s) { s.groupByMaterial = false; }},
      {"story and class",
       [](cSettings& s) {
         s.groupByMaterial = false;
         s.groupByStory = true;
         s.groupByClass = true;
         s.groupByLayer = false;
       }},
      {"story, class, layer and element",
       [](cSettings& s) {
         s.groupByMaterial = false;
         s.groupByStory = true;
         s.groupByClass = true;
         s.groupByElement = true;
       }},
      {"element only",
       [](cSettings& s) {
         s.groupByMaterial = false;
         s.groupByLayer = false;
         s.groupByElement = true;
       }},
      {"no grouping: one object per material",
       [](cSettings& s) {
         s.groupByMaterial = false;
         s.groupByLayer = false;
       }},
      {"materials not imported, material asked with story and class",
       [](cSettings& s) {
         s.importMaterials = false;
         s.groupByStory = true;
         s.groupByClass = true;
       }},
      {"materials not imported, no grouping: a single object",
       [](cSettings& s) {
         s.importMaterials = false;
         s.groupByMaterial = false;
         s.groupByLayer = false;
       }},
      {"materials not imported, element",
       [](cSettings& s) {
         s.importMaterials = false;
         s.groupByMaterial = false;
         s.groupByElement = true;
       }},
  };
  return groupings;
}

enum class Parts { None, Copies, Instances, Mixed };
const char* PartsName(Parts p) {
  switch (p) {
    case Parts::None: return "no library parts";
    case Parts::Copies: return "copies";
    case Parts::Instances: return "instances";
    case Parts::Mixed: return "instances, lamps as copies";
  }
  return "?";
}

class OptionCombos : public ImportFixture {
 protected:
  void TearDown() override {
    std::error_code ec;
    for (const std::string& folder : folders_) std::filesystem::remove_all(folder, ec);
    ImportFixture::TearDown();
  }

  // A fresh folder for the case's file and its textures.
  std::string Folder() {
    const std::string folder =
        ::testing::TempDir() + "kelvo_combos_" + std::to_string(::getpid()) + "_" + std::to_string(folders_.size());
    folders_.push_back(folder);
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    std::filesystem::create_directories(folder, ec);
    return folder;
  }

  // The user's answer to the instance dialog.
  static void AnswerInstanceDialog(Parts parts) {
    const auto tree = [](const std::string& action) {
      return std::pair<Int32, host::Value>{IDC_INSTANCE_TREE, host::Value(host::String(action))};
    };
    std::vector<std::pair<Int32, host::Value>> actions;
    if (parts == Parts::Copies) actions.push_back({IDC_INSTANCE_OBJECTS, host::Value(Int32{1})});
    if (parts == Parts::Instances || parts == Parts::Mixed) {
      actions.push_back({IDC_INSTANCE_INSTANCES, host::Value(Int32{1})});
    }
    if (parts == Parts::Mixed) actions.push_back(tree("click:cobj:Ceiling lamp"));
    host::test::QueueDialogAnswer({actions, host::DIALOG_OK});
  }

  // One import of the file into doc (update mode when root is given), as the user answers both
  // dialogs; the result code.
  Int32 Import(host::Document* doc, const std::string& path, const std::function<void(cSettings&)>& options,
               Parts parts, host::Object* root = nullptr) {
    cController controller;
    if (controller.settings == nullptr) return -1;
    cSettings& s = *controller.settings;
    // The optimise pass welds points closer than its tolerance and merges triangles: the places
    // compared here are those of the file.
    s.useCommand222 = false;
    s.useCommand227 = false;
    s.instances = parts != Parts::None;
    options(s);
    if (root != nullptr) {
      s.importMode = ImportMode::kUpdate;
      s.importRoot = root;
    }
    kelvo_test::AnswerOptionsDialog(s);
    if (parts != Parts::None) AnswerInstanceDialog(parts);
    const Int32 code = controller.Run(doc, true, host::FileName(host::String(path)));
    controller.Release();
    return code;
  }

  std::string Save(const testscene::SceneDesc& desc) {
    const std::string path = Folder() + "/building.KELVO";
    EXPECT_TRUE(testscene::SaveScene(path, desc));
    return path;
  }

  // Compares what the user sees with what the file places.
  static void ExpectTheBuilding(const Seen& file, const Seen& seen, bool layers, bool materials, bool lights,
                                bool cameras) {
    EXPECT_EQ(Difference(file.polygons, seen.polygons), "") << "polygons";
    if (layers) {
      EXPECT_EQ(Difference(file.polygonsOnLayers, seen.polygonsOnLayers), "") << "layers of the polygons";
    }
    if (materials) {
      EXPECT_EQ(Difference(file.polygonsMaterials, seen.polygonsMaterials), "") << "materials of the polygons";
    }
    if (lights) {
      EXPECT_EQ(Difference(file.lights, seen.lights), "") << "lights";
    }
    if (cameras) {
      EXPECT_EQ(Difference(file.cameras, seen.cameras), "") << "cameras";
    }
    if (lights && cameras) {
      EXPECT_EQ(Difference(file.targets, seen.targets), "") << "targets";
    }
  }

  static testscene::SceneDesc Building() {
    testscene::BuildingOptions o;
    o.storeys = 2;
    o.bays = 2;
    o.detail = 1;
    o.materials = 3;
    return testscene::SampleBuilding(o);
  }

 private:
  std::vector<std::string> folders_;
};

TEST_F(OptionCombos, EveryGroupingShowsEveryPolygonOnceWhereTheFilePlacesIt) {
  const testscene::SceneDesc desc = Building();
  const Seen file = WhatTheFilePlaces(desc);
  const std::string path = Save(desc);
  for (const Grouping& g : Groupings()) {
    for (Parts parts : {Parts::None, Parts::Copies, Parts::Instances, Parts::Mixed}) {
      for (bool moveToOrigin : {false, true}) {
        SCOPED_TRACE(std::string(g.name) + " / " + PartsName(parts) + (moveToOrigin ? " / moved to origin" : ""));
        host::test::Reset();
        SetUp();
        host::Document* doc = ShownDocument("Untitled 1");
        const auto options = [&](cSettings& s) {
          g.set(s);
          s.moveToOrigin = moveToOrigin;
        };
        ASSERT_EQ(Import(doc, path, options, parts), 0);
        cSettings probe;
        options(probe);
        const bool materials = probe.importMaterials && probe.assignMaterials;
        if (parts == Parts::Instances || parts == Parts::Mixed) {
          EXPECT_GT(CountType(doc->GetFirstObject(), host::Oinstance), 0) << "parts chosen as instances";
        }
        ExpectTheBuilding(file, WhatTheUserSees(doc), probe.groupByLayer, materials, true, true);
      }
    }
  }
}


TEST_F(OptionCombos, AnUpdateWithTheSameOptionsShowsTheBuildingOnceAgain) {
  const testscene::SceneDesc desc = Building();
  const Seen file = WhatTheFilePlaces(desc);
  const std::string path = Save(desc);
  for (const Grouping& g : Groupings()) {
    for (Parts parts : {Parts::None, Parts::Copies, Parts::Instances, Parts::Mixed}) {
      for (bool moveToOrigin : {false, true}) {
        SCOPED_TRACE(std::string(g.name) + " / " + PartsName(parts) + (moveToOrigin ? " / moved to origin" : ""));
        host::test::Reset();
        SetUp();
        host::Document* doc = ShownDocument("Untitled 1");
        const auto options = [&](cSettings& s) {
          g.set(s);
          s.moveToOrigin = moveToOrigin;
        };
        ASSERT_EQ(Import(doc, path, options, parts), 0);
        host::Object* root = doc->GetFirstObject();
        ASSERT_NE(root, nullptr);
        ASSERT_EQ(Import(doc, path, options, parts, root), 0);
        EXPECT_EQ(doc->GetFirstObject(), root);
        EXPECT_EQ(root->GetNext(), nullptr) << "one import root";
        cSettings probe;
        options(probe);
        const bool materials = probe.importMaterials && probe.assignMaterials;
        const Seen seen = WhatTheUserSees(doc);
        ExpectTheBuilding(file, seen, probe.groupByLayer, materials, true, true);
      }
    }
  }
}


// The file again, its bounding box grown on two sides (as a building that got a wing that the box
// already holds): its centre moves, the places of everything in it stay.
testscene::SceneDesc WithGrownBox(testscene::SceneDesc desc) {
  desc.boxMax.x += 6;
  desc.boxMin.z -= 4;
  return desc;
}

TEST_F(OptionCombos, AnUpdateKeepsTheBuildingWhereTheFilePlacesItWhereverItsCentreGoes) {
  const testscene::SceneDesc desc = Building();
  const Seen file = WhatTheFilePlaces(desc);
  const std::string path = Save(desc);
  const std::string grown = Save(WithGrownBox(desc));
  for (const bool grow : {false, true}) {
    for (const bool firstMoved : {false, true}) {
      for (const bool thenMoved : {false, true}) {
        for (Parts parts : {Parts::None, Parts::Copies, Parts::Instances}) {
          SCOPED_TRACE(std::string(grow ? "centre moved" : "same centre") + " / first " +
                       (firstMoved ? "moved to origin" : "in place") + " / then " +
                       (thenMoved ? "moved to origin" : "in place") + " / " + PartsName(parts));
          host::test::Reset();
          SetUp();
          host::Document* doc = ShownDocument("Untitled 1");
          ASSERT_EQ(Import(doc, path, [&](cSettings& s) { s.moveToOrigin = firstMoved; }, parts), 0);
          host::Object* root = doc->GetFirstObject();
          ASSERT_NE(root, nullptr);
          ASSERT_EQ(Import(doc, grow ? grown : path, [&](cSettings& s) { s.moveToOrigin = thenMoved; }, parts, root),
                    0);
          ExpectTheBuilding(file, WhatTheUserSees(doc), true, true, true, true);
        }
      }
    }
  }
}


// The first object below o (depth first) of the type whose name is the name, or whose parent is
// named parentName when that is given.
host::Object* FindBelow(host::Object* o, Int32 type, const std::string& name, const std::string& parentName = "") {
  for (; o != nullptr; o = o->GetNext()) {
    const bool parentMatches = parentName.empty() || (o->GetUp() != nullptr && o->GetUp()->GetName().Utf8() == parentName);
    if (o->GetType() == type && (name.empty() || o->GetName().Utf8() == name) && parentMatches) return o;
    if (host::Object* found = FindBelow(o->GetDown(), type, name, parentName)) return found;
  }
  return nullptr;
}

std::string Resource(Int32 id) { return host::GetResString(id).Utf8(); }

TEST_F(OptionCombos, WhatTheUserProtectedStaysOnceWhereItWasThroughAnUpdate) {
  struct Case {
    const char* name;
    Parts parts;
    // The object the user protects after the first import; nullptr fails the case.
    std::function<host::Object*(host::Object* root)> protect;
  };
  const std::vector<Case> cases = {
      {"the copies of a part", Parts::Copies,
       [](host::Object* root) { return FindBelow(root->GetDown(), host::Onull, "Chair", Resource(IDS_NAME_OBJECTS)); }},
      {"the instances of a part", Parts::Instances,
       [](host::Object* root) {
         return FindBelow(root->GetDown(), host::Onull, "Chair", Resource(IDS_NAME_INSTANCES));
       }},
      {"every part's instances", Parts::Instances,
       [](host::Object* root) { return FindBelow(root->GetDown(), host::Onull, Resource(IDS_NAME_INSTANCES)); }},
      {"every part's copies", Parts::Copies,
       [](host::Object* root) { return FindBelow(root->GetDown(), host::Onull, Resource(IDS_NAME_OBJECTS)); }},
      {"every part's source", Parts::Instances,
       [](host::Object* root) { return FindBelow(root->GetDown(), host::Onull, Resource(IDS_NAME_SOURCES)); }},
      {"the source of a part", Parts::Instances,
       [](host::Object* root) { return FindBelow(root->GetDown(), host::Onull, "Chair", Resource(IDS_NAME_SOURCES)); }},
      {"one copy", Parts::Copies,
       [](host::Object* root) { return FindBelow(root->GetDown(), host::Onull, "Chair :: 3", "Chair"); }},
      {"a polygon object", Parts::None,
       [](host::Object* root) { return FindBelow(root->GetDown(), host::Opolygon, ""); }},
      {"a material group", Parts::None,
       [](host::Object* root) { return FindBelow(root->GetDown(), host::Onull, "Concrete - Smooth"); }},
      {"the lights", Parts::None,
       [](host::Object* root) { return FindBelow(root->GetDown(), host::Onull, Resource(IDS_NAME_LIGHTS)); }},
      {"a light", Parts::None, [](host::Object* root) { return FindBelow(root->GetDown(), host::Olight, ""); }},
      {"the cameras", Parts::None,
       [](host::Object* root) { return FindBelow(root->GetDown(), host::Onull, Resource(IDS_NAME_CAMERAS)); }},
      {"a camera", Parts::None, [](host::Object* root) { return FindBelow(root->GetDown(), host::Ocamera, ""); }},
  };
  const testscene::SceneDesc desc = Building();
  const Seen file = WhatTheFilePlaces(desc);
  const std::string path = Save(desc);
  const std::string grown = Save(WithGrownBox(desc));
  for (const Case& c : cases) {
    for (const bool moveToOrigin : {false, true}) {
      for (const bool grow : {false, true}) {
        SCOPED_TRACE(std::string(c.name) + (moveToOrigin ? " / moved to origin" : " / in place") +
                     (grow ? " / centre moved" : " / same centre"));
        host::test::Reset();
        SetUp();
        host::Document* doc = ShownDocument("Untitled 1");
        const auto options = [&](cSettings& s) { s.moveToOrigin = moveToOrigin; };
        ASSERT_EQ(Import(doc, path, options, c.parts), 0);
        host::Object* root = doc->GetFirstObject();
        ASSERT_NE(root, nullptr);
        host::Object* kept = c.protect(root);
        ASSERT_NE(kept, nullptr);
        kept->MakeTag(ID_UPDATE_TAG);
        ASSERT_EQ(Import(doc, grow ? grown : path, options, c.parts, root), 0);
        ExpectTheBuilding(file, WhatTheUserSees(doc), true, true, true, true);
      }
    }
  }
}


TEST_F(OptionCombos, AKeptPartStaysWhereItWasWhenTheCentreOfTheFileMoves) {
  const testscene::SceneDesc desc = Building();
  const std::string path = Save(desc);
  const std::string grown = Save(WithGrownBox(desc));
  struct Case {
    const char* name;
    Parts parts;
    Int32 group;
  };
  for (const Case& c : {Case{"copies", Parts::Copies, IDS_NAME_OBJECTS}, Case{"instances", Parts::Instances, IDS_NAME_INSTANCES}}) {
    SCOPED_TRACE(c.name);
    host::test::Reset();
    SetUp();
    host::Document* doc = ShownDocument("Untitled 1");
    const auto options = [](cSettings& s) { s.moveToOrigin = true; };
    ASSERT_EQ(Import(doc, path, options, c.parts), 0);
    host::Object* root = doc->GetFirstObject();
    host::Object* chairs = FindBelow(root->GetDown(), host::Onull, "Chair", Resource(c.group));
    ASSERT_NE(chairs, nullptr);
    const std::multiset<std::string> before = WhatTheUserSees(doc).polygons;
    // One chair as the user sees it: the first point of the first polygon object it shows.
    const auto chair = [&] {
      host::Object* shown = FindBelow(chairs->GetDown(), c.parts == Parts::Copies ? host::Opolygon : host::Oinstance, "");
      if (shown == nullptr) return std::string("none");
      if (shown->GetType() == host::Opolygon) return Key(Up(shown, nullptr, host::ToPoly(shown)->GetPointR()[0]));
      return Key(Up(shown, nullptr, {0, 0, 0}));
    };
    const std::string chairBefore = chair();
    chairs->MakeTag(ID_UPDATE_TAG);
    ASSERT_EQ(Import(doc, grown, options, c.parts, root), 0);
    EXPECT_EQ(Difference(before, WhatTheUserSees(doc).polygons), "");
    EXPECT_EQ(chair(), chairBefore) << "the file's centre moved by (3 0 -2)";
  }
}


// The groupings an update goes from and to, with every choice of parts: one test per grouping
// the first import used (each a few hundred imports), so that they run side by side.
const size_t kUpdateGroupings[] = {0, 1, 2, 3, 6, 8, 10, 12, 13, 14};

class OptionCombosUpdated : public OptionCombos, public ::testing::WithParamInterface<size_t> {};

TEST_P(OptionCombosUpdated, AnUpdateWithOtherOptionsShowsTheBuildingOnceUnderTheNewOnes) {
  const size_t first = GetParam();
  const testscene::SceneDesc desc = Building();
  const Seen file = WhatTheFilePlaces(desc);
  const std::string path = Save(desc);
  const std::vector<Parts> allParts = {Parts::None, Parts::Copies, Parts::Instances, Parts::Mixed};
  for (size_t then : kUpdateGroupings) {
    for (Parts firstParts : allParts) {
      for (Parts thenParts : allParts) {
        if (firstParts != thenParts && first != then) continue;
        const Grouping& a = Groupings()[first];
        const Grouping& b = Groupings()[then];
        SCOPED_TRACE(std::string(a.name) + " / " + PartsName(firstParts) + "  then  " + b.name + " / " +
                     PartsName(thenParts));
        host::test::Reset();
        SetUp();
        host::Document* doc = ShownDocument("Untitled 1");
        ASSERT_EQ(Import(doc, path, a.set, firstParts), 0);
        host::Object* root = doc->GetFirstObject();
        ASSERT_NE(root, nullptr);
        ASSERT_EQ(Import(doc, path, b.set, thenParts, root), 0);
        cSettings probe;
        b.set(probe);
        const bool materials = probe.importMaterials && probe.assignMaterials;
        ExpectTheBuilding(file, WhatTheUserSees(doc), probe.groupByLayer, materials, true, true);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(FromEachGrouping, OptionCombosUpdated, ::testing::ValuesIn(kUpdateGroupings),
                         [](const ::testing::TestParamInfo<size_t>& param_info) {
                           std::string name = Groupings()[param_info.param].name;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

TEST_F(OptionCombos, TheLightsOptionDecidesOnEveryLightWhateverBuildsTheParts) {
  const testscene::SceneDesc desc = Building();
  const std::string path = Save(desc);
  for (Parts parts : {Parts::None, Parts::Copies, Parts::Instances, Parts::Mixed}) {
    for (const bool single : {false, true}) {
      SCOPED_TRACE(std::string(PartsName(parts)) + (single ? " / single objects" : ""));
      host::test::Reset();
      SetUp();
      host::Document* doc = ShownDocument("Untitled 1");
      ASSERT_EQ(Import(doc, path,
                       [&](cSettings& s) {
                         s.lights = false;
                         s.importMaterials = !single;
                       },
                       parts),
                0);
      EXPECT_EQ(WhatTheUserSees(doc).lights.size(), 0u) << "lights switched off";
    }
  }
}

// The user chooses the lamps as instances that later updates keep (a double click in the instance
// dialog): their source is built once, with its lamp's light, and every instance shows it.
TEST_F(OptionCombos, PartsChosenAsInstancesToKeepShowTheirLights) {
  const testscene::SceneDesc desc = Building();
  const Seen file = WhatTheFilePlaces(desc);
  const std::string path = Save(desc);
  for (const bool single : {false, true}) {
    SCOPED_TRACE(single ? "single objects" : "one object per material");
    host::test::Reset();
    SetUp();
    host::Document* doc = ShownDocument("Untitled 1");
    cController controller;
    cSettings& s = *controller.settings;
    s.useCommand222 = false;
    s.useCommand227 = false;
    s.importMaterials = !single;
    kelvo_test::AnswerOptionsDialog(s);
    host::test::QueueDialogAnswer(
        {{{IDC_INSTANCE_TREE, host::Value(host::String("double:Ceiling lamp"))}}, host::DIALOG_OK});
    ASSERT_EQ(controller.Run(doc, true, host::FileName(host::String(path))), 0);
    controller.Release();
    ASSERT_NE(FindBelow(doc->GetFirstObject(), host::Oinstance, ""), nullptr) << "the lamps are instances";
    EXPECT_EQ(Difference(file.lights, WhatTheUserSees(doc).lights), "");
    EXPECT_EQ(Difference(file.polygons, WhatTheUserSees(doc).polygons), "");
  }
}

// The user switches the materials from the objects to their material groups in an update.
TEST_F(OptionCombos, AnUpdateThatPutsTheMaterialsOnTheGroupsLeavesNoPolygonWithout) {
  const testscene::SceneDesc desc = Building();
  const Seen file = WhatTheFilePlaces(desc);
  const std::string path = Save(desc);
  host::Document* doc = ShownDocument("Untitled 1");
  ASSERT_EQ(Import(doc, path, [](cSettings& s) { s.materialPlacement = MaterialPlacement::kOnPolygonObjects; },
                   Parts::None),
            0);
  EXPECT_EQ(Difference(file.polygonsMaterials, WhatTheUserSees(doc).polygonsMaterials), "");
  ASSERT_EQ(Import(doc, path, [](cSettings& s) { s.groupByLayer = false; }, Parts::None, doc->GetFirstObject()), 0);
  EXPECT_EQ(Difference(file.polygonsMaterials, WhatTheUserSees(doc).polygonsMaterials), "");
}


TEST_F(OptionCombos, TheOtherSwitchesChangeNoPlaceAndLoseNothing) {
  const testscene::SceneDesc desc = Building();
  const Seen file = WhatTheFilePlaces(desc);
  const std::string path = Save(desc);
  const std::vector<Grouping> switches = {
      {"no phong", [](cSettings& s) { s.phongTag = false; }},
      {"no uvws", [](cSettings& s) { s.uvws = false; }},
      {"no undo", [](cSettings& s) { s.undo = false; }},
      {"no sort", [](cSettings& s) { s.sort = false; }},
      {"sort everything", [](cSettings& s) { s.sortOnlyNew = false; }},
      {"no command 217", [](cSettings& s) { s.useCommand217 = false; }},
      {"no colour textures", [](cSettings& s) { s.colourTextures = false; }},
      {"materials not assigned", [](cSettings& s) { s.assignMaterials = false; }},
      {"no cameras", [](cSettings& s) { s.cameras = false; }},
      {"separator without blanks", [](cSettings& s) { s.spaceAroundSeparator = false; }},
      {"empty separator", [](cSettings& s) { s.nameSeparator = ""; }},
  };
  for (const Grouping& sw : switches) {
    for (Parts parts : {Parts::None, Parts::Mixed}) {
      for (bool update : {false, true}) {
        SCOPED_TRACE(std::string(sw.name) + " / " + PartsName(parts) + (update ? " / updated" : ""));
        host::test::Reset();
        SetUp();
        host::Document* doc = ShownDocument("Untitled 1");
        ASSERT_EQ(Import(doc, path, sw.set, parts), 0);
        if (update) {
          ASSERT_EQ(Import(doc, path, sw.set, parts, doc->GetFirstObject()), 0);
        }
        cSettings probe;
        sw.set(probe);
        const Seen seen = WhatTheUserSees(doc);
        ExpectTheBuilding(file, seen, true, probe.assignMaterials, true, probe.cameras);
        if (!probe.cameras) {
          EXPECT_EQ(seen.cameras.size(), 0u);
        }
      }
    }
  }
}


// Elements that share their names (an exporter names them by their kind), and library parts whose
// members share them too.
TEST_F(OptionCombos, ElementsThatShareTheirNamesShowTheBuildingOnceThroughAnUpdate) {
  testscene::SceneDesc desc = Building();
  for (size_t e = 0; e < desc.elements.size(); ++e) desc.elements[e].name = e % 2 == 0 ? "Element" : "Other";
  const Seen file = WhatTheFilePlaces(desc);
  const std::string path = Save(desc);
  for (size_t g : {4u, 5u, 6u, 10u, 11u, 15u}) {
    for (Parts parts : {Parts::None, Parts::Mixed}) {
      const Grouping& grouping = Groupings()[g];
      SCOPED_TRACE(std::string(grouping.name) + " / " + PartsName(parts));
      host::test::Reset();
      SetUp();
      host::Document* doc = ShownDocument("Untitled 1");
      ASSERT_EQ(Import(doc, path, grouping.set, parts), 0);
      cSettings probe;
      grouping.set(probe);
      const bool materials = probe.importMaterials && probe.assignMaterials;
      ExpectTheBuilding(file, WhatTheUserSees(doc), probe.groupByLayer, materials, true, true);
      ASSERT_EQ(Import(doc, path, grouping.set, parts, doc->GetFirstObject()), 0);
      ExpectTheBuilding(file, WhatTheUserSees(doc), probe.groupByLayer, materials, true, true);
    }
  }
}


TEST_F(OptionCombos, OlderFilesShowTheBuildingOnceUnderEveryGrouping) {
  for (const int32_t version : {testscene::kV210, testscene::kV213, testscene::kV220}) {
    testscene::BuildingOptions o;
    o.version = version;
    o.materials = 3;
    const testscene::SceneDesc desc = testscene::SampleBuilding(o);
    const Seen file = WhatTheFilePlaces(desc);
    const std::string path = Save(desc);
    for (const Grouping& g : Groupings()) {
      for (Parts parts : {Parts::None, Parts::Mixed}) {
        for (bool update : {false, true}) {
          SCOPED_TRACE(testscene::VersionLabel(version) + " / " + g.name + " / " + PartsName(parts) +
                       (update ? " / updated" : ""));
          host::test::Reset();
          SetUp();
          host::Document* doc = ShownDocument("Untitled 1");
          ASSERT_EQ(Import(doc, path, g.set, parts), 0);
          if (update) {
            ASSERT_EQ(Import(doc, path, g.set, parts, doc->GetFirstObject()), 0);
          }
          cSettings probe;
          g.set(probe);
          const bool materials = probe.importMaterials && probe.assignMaterials;
          ExpectTheBuilding(file, WhatTheUserSees(doc), probe.groupByLayer, materials, true, true);
        }
      }
    }
  }
}


// The user imported with move to origin, then updates the same file with it switched off.
TEST_F(OptionCombos, AnUpdateThatNoLongerMovesToTheOriginShowsTheBuildingWhereTheFilePlacesIt) {
  const testscene::SceneDesc desc = Building();
  const Seen file = WhatTheFilePlaces(desc);
  const std::string path = Save(desc);
  host::Document* doc = ShownDocument("Untitled 1");
  ASSERT_EQ(Import(doc, path, [](cSettings& s) { s.moveToOrigin = true; }, Parts::None), 0);
  ExpectTheBuilding(file, WhatTheUserSees(doc), true, true, true, true);
  ASSERT_EQ(Import(doc, path, [](cSettings& s) { s.moveToOrigin = false; }, Parts::None, doc->GetFirstObject()), 0);
  ExpectTheBuilding(file, WhatTheUserSees(doc), true, true, true, true);
}

// The same, of a file whose centre moved since: the copies of the library parts must stay in the
// walls they were placed in.
// The mean of the corners of the polygons (as PolygonKey writes them).
host::Vector MeanCorner(const std::multiset<std::string>& polygons) {
  host::Vector sum{};
  double n = 0;
  for (const std::string& key : polygons) {
    for (size_t at = key.find('('); at != std::string::npos; at = key.find('(', at + 1)) {
      double x = 0, y = 0, z = 0;
      if (std::sscanf(key.c_str() + at, "(%lf %lf %lf)", &x, &y, &z) != 3) continue;
      sum = host::Vector{sum.x + x, sum.y + y, sum.z + z};
      n += 1;
    }
  }
  return n > 0 ? host::Vector{sum.x / n, sum.y / n, sum.z / n} : sum;
}

// The same, of a file whose centre moved since: wherever the update puts the building, the copies
// of its library parts stay in the walls they were placed in.
TEST_F(OptionCombos, AnUpdateThatNoLongerMovesToTheOriginKeepsTheCopiesWithTheWalls) {
  const testscene::SceneDesc desc = Building();
  const std::string path = Save(desc);
  host::Document* doc = ShownDocument("Untitled 1");
  ASSERT_EQ(Import(doc, path, [](cSettings& s) { s.moveToOrigin = true; }, Parts::Copies), 0);
  ASSERT_EQ(Import(doc, Save(WithGrownBox(desc)), [](cSettings& s) { s.moveToOrigin = false; }, Parts::Copies,
                   doc->GetFirstObject()),
            0);
  // How far the copies and how far the rest of the building stand from where the file places them.
  const auto filePlaces = [&](bool libraryParts) {
    testscene::SceneDesc d = desc;
    std::erase_if(d.polygons, [&](const testscene::Polygon& p) {
      return desc.elements[static_cast<size_t>(p.elementIndex)].isLibraryPart != libraryParts;
    });
    return WhatTheFilePlaces(d).polygons;
  };
  host::Object* copiesGroup = FindBelow(doc->GetFirstObject(), host::Onull, Resource(IDS_NAME_OBJECTS));
  ASSERT_NE(copiesGroup, nullptr);
  Seen copies;
  Viewer(copies).Walk(copiesGroup->GetDown());
  std::multiset<std::string> rest = WhatTheUserSees(doc).polygons;
  for (const std::string& k : copies.polygons) rest.erase(rest.find(k));
  const auto minus = [](const host::Vector& a, const host::Vector& b) {
    return host::Vector{a.x - b.x, a.y - b.y, a.z - b.z};
  };
  const host::Vector copiesOff = minus(MeanCorner(copies.polygons), MeanCorner(filePlaces(true)));
  const host::Vector restOff = minus(MeanCorner(rest), MeanCorner(filePlaces(false)));
  EXPECT_EQ(Key(copiesOff), Key(restOff)) << "the copies moved apart from the walls";
}

}  // namespace

namespace {

// The user protects the instances of every part (the UpdateTag on their group) and updates the
// same file: the instances stay, and so must what they show.
TEST_F(OptionCombos, ProtectedInstancesStillShowTheirPartsAfterAnUpdate) {
  const testscene::SceneDesc desc = Building();
  const Seen file = WhatTheFilePlaces(desc);
  const std::string path = Save(desc);
  host::Document* doc = ShownDocument("Untitled 1");
  ASSERT_EQ(Import(doc, path, [](cSettings&) {}, Parts::Instances), 0);
  host::Object* root = doc->GetFirstObject();
  host::Object* instances = FindBelow(root->GetDown(), host::Onull, Resource(IDS_NAME_INSTANCES));
  ASSERT_NE(instances, nullptr);
  instances->MakeTag(ID_UPDATE_TAG);
  ASSERT_EQ(Import(doc, path, [](cSettings&) {}, Parts::Instances, root), 0);
  ExpectTheBuilding(file, WhatTheUserSees(doc), true, true, true, true);
}

// The polygon objects below o that have no points, with the path of each.
void Hollow(const host::Object* o, const std::string& path, std::vector<std::string>& found) {
  for (; o != nullptr; o = o->GetNext()) {
    const std::string at = path + "/" + o->GetName().Utf8();
    const host::PolygonObject* poly = host::ToPoly(o);
    if (poly != nullptr && poly->GetPointCount() == 0) found.push_back(at);
    Hollow(o->GetDown(), at, found);
  }
}

// Parts built as single objects carry their lights, and the lights' targets, below their polygon
// objects. When an update builds a part the other way (copies as instances, or a source as copies),
// the earlier polygon objects have nothing left to show: the clear-out deletes their lights, and the
// clean-up after the update removes the emptied objects with the targets that were left below them.
TEST_F(OptionCombos, AnUpdateThatSwitchesPartsWithLightsLeavesNoHollowPolygonObjectBehind) {
  const std::string path = Save(Building());
  const auto options = [](cSettings& s) {
    s.importMaterials = false;  // every copy is a single polygon object
    s.cleanAfterUpdate = true;
  };
  for (const auto& [first, then] :
       {std::pair{Parts::Copies, Parts::Instances}, std::pair{Parts::Instances, Parts::Copies}}) {
    SCOPED_TRACE(std::string(PartsName(first)) + " -> " + PartsName(then));
    host::test::Reset();
    SetUp();
    host::Document* doc = ShownDocument("Untitled 1");
    ASSERT_EQ(Import(doc, path, options, first), 0);
    host::Object* root = doc->GetFirstObject();
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(Import(doc, path, options, then, root), 0);
    std::vector<std::string> hollow;
    Hollow(root->GetDown(), "", hollow);
    EXPECT_EQ(hollow, std::vector<std::string>{});
  }
}

}  // namespace
