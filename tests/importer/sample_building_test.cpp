// The sample-building generator feeds the example file, the benchmark and the fuzzing seeds; a
// building that points outside its own arrays or pairs polygons with the wrong uvws would
// make every one of them measure or show something else than a sound file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "host/bitmap.h"
#include "host/testing.h"
#include "sample_building.h"
#include "scene_writer.h"

using namespace testscene;

namespace {

class SampleBuildingTest : public ::testing::Test {
 protected:
  void SetUp() override { host::test::Reset(); }
};

struct BuildingCase {
  const char* name;
  BuildingOptions options;
};

BuildingOptions Options(int storeys, int bays, int detail, int32_t version, bool doubleReals = true) {
  BuildingOptions o;
  o.storeys = storeys;
  o.bays = bays;
  o.detail = detail;
  o.version = version;
  o.doubleReals = doubleReals;
  return o;
}

}  // namespace

// Every index of the building stays inside the array it points into, every polygon has its uvw
// record with the same corner count, and the parts the description promises are there.
TEST_F(SampleBuildingTest, BuildingsAreConsistentForEveryVersionAndSize) {
  const BuildingCase cases[] = {
      {"default", BuildingOptions{}},
      {"one bay, 2.10", Options(1, 1, 1, kV210)},
      {"detailed, 2.13, float32", Options(2, 2, 3, kV213, false)},
      {"wide, 2.20", Options(1, 4, 1, kV220)},
  };
  for (const BuildingCase& k : cases) {
    SCOPED_TRACE(k.name);
    const SceneDesc s = SampleBuilding(k.options);
    const bool modern = IsModern(k.options.version);
    const auto points = static_cast<int32_t>(s.points.size());

    ASSERT_EQ(s.uvws.size(), s.polygons.size());
    size_t ngons = 0;
    for (size_t i = 0; i < s.polygons.size(); ++i) {
      const Polygon& p = s.polygons[i];
      ASSERT_GE(p.points.size(), 3u);
      ASSERT_EQ(s.uvws[i].size(), p.points.size()) << "polygon " << i;
      ASSERT_TRUE(p.shaderIndex >= 0 && p.shaderIndex < static_cast<int32_t>(s.shaders.size()));
      ASSERT_TRUE(p.elementIndex >= 0 && p.elementIndex < static_cast<int32_t>(s.elements.size()));
      for (int32_t index : p.points) ASSERT_TRUE(index >= 0 && index < points) << "polygon " << i;
      if (p.points.size() > 4) ++ngons;
    }
    EXPECT_GT(ngons, 0u);
    EXPECT_EQ(SamplePolygonCount(k.options), static_cast<int64_t>(s.polygons.size()));

    std::map<std::string, int> copies;
    for (const Element& e : s.elements) {
      EXPECT_TRUE(e.layerIndex >= 0 && e.layerIndex < static_cast<int32_t>(s.layers.size()));
      EXPECT_TRUE(e.classIndex >= 0 && e.classIndex < static_cast<int32_t>(s.classes.size()));
      EXPECT_TRUE(e.storyIndex >= 0 && e.storyIndex < static_cast<int32_t>(s.stories.size()));
      if (e.isLibraryPart) {
        EXPECT_FALSE(e.partName.empty());
        EXPECT_GT(e.baseSizeX * e.baseSizeY * e.baseSizeZ, 0);
        ++copies[e.partName];
      }
    }
    // Per bay a table, four chairs and a lamp; per perimeter bay a window, two sides of each kind.
    const int bays = k.options.storeys * k.options.bays * k.options.bays;
    const int perimeter = k.options.storeys * k.options.bays * 2;
    EXPECT_EQ(copies["Table round 120"], bays);
    EXPECT_EQ(copies["Chair"], 4 * bays);
    EXPECT_EQ(copies["Ceiling lamp"], bays);
    EXPECT_EQ(copies["Window 120x150"], perimeter);
    EXPECT_EQ(copies["Window 90x150"], perimeter);

    ASSERT_EQ(s.internals.size(), s.shaders.size());
    // Materials from the internal records, so that an import uses the embedded textures.
    EXPECT_EQ(s.materialMode, 2);
    EXPECT_EQ(s.shaderC4Ds.size(), modern ? s.shaders.size() : 0u);
    // A shader names its texture by the path the texture was embedded from.
    std::set<std::string> textures;
    for (const Texture& t : s.textures) textures.insert(t.path);
    for (const ShaderInternal& in : s.internals) {
      if (in.hasTexture) {
        EXPECT_EQ(textures.count(in.textureName), 1u) << in.textureName;
      }
    }

    int lampLights = 0;
    int typedLights = 0;
    for (const Light& l : s.lights) {
      if (modern) {
        EXPECT_TRUE(l.elementIndex >= -1 && l.elementIndex < static_cast<int32_t>(s.elements.size()));
        typedLights += l.params.params.empty() ? 0 : 1;
        if (l.elementIndex >= 0) {
          EXPECT_EQ(s.elements[static_cast<size_t>(l.elementIndex)].partName, "Ceiling lamp");
          ++lampLights;
        }
      } else {
        for (int32_t index : {l.positionPoint, l.colourPoint, l.targetPoint}) EXPECT_TRUE(index >= 0 && index < points);
      }
    }
    if (modern) {
      EXPECT_EQ(lampLights, k.options.storeys * k.options.bays * k.options.bays);
      // Lights with typed parameters and, where there are four lamps or more, some without.
      EXPECT_GT(typedLights, 0);
      if (lampLights >= 4) {
        EXPECT_LT(typedLights, static_cast<int>(s.lights.size()));
      }
    }
    for (const Camera& c : s.cameras) {
      if (modern) {
        EXPECT_TRUE(c.cameraSet >= 0 && c.cameraSet < static_cast<int32_t>(s.cameraSets.size()));
      } else {
        EXPECT_TRUE(c.positionPoint >= 0 && c.positionPoint < points);
        EXPECT_TRUE(c.targetPoint >= 0 && c.targetPoint < points);
      }
    }
  }
}

