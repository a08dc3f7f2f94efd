// Scenes that once made the import slow far out of proportion to their size (their benchmark is
// bench/adversarial_bench) still give the right result: the grouping of many shaders, layers and
// elements, corners at places that all had one key of the weld's former hash, one point very far
// away, a texture name of many thousand bytes, the class level of many stories among classes
// that mostly hold no polygon, and a light whose parameter groups share one hash.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "adversarial_scenes.h"
#include "build_fixture.h"
#include "host/host.h"
#include "host/testing.h"
#include "import_c4d_Controller.h"
#include "import_c4d_Hierarchy.h"
#include "import_fixture.h"

namespace {

using kelvo_test::BuildFixture;

TEST_F(BuildFixture, ManyShadersLayersAndElementsMakeOneObjectPerMaterialAndLayerPair) {
  constexpr int kGroups = 12, kElements = 60;
  ASSERT_EQ(Prepare(testscene::ManyGroupsScene(kGroups, kElements)), 0);
  ASSERT_EQ(hierarchy->CreateObjects(), 0);
  // Each new group goes in as the first child: the last shader's group stands first.
  std::vector<std::string> want;
  for (int g = kGroups - 1; g >= 0; --g) {
    want.push_back("N S" + std::to_string(g));
    want.push_back("  P L" + std::to_string(g) + " :: S" + std::to_string(g) + " +tex @L" + std::to_string(g));
  }
  EXPECT_EQ(Tree(root), want);
  for (host::PolygonObject* object : PolygonObjects(root)) {
    EXPECT_EQ(object->GetPolygonCount(), kElements / kGroups) << object->GetName().Utf8();
  }
}

TEST_F(BuildFixture, CornersWhosePlacesOnceSharedAHashKeyStayApart) {
  constexpr int kQuads = 50;
  ASSERT_EQ(Prepare(testscene::CollidingPointsScene(kQuads), [](cSettings& s) { s.groupByLayer = false; }), 0);
  ASSERT_EQ(hierarchy->CreateObjects(), 0);
  const std::vector<host::PolygonObject*> objects = PolygonObjects(root);
  ASSERT_EQ(objects.size(), 1u);
  // Every corner is at a place of its own: the weld of the build joins none of them.
  EXPECT_EQ(objects[0]->GetPointCount(), 4 * kQuads);
  EXPECT_EQ(objects[0]->GetPolygonCount(), kQuads);
}

TEST_F(BuildFixture, WithoutMaterialsEveryStoryGetsANullOfEachClassThatHoldsPolygonsAndNoOther) {
  // Stories, classes, and how many of the classes hold polygons (the first and the last among
  // them); the rest hold none and must make nothing.
  const struct {
    int stories, classes, filled;
  } cases[] = {{6, 8, 3}, {5, 5, 5}, {4, 9, 1}, {3, 1, 1}, {7, 12, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.stories) + " stories, " + std::to_string(c.classes) + " classes, " +
                 std::to_string(c.filled) + " filled");
    const testscene::SceneDesc desc = testscene::ManyStoriesEmptyClassesScene(c.stories, c.classes, c.filled);
    // The classes that hold polygons, from the scene itself.
    std::vector<bool> holds(desc.classes.size(), false);
    for (const testscene::Polygon& polygon : desc.polygons) {
      holds[static_cast<size_t>(desc.elements[static_cast<size_t>(polygon.elementIndex)].classIndex)] = true;
    }
    std::vector<std::string> want;
    for (size_t k = 0; k < holds.size(); ++k) {
      if (holds[k]) want.push_back(desc.classes[k].name);
    }
    std::sort(want.begin(), want.end());
    ASSERT_EQ(Prepare(desc,
                      [](cSettings& s) {
                        s.importMaterials = false;
                        s.groupByStory = true;
                        s.groupByClass = true;
                      }),
              0);
    ASSERT_EQ(hierarchy->CreateObjects(), 0);
    int storyNulls = 0;
    for (const host::Object* story = root->GetDown(); story != nullptr; story = story->GetNext()) {
      ++storyNulls;
      std::vector<std::string> got;
      for (const host::Object* cls = story->GetDown(); cls != nullptr; cls = cls->GetNext()) {
        if (cls->GetType() == host::Onull) got.push_back(cls->GetName().Utf8());
      }
      std::sort(got.begin(), got.end());
      EXPECT_EQ(got, want) << story->GetName().Utf8();
    }
    EXPECT_EQ(storyNulls, c.stories);
    host::Int32 polygons = 0;
    for (host::PolygonObject* object : PolygonObjects(root)) polygons += object->GetPolygonCount();
    EXPECT_EQ(polygons, static_cast<host::Int32>(desc.polygons.size()));
    // The next case builds under an empty root again.
    while (host::Object* child = root->GetDown()) host::Object::Free(child);
  }
}

