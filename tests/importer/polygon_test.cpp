// Polygon objects from the work list: points in their per-corner form before the builder's own
// weld, the object that weld makes at places shared or not finite, polygons and fan-split n-gons, UVW from the Uvw records (rotated by the shader's texture),
// the console lines of each object, the modelling commands it runs and what each failure leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "build_fixture.h"
#include "host/host.h"
#include "host/testing.h"
#include "host/testing_scene.h"
#include "import_c4d_Loader.h"
#include "import_c4d_Polygon.h"
#include "import_c4d_Settings.h"
#include "kelvo_symbols.h"

namespace {

using kelvo_test::BuildFixture;
using Lines = std::vector<std::string>;

// A polygon's UVW entry as the reader's record gives it, before any texture turn: the fourth
// corner only for a quad.
host::UVWStruct AsRead(const AcUvw& uvw, host::Int32 cornerCount) {
  host::UVWStruct read{uvw.Corner(0), uvw.Corner(1), uvw.Corner(2), host::Vector{}};
  if (cornerCount != 3) read.d = uvw.Corner(3);
  return read;
}

// One element of one shader: a quad, a triangle sharing an edge with it and a pentagon that the
// reader splits into a fan of three triangles.
testscene::SceneDesc PolygonScene() {
  testscene::SceneDesc s = testscene::EmptyScene();
  s.materialMode = MaterialMode::kPlain;
  s.shaders = {{"Brick", 1, 0, {0.75, 0.25, 0.125}}, {"Glass", 2, 0, {0.5, 0.5, 1.0}}};
  s.internals = {{}, {}};
  s.classes = {{4, "Walls"}};
  s.stories = {{0, "Ground", 0.0, 3.0}};
  s.layers = {{"Structure"}};
  testscene::Element wall;
  wall.name = "Wall";
  s.elements = {wall};
  s.points = {{0, 0, 0}, {4, 0, 0}, {4, 0, 3}, {0, 0, 3}, {8, 0, 1}, {1, 5, 2}, {6, 5, 2}};
  s.polygons = {{0, 0, {0, 1, 2, 3}}, {0, 0, {1, 4, 2}}, {1, 0, {0, 3, 5, 6, 4}}};
  s.uvws = {{{0, 0}, {1, 0}, {1, 1}, {0, 1}},
            {{0.5, 0}, {1, 0.5}, {0.75, 1}},
            {{0, 0}, {0, 1}, {0.5, 2}, {1, 1}, {1, 0}}};
  return s;
}

host::Vector At(const host::PolygonObject* poly, host::Int32 i) { return poly->GetPointR()[i]; }

class PolygonBuild : public BuildFixture {
 protected:
  // One object of every polygon of desc (no grouping, materials not imported), built in the
  // material mode given (-1: the one the preparation chose).
  host::PolygonObject* BuildSingle(const std::function<void(cSettings&)>& more = {},
                                   const testscene::SceneDesc& desc = PolygonScene(), host::Int32 materialMode = -1) {
    EXPECT_EQ(Prepare(desc,
                      [&](cSettings& s) {
                        s.groupByMaterial = false;
                        s.groupByLayer = false;
                        s.importMaterials = false;
                        if (more) more(s);
                      }),
              0);
    if (materialMode >= 0) attrib->materialMode = materialMode;
    EXPECT_EQ(hierarchy->CreateObjects(), 0);
    const auto objects = PolygonObjects(root);
    return objects.size() == 1 ? objects[0] : nullptr;
  }
};

TEST_F(PolygonBuild, EveryCornerGetsItsOwnPointThenTheFixedWeldJoinsThem) {
  host::PolygonObject* poly = BuildSingle();
  ASSERT_NE(poly, nullptr);
  // 4 + 3 corners and three fan triangles of the pentagon: 16 points before the weld.
  EXPECT_TRUE(ConsoleHas({"Polygon datas:  16 | 5"}));
  EXPECT_EQ(stats.totalPoints, 16);
  EXPECT_EQ(stats.totalPolygons, 5);
  EXPECT_EQ(poly->GetPointCount(), 7) << "corners at the same place are welded by the fixed command 227";
  ASSERT_EQ(poly->GetPolygonCount(), 5);
  ASSERT_EQ(loader->polygonStored, 5);
  for (host::Int32 j = 0; j < 5; ++j) {
    const AcPolygon& source = loader->polygons[j];
    const host::CPolygon& p = poly->GetPolygonR()[j];
    EXPECT_EQ(At(poly, p.a), loader->points[source.pointIndex[0]]) << "polygon " << j;
    EXPECT_EQ(At(poly, p.b), loader->points[source.pointIndex[1]]) << "polygon " << j;
    EXPECT_EQ(At(poly, p.c), loader->points[source.pointIndex[2]]) << "polygon " << j;
    if (source.cornerCount == 3) {
      EXPECT_EQ(p.d, p.c) << "a triangle repeats its third corner";
    } else {
      EXPECT_EQ(At(poly, p.d), loader->points[source.pointIndex[3]]) << "polygon " << j;
    }
  }
  // The fan of the pentagon (0, 3, 5, 6, 4): (0, 3, 5), (0, 5, 6), (0, 6, 4).
  EXPECT_EQ(At(poly, poly->GetPolygonR()[4].c), loader->points[4]);
}

// The object that a point per corner gives once welded at 0, worked out from the reader's records:
// taken corner by corner in the order of the polygons, a corner joins the first point made at its
// place, or makes one; a place with a coordinate that is not finite is never joined, not even by
// another corner of the same scene point.
struct WeldedObject {
  std::vector<host::Vector> points;
  std::vector<std::array<host::Int32, 4>> polygons;  // a triangle repeats its third corner
};
WeldedObject WeldPointPerCorner(const cLoader& loader) {
  WeldedObject object;
  const auto finite = [](const host::Vector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); };
  for (host::Int32 j = 0; j < loader.polygonStored; ++j) {
    const AcPolygon& source = loader.polygons[j];
    std::array<host::Int32, 4> corners{};
    for (host::Int32 k = 0; k < source.cornerCount; ++k) {
      const host::Vector& at = loader.points[source.pointIndex[k]];
      host::Int32 made = -1;
      for (size_t i = 0; finite(at) && i < object.points.size() && made < 0; ++i) {
        if (object.points[i].x == at.x && object.points[i].y == at.y && object.points[i].z == at.z) {
          made = static_cast<host::Int32>(i);
        }
      }
      if (made < 0) {
        made = static_cast<host::Int32>(object.points.size());
        object.points.push_back(at);
      }
      corners[static_cast<size_t>(k)] = made;
    }
    if (source.cornerCount == 3) corners[3] = corners[2];
    object.polygons.push_back(corners);
  }
  return object;
}