// A placed part's geometry is its local geometry under the placement: two chairs of one table
// are the same chair turned and moved, so their point clouds have the same extent.
TEST_F(SampleBuildingTest, CopiesOfOnePartHaveTheSameShape) {
  const SceneDesc s = SampleBuilding(Options(1, 1, 1, kV250));
  std::vector<int32_t> chairs;
  for (size_t i = 0; i < s.elements.size(); ++i) {
    if (s.elements[i].partName == "Chair") chairs.push_back(static_cast<int32_t>(i));
  }
  ASSERT_EQ(chairs.size(), 4u);
  auto height = [&](int32_t element) {
    double lo = 1e9, hi = -1e9;
    for (const Polygon& p : s.polygons) {
      if (p.elementIndex != element) continue;
      for (int32_t index : p.points) {
        lo = std::min(lo, s.points[static_cast<size_t>(index)].y);
        hi = std::max(hi, s.points[static_cast<size_t>(index)].y);
      }
    }
    return std::pair{lo, hi};
  };
  const auto first = height(chairs[0]);
  EXPECT_NEAR(first.second - first.first, 0.9, 1e-9);
  EXPECT_NEAR(first.first, s.elements[static_cast<size_t>(chairs[0])].position.y, 1e-9);
  for (int32_t chair : chairs) {
    EXPECT_NEAR(height(chair).first, first.first, 1e-9);
    EXPECT_NEAR(height(chair).second, first.second, 1e-9);
  }
}

// The embedded textures are real TIFF images that the host can load.
TEST_F(SampleBuildingTest, TexturesAreTiffsTheHostLoads) {
  const auto folder = std::filesystem::temp_directory_path() / ("sample_textures_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const SceneDesc s = SampleBuilding();
  int tiffs = 0;
  for (const Texture& t : s.textures) {
    if (t.name.size() < 4 || t.name.substr(t.name.size() - 4) != ".tif") continue;
    ++tiffs;
    const std::string path = (folder / t.name).string();
    ASSERT_TRUE(SaveBytes(path, t.image));
    host::Bitmap* bitmap = host::Bitmap::Alloc();
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->Init(host::FileName(path.c_str())), host::IMAGERESULT::OK) << t.name;
    EXPECT_EQ(bitmap->GetWidth(), 8);
    EXPECT_EQ(bitmap->GetHeight(), 8);
    host::Bitmap::Free(bitmap);
  }
  std::filesystem::remove_all(folder);
  EXPECT_GE(tiffs, 4);
}

// The bay count chosen for a polygon target is the smallest that reaches it.
TEST_F(SampleBuildingTest, OptionsForPolygonsPicksTheSmallestBuildingThatReachesTheTarget) {
  for (int64_t target : {int64_t{1}, int64_t{5000}, int64_t{40000}}) {
    const BuildingOptions o = OptionsForPolygons(target);
    EXPECT_GE(SamplePolygonCount(o), target);
    if (o.bays > 1) {
      BuildingOptions smaller = o;
      --smaller.bays;
      EXPECT_LT(SamplePolygonCount(smaller), target);
    }
  }
}