class AdversarialImport : public kelvo_test::ImportFixture {
 protected:
  host::Int32 Import(const testscene::SceneDesc& desc) {
    const std::string path = SaveScene(desc, "adversarial");
    host::Document* doc = ShownDocument("Untitled 1");
    cController controller;
    const host::Int32 code = controller.Run(doc, true, host::FileName(host::String(path)));
    controller.Release();
    return code;
  }
  static void Points(const host::Object* o, std::vector<host::Vector>& out) {
    for (; o != nullptr; o = o->GetNext()) {
      if (const host::PolygonObject* poly = host::ToPoly(o)) {
        out.insert(out.end(), poly->GetPointR(), poly->GetPointR() + poly->GetPointCount());
      }
      Points(o->GetDown(), out);
    }
  }
};

TEST_F(AdversarialImport, OnePointVeryFarAwayKeepsItsPlaceAndTheOthersWeldAsBefore) {
  testscene::BuildingOptions options;
  const testscene::SceneDesc far = testscene::FarPointBuilding(options);
  ASSERT_EQ(Import(far), 0);
  std::vector<host::Vector> points;
  Points(host::GetActiveDocument()->GetFirstObject(), points);
  const auto farAway = std::count_if(points.begin(), points.end(), [](const host::Vector& p) { return p.x > 1e299; });
  EXPECT_EQ(farAway, 1) << "the far point is one point of its object, welded with nothing";
  // Its neighbours still weld: the building keeps far fewer points than corners.
  size_t corners = 0;
  for (const testscene::Polygon& polygon : far.polygons) corners += polygon.points.size();
  EXPECT_LT(points.size(), corners / 2);
}

TEST_F(AdversarialImport, ATextureNameOfManyThousandBytesGivesAShortFileName) {
  ASSERT_EQ(Import(testscene::LongTextureNameScene(200000)), 0);
  ASSERT_NE(host::GetActiveDocument()->GetFirstMaterial(), nullptr);
  host::Material* colourOf = host::GetActiveDocument()->GetFirstMaterial();
  const std::string file = colourOf->GetChannel(host::CHANNEL_COLOR)->GetData().GetString(host::CHANNEL_TEXTURE_NAME).Utf8();
  EXPECT_FALSE(file.empty());
  EXPECT_LE(file.size(), 255u);
}

// Every material's object is named after its layer, and every light after its part: names of
// many kilobytes, cut to their reading buffer, make names and console lines in proportion to
// the file, not to a name's length times the objects made from it.
TEST_F(AdversarialImport, LongNamesMakeNamesAndConsoleLinesInProportionToTheFile) {
  constexpr int kCount = 200;
  constexpr int kNameBytes = 64 * 1024;
  const testscene::SceneDesc scene = testscene::LongNamesScene(kCount, kNameBytes);
  const size_t fileBytes = testscene::WriteScene(scene).size();
  host::test::ClearConsole();
  ASSERT_EQ(Import(scene), 0);
  size_t nameBytes = 0;
  size_t objects = 0;
  const std::function<void(const host::Object*)> walk = [&](const host::Object* o) {
    for (; o != nullptr; o = o->GetNext()) {
      nameBytes += o->GetName().Utf8().size();
      ++objects;
      walk(o->GetDown());
    }
  };
  walk(host::GetActiveDocument()->GetFirstObject());
  size_t consoleBytes = 0;
  for (const std::string& line : host::test::ConsoleLines()) consoleBytes += line.size();
  // Each material's object and each light with its target null.
  EXPECT_GE(objects, static_cast<size_t>(3 * kCount));
  EXPECT_LE(nameBytes, 4 * fileBytes);
  EXPECT_LE(consoleBytes, 4 * fileBytes);
}

TEST_F(AdversarialImport, ALightWhoseGroupNamesShareOneHashReportsEachGroupOnce) {
  constexpr int kParams = 400;
  testscene::SceneDesc scene = testscene::CollidingLightGroupsScene(kParams);
  // Each group a second time, with another key: found again by its name, not filed anew.
  ASSERT_EQ(scene.lights.size(), 1u);
  std::vector<testscene::Param>& params = scene.lights[0].params.params;
  for (int p = 0; p < kParams; ++p) {
    std::string name = params[static_cast<size_t>(p)].name;
    name.back() = 'J';
    params.push_back(testscene::Param::Real(std::move(name), 2.0));
  }
  ASSERT_EQ(Import(scene), 0);
  const std::vector<std::string>& lines = host::test::ConsoleLines();
  const std::string prefix = "Error: Cannot find LightChannel: ";
  std::vector<std::string> reported;
  for (const std::string& line : lines) {
    if (line.rfind(prefix, 0) == 0) reported.push_back(line.substr(prefix.size()));
  }
  ASSERT_EQ(reported.size(), static_cast<size_t>(kParams));
  std::sort(reported.begin(), reported.end());
  EXPECT_EQ(std::adjacent_find(reported.begin(), reported.end()), reported.end()) << "a group reported twice";
}

}  // namespace