bool SameBits(const host::Vector& a, const host::Vector& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

struct SharedPointsCase {
  const char* label;
  std::function<void(testscene::SceneDesc&)> change;
  host::Int32 points;  // the object's points once built
};
void PrintTo(const SharedPointsCase& c, std::ostream* os) { *os << c.label; }

class SharedPoints : public PolygonBuild, public ::testing::WithParamInterface<SharedPointsCase> {};

// The object is point for point and corner for corner the one worked out from the records, in the
// order of the corners, whether the places it shares come from one scene point or several.
TEST_P(SharedPoints, BuildTheObjectThatAPointPerCornerWelds) {
  const SharedPointsCase& c = GetParam();
  testscene::SceneDesc desc = PolygonScene();
  c.change(desc);
  host::PolygonObject* poly = BuildSingle({}, desc);
  ASSERT_NE(poly, nullptr);
  EXPECT_TRUE(ConsoleHas({"Polygon datas:  16 | 5"}));
  const WeldedObject expected = WeldPointPerCorner(*loader);
  EXPECT_EQ(static_cast<host::Int32>(expected.points.size()), c.points);
  ASSERT_EQ(poly->GetPointCount(), static_cast<host::Int32>(expected.points.size()));
  for (host::Int32 i = 0; i < poly->GetPointCount(); ++i) {
    EXPECT_TRUE(SameBits(At(poly, i), expected.points[static_cast<size_t>(i)])) << "point " << i;
  }
  ASSERT_EQ(poly->GetPolygonCount(), static_cast<host::Int32>(expected.polygons.size()));
  for (host::Int32 j = 0; j < poly->GetPolygonCount(); ++j) {
    const host::CPolygon& p = poly->GetPolygonR()[j];
    EXPECT_EQ((std::array<host::Int32, 4>{p.a, p.b, p.c, p.d}), expected.polygons[static_cast<size_t>(j)])
        << "polygon " << j;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, SharedPoints,
    ::testing::Values(
        SharedPointsCase{"corners_of_one_scene_point", [](testscene::SceneDesc&) {}, 7},
        // The triangle's corners are copies of the quad's, at the same places under other indices.
        SharedPointsCase{"two_scene_points_at_one_place",
                         [](testscene::SceneDesc& d) {
                           d.points.push_back(d.points[1]);
                           d.points.push_back(d.points[2]);
                           d.polygons[1].points = {7, 4, 8};
                         },
                         7},
        SharedPointsCase{"minus_zero_and_zero_at_one_place",
                         [](testscene::SceneDesc& d) {
                           d.points.push_back({-0.0, 0.0, -0.0});
                           d.polygons[2].points[0] = 7;
                         },
                         7},
        // Point 0 starts the quad and each of the pentagon's three fan triangles: four points.
        SharedPointsCase{"a_scene_point_at_infinity",
                         [](testscene::SceneDesc& d) { d.points[0].x = std::numeric_limits<double>::infinity(); },
                         10},
        SharedPointsCase{"a_scene_point_that_is_not_a_number",
                         [](testscene::SceneDesc& d) { d.points[3].y = std::numeric_limits<double>::quiet_NaN(); },
                         8}),
    [](const auto& p) { return std::string(p.param.label); });

TEST_F(PolygonBuild, UvwEntriesComeFromTheUvwRecords) {
  host::PolygonObject* poly = BuildSingle();
  ASSERT_NE(poly, nullptr);
  const auto* tag = static_cast<const host::UVWTag*>(poly->GetTag(host::Tuvw));
  ASSERT_NE(tag, nullptr);
  ASSERT_EQ(tag->GetDataCount(), 5);
  for (host::Int32 j = 0; j < 5; ++j) {
    const AcUvw& source = loader->uvws[j];
    const host::UVWStruct uvw = tag->Get(j);
    EXPECT_EQ(uvw.a, source.Corner(0)) << "polygon " << j;
    EXPECT_EQ(uvw.b, source.Corner(1)) << "polygon " << j;
    EXPECT_EQ(uvw.c, source.Corner(2)) << "polygon " << j;
    EXPECT_EQ(uvw.d, source.cornerCount == 4 ? source.Corner(3) : host::Vector{}) << "polygon " << j;
    for (const host::Vector& corner : {uvw.a, uvw.b, uvw.c, uvw.d}) EXPECT_EQ(corner.z, 0.0);
  }
  EXPECT_EQ(tag->Get(0).c, (host::Vector{1, -1, 0})) << "v is turned by the reader";
}

TEST_F(PolygonBuild, UvwOffLeavesNoUvwTag) {
  host::PolygonObject* poly = BuildSingle([](cSettings& s) { s.uvws = false; });
  ASSERT_NE(poly, nullptr);
  EXPECT_EQ(poly->GetTag(host::Tuvw), nullptr);
}

TEST_F(PolygonBuild, TagsAndCommandsOfANewObject) {
  host::test::ClearModelingCommands();
  host::PolygonObject* poly = BuildSingle();
  ASSERT_NE(poly, nullptr);
  std::vector<host::Int32> tags;
  for (host::Int32 i = 0; i < poly->GetTagCount(); ++i) tags.push_back(poly->GetTagAt(i)->GetType());
  EXPECT_EQ(tags, (std::vector<host::Int32>{ID_NEWNULL_TAG, host::Tuvw, host::Tphong}));
  const host::Container& phong = poly->GetTag(host::Tphong)->GetData();
  EXPECT_TRUE(phong.GetBool(host::PHONGTAG_ANGLE_LIMIT, false));
  EXPECT_DOUBLE_EQ(phong.GetFloat(host::PHONGTAG_ANGLE, 0.0), settings.phongAngle);

  const auto& log = host::test::ModelingCommands();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].command, 217);
  EXPECT_FALSE(log[0].hasSettings);
  EXPECT_EQ(log[1].command, host::COMMAND_OPTIMIZE);
  EXPECT_TRUE(log[1].settings.GetBool(host::OPTIMIZE_WELD_POINTS, false));
  EXPECT_TRUE(log[1].settings.GetBool(host::OPTIMIZE_REMOVE_UNUSED, false));
  EXPECT_FALSE(log[1].settings.GetBool(host::OPTIMIZE_REMOVE_DEGENERATE, true));
  EXPECT_EQ(log[1].settings.GetFloat(host::OPTIMIZE_TOLERANCE, -1.0), 0.0);
  EXPECT_EQ(log[2].command, 255);
  for (const auto& record : log) {
    EXPECT_EQ(record.doc, doc);
    ASSERT_EQ(record.objects.size(), 1u);
    EXPECT_EQ(record.objects[0].Get(), poly);
  }
}

