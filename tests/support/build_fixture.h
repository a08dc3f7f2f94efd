// A test fixture for the scene builders on their own: a scene file from the tests' writer read by
// a fresh cLoader, the index tables, the shared scene service and the object-tree builder over a
// document with an import root, as the driver sets them up, without the driver's other stages.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/testing.h"
#include "host/testing_scene.h"
#include "import_c4d_Attrib.h"
#include "import_c4d_Hierarchy.h"
#include "import_c4d_Ids.h"
#include "import_c4d_Light.h"
#include "import_c4d_Memory.h"
#include "import_c4d_Polygon.h"
#include "loader_fixture.h"

namespace kelvo_test {

// A shown document with the import root "house" (carrying the settings tag), and the marker
// tags registered as plain tags: the builders only add, find and remove them.
class ImportRootTest : public SceneFileTest {
 protected:
  void SetUp() override {
    SceneFileTest::SetUp();
    for (host::Int32 id : {ID_KELVO_TAG, ID_NEWNULL_TAG, ID_SORT_TAG, ID_UPDATE_TAG}) {
      ASSERT_TRUE(host::test::RegisterPlainTag(id, "marker"));
    }
    doc = host::Document::Alloc();
    host::InsertDocument(doc);
    root = host::Object::Alloc(host::Onull);
    root->SetName("house");
    root->MakeTag(ID_KELVO_TAG);
    doc->InsertObject(root);
  }

  // The document belongs to the host once inserted: a reset frees it, so that a test run alone
  // leaves nothing behind for the leak check at the program's end.
  void TearDown() override {
    SceneFileTest::TearDown();
    host::test::Reset();
  }

  host::Document* doc = nullptr;
  host::Object* root = nullptr;
};

class BuildFixture : public ImportRootTest {
 protected:
  void TearDown() override {
    hierarchy.reset();
    memory.reset();
    lights.reset();
    attrib.reset();
    ImportRootTest::TearDown();
  }

  // Reads the scene and sets up the builders with the driver's run state; options then change
  // the settings before the index tables are built. Returns the reader's result.
  host::Int32 Prepare(const testscene::SceneDesc& desc, const std::function<void(cSettings&)>& options = {}) {
    const host::Int32 read = Load(desc);
    if (read != 0) return read;
    settings.document = doc;
    settings.importRoot = root;
    settings.nameJoiner = " :: ";
    settings.sort = false;
    settings.materialPlacement = MaterialPlacement::kOnPolygonObjects;
    if (options) options(settings);
    settings.instancePass = false;
    settings.splitByMaterial = settings.groupByMaterial;
    if (!settings.importMaterials) {
      settings.assignMaterials = false;
      settings.singleObject = true;
    }
    return Rebuild();
  }

  // New index tables and builders over the scene read (as a second import over the same file does).
  host::Int32 Rebuild() {
    hierarchy.reset();
    memory.reset();
    lights.reset();
    attrib.reset();
    attrib = std::make_unique<cAttrib>(loader.get(), &settings);
    memory = std::make_unique<cMemory>(*loader, settings, attrib.get());
    lights = std::make_unique<cLight>(loader.get(), attrib.get(), &settings);
    for (host::Int32 code : {memory->BuildElementPolygons(), memory->BuildShaderPolygons(),
                             memory->BuildStoryShaderCounts(), memory->BuildClassShaderCounts()}) {
      if (code != 0) return code;
    }
    hierarchy = std::make_unique<cHierarchy>(loader.get(), &settings, attrib.get(), memory.get(), &stats, lights.get());
    return 0;
  }

  // The tree under an object, one line per object: two blanks per level, "N " for a null or
  // "P " for a polygon object, the name, " +tex" with a texture tag, " @layer" with a layer.
  static std::vector<std::string> Tree(const host::Object* top) {
    std::vector<std::string> lines;
    Dump(top->GetDown(), 0, lines);
    return lines;
  }

  static std::vector<host::PolygonObject*> PolygonObjects(host::Object* top) {
    std::vector<host::PolygonObject*> found;
    Collect(top->GetDown(), found);
    return found;
  }

  cPolygonStats stats;
  std::unique_ptr<cAttrib> attrib;
  std::unique_ptr<cMemory> memory;
  std::unique_ptr<cLight> lights;
  std::unique_ptr<cHierarchy> hierarchy;

 private:
  static void Dump(const host::Object* o, int depth, std::vector<std::string>& lines) {
    for (; o != nullptr; o = o->GetNext()) {
      std::string line(static_cast<size_t>(depth) * 2, ' ');
      line += o->GetType() == host::Onull ? "N " : (o->GetType() == host::Opolygon ? "P " : "? ");
      line += o->GetName().Utf8();
      if (o->GetTag(host::Ttexture) != nullptr) line += " +tex";
      if (const host::LayerObject* layer = o->GetLayerObject()) line += " @" + layer->GetName().Utf8();
      lines.push_back(line);
      Dump(o->GetDown(), depth + 1, lines);
    }
  }
  static void Collect(host::Object* o, std::vector<host::PolygonObject*>& found) {
    for (; o != nullptr; o = o->GetNext()) {
      if (host::PolygonObject* poly = host::ToPoly(o)) found.push_back(poly);
      Collect(o->GetDown(), found);
    }
  }
};

// A scene of two shaders, two stories, two classes, two layers and three plain elements:
// "Wall A" (Structure, Walls, Ground) with a quad of Brick and a triangle of Glass, "Slab B"
// (Interior, Slabs, Ground) with a quad of Brick, "Wall C" (Structure, Walls, First) with a quad
// of Glass. No shader has a texture.
inline testscene::SceneDesc GroupingScene() {
  testscene::SceneDesc s = testscene::EmptyScene();
  s.materialMode = MaterialMode::kPlain;
  s.shaders = {{"Brick", 1, 0, {0.75, 0.25, 0.125}}, {"Glass", 2, 0, {0.5, 0.5, 1.0}}};
  s.internals = {{}, {}};
  s.classes = {{4, "Walls"}, {5, "Slabs"}};
  s.stories = {{0, "Ground", 0.0, 3.0}, {1, "First", 3.0, 3.0}};
  s.layers = {{"Structure"}, {"Interior"}};
  testscene::Element wallA;
  wallA.name = "Wall A";
  testscene::Element slabB;
  slabB.layerIndex = 1;
  slabB.classIndex = 1;
  slabB.name = "Slab B";
  testscene::Element wallC;
  wallC.storyIndex = 1;
  wallC.name = "Wall C";
  s.elements = {wallA, slabB, wallC};
  s.points = {{0, 0, 0}, {4, 0, 0}, {4, 0, 3}, {0, 0, 3}, {8, 0, 0}, {0, 3, 0}, {4, 3, 0}, {4, 3, 3}, {0, 3, 3}};
  s.polygons = {{0, 0, {0, 1, 2, 3}}, {1, 0, {1, 4, 2}}, {0, 1, {5, 6, 7, 8}}, {1, 2, {0, 1, 6, 5}}};
  s.uvws = {{{0, 0}, {1, 0}, {1, 1}, {0, 1}},
            {{0, 0}, {0.5, 0}, {0.5, 0.5}},
            {{0, 0}, {2, 0}, {2, 2}, {0, 2}},
            {{0.25, 0}, {1, 0.25}, {1, 1}, {0, 1}}};
  return s;
}

}  // namespace kelvo_test