TEST_F(PolygonBuild, ConsoleLinesOfEachObject) {
  ASSERT_EQ(Prepare(PolygonScene(), [](cSettings& s) { s.groupByLayer = false; }), 0);
  host::test::ClearConsole();
  ASSERT_EQ(hierarchy->CreateObjects(), 0);
  const Lines expected = {"-------------------------------------------------------", "Material name:  Brick",
                          "Polygon Name:   ", "Polygon datas:  7 | 2",
                          "-------------------------------------------------------", "Material name:  Glass",
                          "Polygon Name:   ", "Polygon datas:  9 | 3"};
  EXPECT_EQ(host::test::ConsoleLines(), expected);
}

TEST_F(PolygonBuild, MoveToOriginTakesTheCentreOffThePoints) {
  host::PolygonObject* poly = BuildSingle([](cSettings& s) { s.moveToOrigin = true; });
  ASSERT_NE(poly, nullptr);
  const host::Vector c = loader->centre;
  const AcPolygon& first = loader->polygons[0];
  const host::Vector p = loader->points[first.pointIndex[1]];
  EXPECT_EQ(At(poly, poly->GetPolygonR()[0].b), (host::Vector{p.x - c.x, p.y - c.y, p.z - c.z}));
}

// A building far out, near the largest number a real holds: the centre of its box is a number
// like its corners, and moving to the origin brings its points near 0 instead of to -infinity.
TEST_F(PolygonBuild, MoveToOriginBringsABuildingNearTheLargestRealsToTheOrigin) {
  constexpr double kFar = 1.5e308;
  testscene::SceneDesc desc = PolygonScene();
  for (testscene::Vec3& p : desc.points) p = {kFar + p.x * 1e300, kFar + p.y * 1e300, kFar + p.z * 1e300};
  desc.boxMin = {kFar, kFar, kFar};
  desc.boxMax = {kFar + 8e300, kFar + 5e300, kFar + 3e300};
  host::PolygonObject* poly = BuildSingle([](cSettings& s) { s.moveToOrigin = true; }, desc);
  ASSERT_NE(poly, nullptr);
  const host::Vector c = loader->centre;
  EXPECT_TRUE(std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.z))
      << "centre " << c.x << ", " << c.y << ", " << c.z;
  for (host::Int32 i = 0; i < poly->GetPointCount(); ++i) {
    const host::Vector p = At(poly, i);
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z))
        << "point " << i << " at " << p.x << ", " << p.y << ", " << p.z;
    EXPECT_LE(std::max({std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)}), 8e300) << "point " << i;
  }
}

// Mode 2: the UVW of a shader with a texture turns by its texture rotation; others stay.
TEST_F(PolygonBuild, TextureRotationTurnsTheUvwOfItsShaderOnly) {
  testscene::SceneDesc desc = PolygonScene();
  desc.internals[0].hasTexture = true;
  desc.internals[0].textureName = "brick.tif";
  desc.internals[0].rotation = 90;
  host::PolygonObject* poly = BuildSingle({}, desc, MaterialMode::kInternal);
  ASSERT_NE(poly, nullptr);
  const auto* tag = static_cast<const host::UVWTag*>(poly->GetTag(host::Tuvw));
  ASSERT_NE(tag, nullptr);
  const double angle = loader->shaderInternals[0].textureRotation;
  ASSERT_NE(angle, 0.0);
  const auto turned = [angle](const host::Vector& v) {
    return host::Vector{v.x * std::cos(angle) - v.y * std::sin(angle), v.x * std::sin(angle) + v.y * std::cos(angle), 0};
  };
  for (host::Int32 j = 0; j < 5; ++j) {
    const AcUvw& source = loader->uvws[j];
    const bool brick = loader->polygons[j].shaderIndex == 0;
    const host::UVWStruct uvw = tag->Get(j);
    const host::Vector want = brick ? turned(source.Corner(1)) : source.Corner(1);
    EXPECT_NEAR(uvw.b.x, want.x, 1e-12) << "polygon " << j;
    EXPECT_NEAR(uvw.b.y, want.y, 1e-12) << "polygon " << j;
    if (source.cornerCount == 3) {
      EXPECT_EQ(uvw.d, host::Vector{}) << "polygon " << j;
    }
    // Exactly the turn that RotateUVW gives, to the last bit.
    const host::UVWStruct read = AsRead(source, source.cornerCount);
    EXPECT_EQ(uvw, brick ? cPolygon::RotateUVW(read, angle, source.cornerCount) : read) << "polygon " << j;
  }
}

// An object large enough to be filled in parts on several threads: runs of three shaders (two
// turned by different angles, one not) of uneven lengths, so that parts begin inside runs and at
// their starts; every point, polygon and UVW entry is what the polygon and its shader give.
TEST_F(PolygonBuild, ALargeObjectIsFilledInPartsExactlyAsPolygonByPolygon) {
  testscene::SceneDesc desc = PolygonScene();
  desc.shaders.push_back({"Slate", 3, 0, {0.3, 0.3, 0.3}});
  desc.internals = {{}, {}, {}};
  desc.internals[0].hasTexture = true;
  desc.internals[0].textureName = "brick.tif";
  desc.internals[0].rotation = 90;
  desc.internals[2].hasTexture = true;
  desc.internals[2].textureName = "slate.tif";
  desc.internals[2].rotation = 30;
  desc.points.clear();
  desc.polygons.clear();
  desc.uvws.clear();
  // A strip of quads and triangles whose corners never repeat a place, so that the weld keeps
  // every point and the object's points can be checked one by one.
  constexpr int kPolygons = 3 * (1 << 16) + 4321;
  const int runLengths[] = {1, 7, 4096, 65535, 2, 30000, 1, 65537, 333};
  int run = 0, left = runLengths[0];
  for (int j = 0; j < kPolygons; ++j) {
    if (left == 0) left = runLengths[++run % std::size(runLengths)];
    --left;
    const int corners = j % 5 == 0 ? 3 : 4;
    testscene::Polygon polygon;
    polygon.shaderIndex = run % 3;
    for (int k = 0; k < corners; ++k) {
      polygon.points.push_back(static_cast<int32_t>(desc.points.size()));
      desc.points.push_back({static_cast<double>(j), static_cast<double>(k), 0.5 * (j % 7)});
    }
    desc.polygons.push_back(polygon);
    std::vector<testscene::Uv> uv;
    for (int k = 0; k < corners; ++k) uv.push_back({0.001 * (j % 1000) + k, 0.25 * k - 0.002 * (j % 500)});
    desc.uvws.push_back(uv);
  }
  host::PolygonObject* poly = BuildSingle({}, desc, MaterialMode::kInternal);
  ASSERT_NE(poly, nullptr);
  ASSERT_EQ(poly->GetPolygonCount(), kPolygons);
  ASSERT_EQ(loader->polygonStored, kPolygons);
  const auto* tag = static_cast<const host::UVWTag*>(poly->GetTag(host::Tuvw));
  ASSERT_NE(tag, nullptr);
  ASSERT_EQ(tag->GetDataCount(), kPolygons);
  int wrongPoints = 0, wrongUvws = 0;
  for (host::Int32 j = 0; j < kPolygons; ++j) {
    const AcPolygon& source = loader->polygons[j];
    const host::CPolygon& p = poly->GetPolygonR()[j];
    const host::Int32 got[4] = {p.a, p.b, p.c, p.d};
    for (host::Int32 k = 0; k < source.cornerCount; ++k) {
      if (!(At(poly, got[k]) == loader->points[source.pointIndex[k]])) ++wrongPoints;
    }
    if (source.cornerCount == 3 && p.d != p.c) ++wrongPoints;
    const AcUvw& uvw = loader->uvws[j];
    const host::UVWStruct read = AsRead(uvw, source.cornerCount);
    const host::Int32 shader = source.shaderIndex;
    const host::UVWStruct want =
        shader == 1 ? read : cPolygon::RotateUVW(read, loader->shaderInternals[shader].textureRotation, source.cornerCount);
    if (!(tag->Get(j) == want)) ++wrongUvws;
  }
  EXPECT_EQ(wrongPoints, 0);
  EXPECT_EQ(wrongUvws, 0);
}

// A turn in the file that is not a number turns nothing: every UVW stays as the file gives it,
// where turning by it made every coordinate of the shader's polygons not a number.
TEST_F(PolygonBuild, ATextureRotationThatIsNotANumberTurnsNoUvw) {
  testscene::SceneDesc desc = PolygonScene();
  desc.internals[0].hasTexture = true;
  desc.internals[0].textureName = "brick.tif";
  desc.internals[0].rotation = std::numeric_limits<double>::quiet_NaN();
  host::PolygonObject* poly = BuildSingle({}, desc, MaterialMode::kInternal);
  ASSERT_NE(poly, nullptr);
  ASSERT_TRUE(std::isnan(loader->shaderInternals[0].textureRotation));
  const auto* tag = static_cast<const host::UVWTag*>(poly->GetTag(host::Tuvw));
  ASSERT_NE(tag, nullptr);
  for (host::Int32 j = 0; j < 5; ++j) {
    const AcUvw& source = loader->uvws[j];
    EXPECT_EQ(tag->Get(j), AsRead(source, source.cornerCount)) << "polygon " << j;
  }
}

// A shader without its Shader Internal record has no texture: no rotation, nothing read past the
// records read.
TEST_F(PolygonBuild, AShaderWithoutItsInternalRecordIsNotTurned) {
  testscene::SceneDesc desc = PolygonScene();
  desc.internals.clear();
  host::PolygonObject* poly = BuildSingle({}, desc, MaterialMode::kInternal);
  ASSERT_NE(poly, nullptr);
  const auto* tag = static_cast<const host::UVWTag*>(poly->GetTag(host::Tuvw));
  EXPECT_EQ(tag->Get(0).b, loader->uvws[0].Corner(1));
}

// ---------------------------------------------------------------- failures

struct CommandFailure {
  const char* label;
  host::Int32 command;
  host::Int32 code;
  bool objectStays;  // inserted before the command ran
};
void PrintTo(const CommandFailure& c, std::ostream* os) { *os << c.label; }

class FailingCommand : public PolygonBuild, public ::testing::WithParamInterface<CommandFailure> {};

TEST_P(FailingCommand, EndsTheBuildWithItsCode) {
  const CommandFailure& c = GetParam();
  ASSERT_EQ(Prepare(PolygonScene(),
                    [](cSettings& s) {
                      s.groupByMaterial = false;
                      s.groupByLayer = false;
                      s.importMaterials = false;
                    }),
            0);
  host::test::FailModelingCommand(c.command);
  EXPECT_EQ(hierarchy->CreateObjects(), c.code);
  EXPECT_EQ(PolygonObjects(root).size(), c.objectStays ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Commands, FailingCommand,
                         ::testing::Values(CommandFailure{"command_217", 217, IDS_ERR_POLYGONCOMMAND, false},
                                           CommandFailure{"fixed_weld_227", host::COMMAND_OPTIMIZE,
                                                          IDS_ERR_OPTIMIZEFIXED, false},
                                           CommandFailure{"phong_255", 255, IDS_ERR_PHONG, true}),
                         [](const auto& p) { return std::string(p.param.label); });

TEST_F(PolygonBuild, CommandsSwitchedOffAreNotSent) {
  host::test::ClearModelingCommands();
  ASSERT_NE(BuildSingle([](cSettings& s) {
              s.useCommand217 = false;
              s.useCommand255 = false;
            }),
            nullptr);
  const auto& log = host::test::ModelingCommands();
  ASSERT_EQ(log.size(), 1u) << "the fixed weld always runs";
  EXPECT_EQ(log[0].command, host::COMMAND_OPTIMIZE);
}

TEST_F(PolygonBuild, PhongOffGivesNoPhongTag) {
  host::PolygonObject* poly = BuildSingle([](cSettings& s) { s.phongTag = false; });
  ASSERT_NE(poly, nullptr);
  EXPECT_EQ(poly->GetTag(host::Tphong), nullptr);
}

// A builder whose buffers cannot be allocated ends with IDS_ERR_MEMORY and makes nothing.
TEST_F(PolygonBuild, BuffersThatCannotBeAllocatedEndTheBuild) {
  ASSERT_EQ(Prepare(PolygonScene(),
                    [](cSettings& s) {
                      s.groupByMaterial = false;
                      s.groupByLayer = false;
                      s.importMaterials = false;
                    }),
            0);
  // The work list, then the point map of the buffers.
  host::test::FailAllocations(1, 1);
  EXPECT_EQ(hierarchy->CreateObjects(), IDS_ERR_MEMORY);
  EXPECT_TRUE(PolygonObjects(root).empty());
}

// ---------------------------------------------------------------- one object per shader

// One element of count triangles whose shaders alternate: Brick on the even places of the file,
// Glass on the odd ones.
testscene::SceneDesc AlternatingScene(int count) {
  testscene::SceneDesc s = PolygonScene();
  s.polygons.clear();
  s.uvws.clear();
  for (int i = 0; i < count; ++i) {
    s.polygons.push_back({i % 2, 0, {0, 1, 2}});
    s.uvws.push_back({{0, 0}, {1, 0}, {1, 1}});
  }
  return s;
}

std::vector<std::string> Bars() {
  std::vector<std::string> bars;
  for (const std::string& e : host::test::StatusLog()) {
    if (e.rfind("bar:", 0) == 0) bars.push_back(e);
  }
  return bars;
}

TEST_F(PolygonBuild, EachShaderObjectTakesItsPolygonsWithProgressAtTheirPlacesInTheWorkList) {
  constexpr int kCount = 450;
  ASSERT_EQ(Prepare(AlternatingScene(kCount),
                    [](cSettings& s) {
                      s.groupByMaterial = false;
                      s.groupByLayer = false;
                    }),
            0);
  const size_t earlier = Bars().size();
  ASSERT_EQ(hierarchy->CreateObjects(), 0);
  const auto objects = PolygonObjects(root);
  ASSERT_EQ(objects.size(), 2u);
  // Each new object goes first under its parent: Brick's, made first, ends up second.
  EXPECT_EQ(objects[0]->GetName().Utf8(), "Glass");
  EXPECT_EQ(objects[1]->GetName().Utf8(), "Brick");
  EXPECT_EQ(ConsoleCount("Polygon datas:  675 | 225"), 2);
  // Progress shows where a taken polygon stands at a multiple of 200 in the work list: Brick's at
  // 0, 200 and 400 (its 1st, 101st and 201st polygon), Glass's never; then the end of each object.
  const std::vector<std::string> bars = Bars();
  EXPECT_EQ(Lines(bars.begin() + static_cast<std::ptrdiff_t>(earlier), bars.end()),
            (Lines{"bar:0", "bar:22", "bar:44", "bar:50", "bar:100"}));
}

// ---------------------------------------------------------------- cancel

struct CancelCase {
  const char* label;
  host::Int32 answer;
  host::Int32 code;
  size_t objects;
  host::Int32 keysBefore;  // other keys pressed before the cancel key, one taken by each poll
};
void PrintTo(const CancelCase& c, std::ostream* os) { *os << c.label; }

class CancelBuild : public PolygonBuild, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(CancelBuild, TheCancelKeyIsAskedAboutWhileCollecting) {
  const CancelCase& c = GetParam();
  ASSERT_EQ(Prepare(PolygonScene(), [](cSettings& s) { s.groupByLayer = false; }), 0);
  for (host::Int32 k = 0; k < c.keysBefore; ++k) host::test::PressKey('x');
  host::test::PressKey(host::KEY_ESC);
  host::test::QueueMessageAnswer(c.answer);
  EXPECT_EQ(hierarchy->CreateObjects(), c.code);
  EXPECT_EQ(PolygonObjects(root).size(), c.objects);
  EXPECT_EQ(host::test::MessageBoxes().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, CancelBuild,
    ::testing::Values(CancelCase{"confirmed", host::GEMB_R::V_YES, IDS_CANCELLED, 0, 0},
                      CancelCase{"declined", host::GEMB_R::V_NO, 0, 2, 0},
                      // The first object's first polygon takes the other key: the cancel is seen
                      // when its collection ends, before it is built.
                      CancelCase{"confirmed_when_the_collection_ends", host::GEMB_R::V_YES, IDS_CANCELLED, 0, 1}),
    [](const auto& p) { return std::string(p.param.label); });

}  // namespace

namespace {

// ---------------------------------------------------------------- element frame

struct FrameCase {
  const char* label;
  double angle, sizeX, baseSizeX, sizeY, baseSizeY, sizeZ, baseSizeZ;
  bool mirrored, base;
};
void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.label; }

class ElementFrame : public PolygonBuild, public ::testing::WithParamInterface<FrameCase> {};

// The points go into the element's own frame: placing the object by the element's placement (the
// instance's position, heading and scale) gives back the points where the file put them.
TEST_P(ElementFrame, PlacementUndoesTheElementSpace) {
  const FrameCase& c = GetParam();
  host::PolygonObject* poly = BuildSingle();
  ASSERT_NE(poly, nullptr);
  AcElement& e = loader->elements[0];
  e.position = host::Vector{10, 2, -3};
  e.angle = c.angle;
  e.sizeX = c.sizeX;
  e.baseSizeX = c.baseSizeX;
  e.sizeY = c.sizeY;
  e.baseSizeY = c.baseSizeY;
  e.sizeZ = c.sizeZ;
  e.baseSizeZ = c.baseSizeZ;
  e.mirrored = c.mirrored;
  std::vector<host::Vector> before(poly->GetPointR(), poly->GetPointR() + poly->GetPointCount());
  ASSERT_EQ(hierarchy->polygons->ToElementSpace(poly, 0, c.base), 0);
  hierarchy->polygons->PlaceObject(poly, 0, c.base);
  const host::Vector pos = poly->GetRelPos();
  const host::Vector scale = poly->GetRelScale();
  const double a = poly->GetRelRot().x;
  for (size_t i = 0; i < before.size(); ++i) {
    const host::Vector q = poly->GetPointR()[i];
    ASSERT_TRUE(std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z));
    const host::Vector s{q.x * scale.x, q.y * scale.y, q.z * scale.z};
    const host::Vector back{pos.x + s.x * std::cos(a) - s.z * std::sin(a), pos.y + s.y,
                            pos.z + s.x * std::sin(a) + s.z * std::cos(a)};
    EXPECT_NEAR(back.x, before[i].x, 1e-9) << "point " << i;
    EXPECT_NEAR(back.y, before[i].y, 1e-9) << "point " << i;
    EXPECT_NEAR(back.z, before[i].z, 1e-9) << "point " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Placements, ElementFrame,
    ::testing::Values(FrameCase{"turned_and_scaled", 0.5, 2, 1, 3, 1.5, 0.5, 2, false, false},
                      FrameCase{"mirrored_source", -1.25, 1, 2, 1, 1, 4, 2, true, true},
                      FrameCase{"mirror_ignored_for_copies", 2.0, 1, 1, 1, 1, 1, 1, true, false},
                      FrameCase{"zero_sizes_keep_their_axis", 0.25, 0, 1, 1, 0, 0, 0, false, false}),
    [](const auto& p) { return std::string(p.param.label); });

}  // namespace
