// The scene-file reader on sound files: every accepted version read back field by field, the
// refused versions, the file test, texts, parameter blocks and names, and fan splitting.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"
#include "host/testing.h"
#include "import_c4d_Loader.h"
#include "kelvo_symbols.h"
#include "loader_fixture.h"
#include "scene_writer.h"
#include "velmar_Console.h"

using namespace testscene;
using kelvo_test::SceneFileTest;

namespace {

// Factor applied to every angle the reader returns: element angles, light angles, camera view
// angle and roll, and texture rotation. The expectations multiply the stored degrees by it, so -90
// comes back as about -1.5708.
constexpr double kDeg = 0.017453292519943295;
// Length scale set in the settings before each round trip. Positions, sizes, the bounding box and
// light lengths are expected multiplied by it. Colours, normals and story values are expected
// unscaled.
constexpr double kScale = 2.0;
// Texture scale for the uv corners: u is expected multiplied by it and v by its negative. A stored
// v of 1 comes back as -0.5.
constexpr double kTextureScale = 0.5;

// The reader's strings become UTF-8 std::strings so they compare directly with the UTF-8 literals
// of the scene description.
std::string Str(const host::String& s) { return s.Utf8(); }

// ------------------------------------------------------------------------------------ round trip

struct RoundTripCase {
  // Format version written into the header and expected back in `version`.
  int32_t version;
  // True for float64 reals, false for float32. The Stored helper picks its expected rounding from
  // the header flag this sets.
  bool doubleReals;
  // True when names are written as UTF-8, false for the 8-bit decoding.
  bool utf8;
};

// Test names join the version number, the real width and the string decoding. Each case must
// differ in at least one of the three, since gtest refuses duplicate names within a suite.
std::string RoundTripName(const ::testing::TestParamInfo<RoundTripCase>& param_info) {
  const RoundTripCase& c = param_info.param;
  std::string name = "v";
  name += std::to_string(c.version);
  name += c.doubleReals ? "_f64" : "_f32";
  name += c.utf8 ? "_utf8" : "_latin1";
  return name;
}

// Each accepted version gets two cases, pairing float64 with UTF-8 and float32 with 8-bit. The two
// extra cases add the crossed pairings, so each width is seen with each decoding.
std::vector<RoundTripCase> RoundTripCases() {
  std::vector<RoundTripCase> cases;
  for (int32_t v : kAcceptedVersions) {
    cases.push_back({v, true, true});
    cases.push_back({v, false, false});
  }
  cases.push_back({kV250, false, true});
  cases.push_back({kV210, true, false});
  return cases;
}

// A scene with every section filled, suited to every version; the names hold a character outside
// ASCII so that both string decodings are seen.
SceneDesc FullScene(const RoundTripCase& c) {
  // Starts from the small scene of the wanted version and width, then fills every field and
  // section with values that differ from the reader's defaults.
  SceneDesc s = SmallScene(c.version, c.doubleReals);
  s.header.utf8Strings = c.utf8;
  // The reader still copies the byte: the round trip compares all eight magic bytes.
  s.header.magic[7] = 0x7F;  // the eighth byte is not tested
  // Each header block byte holds its index times 7, truncated to a byte (index 40 gives 280,
  // stored as 24). A block read shifted by one position therefore fails the 256-byte comparison.
  for (size_t i = 0; i < s.header.block.size(); ++i) s.header.block[i] = static_cast<uint8_t>(i * 7);
  s.header.text1 = "Exporter \xC3\xA9";
  s.header.text2 = "Maison \xC3\xA0 Paris";
  // In versions without a stored version text, the reader is expected to fill in the label of the
  // version code instead.
  if (HasVersionText(c.version)) s.header.versionText = "2.x9";
  s.header.flag2 = true;
  s.header.flag4 = true;
  // Unit code, unit factor and header number are non-zero, so reading them is told apart from
  // leaving the zero defaults. The header number 12 should come back only where HasHeaderNumber
  // holds, and in each material block.
  s.header.unitCode = 3;
  s.header.unitFactor = 0.3;
  s.header.headerNumber = 12;
  s.shaders[0].name = "B\xC3\xA9ton";
  // The third layer, index 2, is the one the lamp fixture below is placed on. Its name carries a
  // two-byte UTF-8 character.
  s.layers.push_back({"Fa\xC3\xA7" "ade"});
  // An ordinary element of the lamp class carries lights by its class (kind 7).
  Element fixture;
  fixture.layerIndex = 2;
  fixture.classIndex = 1;
  fixture.storyIndex = 0;
  fixture.name = "Fixture";
  s.elements.push_back(fixture);
  // A slab element of kind 5 and a second library part.
  Element slab;
  // Class 2 and story 1 give the second class and story their own element, so each has a non-zero
  // counter.
  slab.classIndex = 2;
  slab.storyIndex = 1;
  slab.name = "Slab";
  s.elements.push_back(slab);
  // A curtain wall: its class kind 44 marks it as 4 and 5 do.
  s.classes.push_back({44, "Curtain walls"});
  Element curtain;
  curtain.classIndex = 3;
  curtain.name = "Curtain wall";
  s.elements.push_back(curtain);
  // The chair is a copy of the small scene's second element, turned into a library part.
  // `libraryFlag` is false so that versions before 2.20 show their default of true. `mirrored` is
  // false so that a value read as set would show.
  Element chair = s.elements[1];
  chair.isLibraryPart = true;
  chair.partName = "Chair";
  chair.mirrored = false;
  chair.libraryFlag = false;
  chair.placementName = "Chair placement";
  s.elements.push_back(chair);
  // A five-corner record the reader must split into three fan triangles of three corners each.
  s.polygons.push_back({1, 3, {2, 3, 4, 5, 6}});
  // One uv per corner, in corner order: each uvw record pairs with the polygon of the same index.
  s.uvws.push_back({{0, 0}, {1, 0}, {1, 1}, {0.5, 1}, {0, 1}});
  // With fewer than three corners the record yields no stored polygon and no stored uvw. The
  // counts below expect zero from it.
  s.polygons.push_back({0, 2, {1, 2}});  // too few corners: dropped
  s.uvws.push_back({{0, 0}});
  return s;
}

// Returns a value as the file holds it. In a float32 file it is rounded through float, so 0.3 is
// expected as 0.30000001192092896, while float64 files keep it as given.
double Stored(const SceneDesc& s, double v) {
  return s.header.doubleReals ? v : static_cast<double>(static_cast<float>(v));
}

// Compares each component with EXPECT_DOUBLE_EQ, tagging any failure with `what`.
void ExpectVector(const host::Vector& v, double x, double y, double z, const std::string& what) {
  EXPECT_DOUBLE_EQ(v.x, x) << what;
  EXPECT_DOUBLE_EQ(v.y, y) << what;
  EXPECT_DOUBLE_EQ(v.z, z) << what;
}

// Checks a read parameter block against its description. The count is checked first and an empty
// block must have a null array. Each parameter is then checked by type: 0 none, 1 real, 2 text,
// and any other type is a table. The last check is that `c4dCount` equals the number of parameters
// whose names parsed.
void ExpectParamBlock(const SceneDesc& s, const AcParamBlock& block, const ParamBlock& want, const std::string& what) {
  ASSERT_EQ(block.paramCount, static_cast<long>(want.params.size())) << what;
  if (want.params.empty()) {
    EXPECT_EQ(block.params, nullptr) << what;
    return;
  }
  ASSERT_NE(block.params, nullptr) << what;
  long parsed = 0;
  for (size_t i = 0; i < want.params.size(); ++i) {
    const Param& w = want.params[i];
    const XmlParam& p = block.params[i];
    const std::string at = what + " param " + std::to_string(i);
    EXPECT_STREQ(p.name, w.name.c_str()) << at;
    EXPECT_EQ(p.type, w.type) << at;
    if (p.nameParts.valid == 1) ++parsed;
    switch (w.type) {
      case 0:
        EXPECT_EQ(p.table, nullptr) << at;
        break;
      case 1:
        EXPECT_DOUBLE_EQ(p.value.real, Stored(s, w.real)) << at;
        EXPECT_EQ(p.table, nullptr) << at;
        break;
      case 2:
        EXPECT_STREQ(p.value.text, w.text.c_str()) << at;
        EXPECT_EQ(p.table, nullptr) << at;
        break;
      default: {
        EXPECT_EQ(p.rows, w.rows) << at;
        EXPECT_EQ(p.cols, w.cols) << at;
        ASSERT_NE(p.table, nullptr) << at;
        // Columns of zero or below count as one. A 2x0 or a 2x-3 table therefore holds 2 cells,
        // and a 2x3 table holds 6.
        const long cells = static_cast<long>(w.rows) * std::max<long>(w.cols, 1);
        for (long k = 0; k < cells; ++k) {
          // Type 4 tables hold text cells. Every other table type, including 3, 7 and -1, holds
          // real cells of the file's width.
          if (w.type == 4) {
            EXPECT_STREQ(p.table[k].text, w.textCells[static_cast<size_t>(k)].c_str()) << at << " cell " << k;
          } else {
            EXPECT_DOUBLE_EQ(p.table[k].real, Stored(s, w.realCells[static_cast<size_t>(k)])) << at << " cell " << k;
          }
        }
      }
    }
  }
  // The parsed count is taken from the `nameParts.valid` flags set during the read, not from the
  // description.
  EXPECT_EQ(block.c4dCount, parsed) << what;
}

// Runs the file-backed fixture once per RoundTripCase.
class LoaderRoundTrip : public SceneFileTest, public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(LoaderRoundTrip, EveryFieldReadsBackWithTheVersionDefaults) {
  const RoundTripCase c = GetParam();
  const SceneDesc s = FullScene(c);
  // Sections and fields from 2.20 on (material parameter blocks, camera sets, the light and camera
  // records with their own coordinates) are checked under this flag.
  const bool modern = IsModern(c.version);
  settings.scale = kScale;
  settings.textureScale = kTextureScale;
  // A failed load stops the test here, since every later check dereferences the loader's arrays.
  ASSERT_EQ(Load(s), 0);
  const cLoader& L = *loader;

  // Header.
  EXPECT_EQ(std::memcmp(L.magic, s.header.magic.data(), 8), 0);
  EXPECT_EQ(std::memcmp(L.headerBlock, s.header.block.data(), 256), 0);
  EXPECT_EQ(L.version, c.version);
  // Versions without a stored version text are expected to report the label of their code.
  EXPECT_EQ(Str(L.versionText), HasVersionText(c.version) ? "2.x9" : VersionLabel(c.version));
  EXPECT_EQ(Str(L.headerText1), s.header.text1);
  EXPECT_EQ(Str(L.headerText2), s.header.text2);
  EXPECT_EQ(L.doubleReals, c.doubleReals);
  EXPECT_TRUE(L.headerFlag2);
  EXPECT_EQ(L.utf8Strings, c.utf8);
  EXPECT_EQ(L.unitCode, 3);
  EXPECT_DOUBLE_EQ(L.unitFactor, Stored(s, 0.3));
  EXPECT_TRUE(L.headerFlag4);
  // Versions before the header number was stored leave it at 0.
  EXPECT_EQ(L.headerNumber, HasHeaderNumber(c.version) ? 12 : 0);
  // The reported file size must equal the byte count of the written scene.
  EXPECT_EQ(L.fileSize, static_cast<host::Int64>(WriteScene(s).size()));

  // Counts.
  const auto counts = DescCounts(s);
  // The fields are listed in the order of the Section enumeration, since entry i is checked
  // against the count of Section i.
  const host::Int32 got[15] = {L.shaderCount, L.textureCount, L.internalCount, L.shaderC4DCount, L.classCount,
                               L.storyCount,  L.layerCount,   L.elementCount,  L.pointCount,     L.uvwCount,
                               L.normalCount, L.polygonCount, L.lightCount,    L.cameraSetCount, L.cameraCount};
  for (int i = 0; i < kSectionCount; ++i) EXPECT_EQ(got[i], counts[static_cast<size_t>(i)]) << SectionName(static_cast<Section>(i));
  // Files before 2.20 have no material block or camera set sections, so these counts stay 0.
  EXPECT_EQ(L.shaderC4DCount, modern ? 2 : 0);
  EXPECT_EQ(L.cameraSetCount, modern ? 2 : 0);

  // Bounding box, extra value, material mode.
  ExpectVector(L.boxMin, -1 * kScale, -2 * kScale, 0, "boxMin");
  ExpectVector(L.boxMax, 5 * kScale, 4 * kScale, 3 * kScale, "boxMax");
  // The centre is the midpoint of the box: ((-1+5)/2, (-2+4)/2, (0+3)/2) = (2, 1, 1.5), times the
  // scale.
  ExpectVector(L.centre, 2 * kScale, 1 * kScale, 1.5 * kScale, "centre");
  // The extra value is read as stored, without scaling.
  EXPECT_EQ(L.extraValue, 11);
  EXPECT_EQ(L.materialMode, modern ? MaterialMode::kMaterialFile : MaterialMode::kNone);

  // Shaders, with the polygon and corner counters of the split polygons.
  ASSERT_EQ(L.shaderRead, 2);
  // These tallies repeat the reader's splitting so that each shader's and element's counters can
  // be predicted from the source records.
  std::vector<int> shaderPolys(2), shaderCorners(2), elementPolys(s.elements.size()), elementCorners(s.elements.size());
  int storedPolygons = 0, triangles = 0, corners = 0;
  for (const Polygon& p : s.polygons) {
    const int m = static_cast<int>(p.points.size());
    // A three- or four-corner record is kept whole as one record. A record of m > 4 corners
    // becomes m - 2 triangles. Fewer than three corners give none. The pentagon therefore adds 3
    // records and 9 corners, and the two-corner record adds nothing.
    const int n = m == 3 || m == 4 ? 1 : (m > 4 ? m - 2 : 0);
    const int cc = m == 3 || m == 4 ? m : 3;
    storedPolygons += n;
    // Only records made by fan splitting count as triangles. A stored three-corner source does
    // not.
    triangles += m > 4 ? n : 0;
    corners += n * cc;
    // Each stored record is credited to the shader and element of its source record.
    shaderPolys[static_cast<size_t>(p.shaderIndex)] += n;
    shaderCorners[static_cast<size_t>(p.shaderIndex)] += n * cc;
    elementPolys[static_cast<size_t>(p.elementIndex)] += n;
    elementCorners[static_cast<size_t>(p.elementIndex)] += n * cc;
  }
  for (int i = 0; i < 2; ++i) {
    const AcShader& sh = L.shaders[i];
    EXPECT_EQ(Str(sh.name), s.shaders[static_cast<size_t>(i)].name);
    EXPECT_EQ(sh.number, s.shaders[static_cast<size_t>(i)].number);
    EXPECT_EQ(sh.kind, s.shaders[static_cast<size_t>(i)].kind);
    EXPECT_DOUBLE_EQ(sh.colour[0], Stored(s, s.shaders[static_cast<size_t>(i)].colour.x));
    EXPECT_DOUBLE_EQ(sh.colour[1], Stored(s, s.shaders[static_cast<size_t>(i)].colour.y));
    EXPECT_DOUBLE_EQ(sh.colour[2], Stored(s, s.shaders[static_cast<size_t>(i)].colour.z));
    EXPECT_EQ(sh.polygonCount, shaderPolys[static_cast<size_t>(i)]);
    EXPECT_EQ(sh.cornerCount, shaderCorners[static_cast<size_t>(i)]);
  }

  // Texture and its image.
  ASSERT_EQ(L.textureRead, 1);
  // The file and suffix names come from the last part of the path: "C:/textures/brick.ppm" gives
  // "brick" and "ppm".
  EXPECT_EQ(Str(L.textures[0].name), "brick.ppm");
  EXPECT_EQ(Str(L.textures[0].path), "C:/textures/brick.ppm");
  EXPECT_EQ(Str(L.textures[0].fileName), "brick");
  EXPECT_EQ(Str(L.textures[0].suffix), "ppm");
  // The image bytes are checked for size first, so the memcmp below never reads past the stored
  // data.
  ASSERT_EQ(L.textures[0].byteSize, s.textures[0].image.size());
  ASSERT_NE(L.textureData[0], nullptr);
  EXPECT_EQ(std::memcmp(L.textureData[0].get(), s.textures[0].image.data(), s.textures[0].image.size()), 0);

  // Shader Internal records.
  ASSERT_EQ(L.internalRead, 2);
  const AcShaderInternal& t = L.shaderInternals[0];
  EXPECT_TRUE(t.hasTexture);
  EXPECT_EQ(Str(t.textureName), "C:/textures/brick.ppm");
  // The stored rotation of -90 degrees comes back in radians. The texture sizes beside it are
  // expected unscaled.
  EXPECT_DOUBLE_EQ(t.textureRotation, -90 * kDeg);
  EXPECT_DOUBLE_EQ(t.textureSizeX, 2);
  EXPECT_DOUBLE_EQ(t.textureSizeY, 0.5);
  EXPECT_TRUE(t.textureAsBump);
  EXPECT_FALSE(t.textureAsAlpha);
  EXPECT_EQ(t.mirrorX, HasHeaderNumber(c.version));  // mirror flags from 2.11 on
  EXPECT_FALSE(t.mirrorY);
  EXPECT_TRUE(t.hasSurface);
  EXPECT_DOUBLE_EQ(t.surface1, 0.25);
  EXPECT_DOUBLE_EQ(t.surface2, 0.5);
  EXPECT_DOUBLE_EQ(t.surface3, 0.75);
  EXPECT_DOUBLE_EQ(t.surfaceColourA[0], 0.125);
  EXPECT_DOUBLE_EQ(t.surfaceColourA[1], 0.25);
  EXPECT_DOUBLE_EQ(t.surfaceColourA[2], 0.375);
  EXPECT_DOUBLE_EQ(t.surface7, 7);
  EXPECT_DOUBLE_EQ(t.surface8, 8);
  EXPECT_DOUBLE_EQ(t.surface9, 9);
  EXPECT_DOUBLE_EQ(t.surface10, 10);
  EXPECT_DOUBLE_EQ(t.surfaceColourB[0], 0.5);
  EXPECT_DOUBLE_EQ(t.surfaceColourB[1], 0.625);
  EXPECT_DOUBLE_EQ(t.surfaceColourB[2], 0.75);
  // The second internal record has no texture. Its name stays empty and its rotation 0, while its
  // surface values are still read.
  const AcShaderInternal& plain = L.shaderInternals[1];
  EXPECT_FALSE(plain.hasTexture);
  EXPECT_TRUE(Str(plain.textureName).empty());
  EXPECT_EQ(plain.textureRotation, 0.0);
  EXPECT_TRUE(plain.hasSurface);
  EXPECT_DOUBLE_EQ(plain.surface1, 1);

  // Material parameter blocks (2.20+), each with its shader's name and the header number.
  if (modern) {
    ASSERT_EQ(L.shaderC4DRead, 2);
    ASSERT_NE(L.shaderC4Ds, nullptr);
    for (int k = 0; k < 2; ++k) {
      const AcParamBlock& block = L.paramBlocks[k];
      // Each material block carries the header number from the file header, 12 here.
      EXPECT_EQ(block.headerNumber, 12);
      // Each block carries the name of the shader at its own index.
      EXPECT_STREQ(block.shaderName, s.shaders[static_cast<size_t>(k)].name.c_str());
      ExpectParamBlock(s, block, s.shaderC4Ds[static_cast<size_t>(k)], "material " + std::to_string(k));
      // The read leaves these fields at their defaults. Only the parameter blocks are filled from
      // the file.
      EXPECT_EQ(L.shaderC4Ds[k].verMain, 0);
      EXPECT_FALSE(L.shaderC4Ds[k].sizeValid);
    }
  } else {
    EXPECT_EQ(L.shaderC4DRead, 0);
    // Without a material section, neither array is allocated.
    EXPECT_EQ(L.paramBlocks, nullptr);
    EXPECT_EQ(L.shaderC4Ds, nullptr);
  }

  // Classes, stories, layers with their counters.
  ASSERT_EQ(L.classRead, 4);
  for (int i = 0; i < 4; ++i) {
    // Class kinds are stored from 2.12 on. Older files give -1 for every class, which also turns
    // off the kind tests on elements below.
    EXPECT_EQ(L.classes[i].kind, c.version >= kV212 ? s.classes[static_cast<size_t>(i)].kind : -1);
    EXPECT_EQ(Str(L.classes[i].name), s.classes[static_cast<size_t>(i)].name);
  }
  ASSERT_EQ(L.storyRead, 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(L.stories[i].number, s.stories[static_cast<size_t>(i)].number);
    EXPECT_EQ(Str(L.stories[i].name), s.stories[static_cast<size_t>(i)].name);
    EXPECT_DOUBLE_EQ(L.stories[i].value1, s.stories[static_cast<size_t>(i)].value1);  // not scaled
    EXPECT_DOUBLE_EQ(L.stories[i].value2, s.stories[static_cast<size_t>(i)].value2);
  }
  ASSERT_EQ(L.layerRead, 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Str(L.layers[i].name), s.layers[static_cast<size_t>(i)].name);
  // Class, story and layer counters are sums over the elements assigned to each, built from the
  // per-element tallies above.
  std::vector<int> classPolys(4), storyPolys(2), layerPolys(3), classCorners(4), storyCorners(2), layerCorners(3);
  for (size_t e = 0; e < s.elements.size(); ++e) {
    classPolys[static_cast<size_t>(s.elements[e].classIndex)] += elementPolys[e];
    classCorners[static_cast<size_t>(s.elements[e].classIndex)] += elementCorners[e];
    storyPolys[static_cast<size_t>(s.elements[e].storyIndex)] += elementPolys[e];
    storyCorners[static_cast<size_t>(s.elements[e].storyIndex)] += elementCorners[e];
    layerPolys[static_cast<size_t>(s.elements[e].layerIndex)] += elementPolys[e];
    layerCorners[static_cast<size_t>(s.elements[e].layerIndex)] += elementCorners[e];
  }
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(L.classes[i].polygonCount, classPolys[static_cast<size_t>(i)]) << "class " << i;
    EXPECT_EQ(L.classes[i].cornerCount, classCorners[static_cast<size_t>(i)]) << "class " << i;
  }
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(L.layers[i].polygonCount, layerPolys[static_cast<size_t>(i)]) << "layer " << i;
    EXPECT_EQ(L.layers[i].cornerCount, layerCorners[static_cast<size_t>(i)]) << "layer " << i;
  }
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(L.stories[i].polygonCount, storyPolys[static_cast<size_t>(i)]) << "story " << i;
    EXPECT_EQ(L.stories[i].cornerCount, storyCorners[static_cast<size_t>(i)]) << "story " << i;
  }

  // Elements.
  ASSERT_EQ(L.elementRead, static_cast<host::Int32>(s.elements.size()));
  for (size_t i = 0; i < s.elements.size(); ++i) {
    const Element& w = s.elements[i];
    const AcElement& e = L.elements[i];
    const std::string at = "element " + std::to_string(i);
    EXPECT_EQ(e.layerIndex, w.layerIndex) << at;
    EXPECT_EQ(e.classIndex, w.classIndex) << at;
    EXPECT_EQ(e.storyIndex, w.storyIndex) << at;
    // Each element comes back outside any instance group.
    EXPECT_EQ(e.instanceGroup, -1) << at;
    EXPECT_EQ(e.polygonCount, elementPolys[i]) << at;
    EXPECT_EQ(e.cornerCount, elementCorners[i]) << at;
    EXPECT_EQ(e.isLibraryPart, w.isLibraryPart) << at;
    std::string name;
    // From 2.50 on, every element keeps its stored name. Before that, only library parts from 2.11
    // on get a name, their placement name, and every other element's name stays empty.
    if (c.version >= kV250) {
      name = w.name;
    } else if (w.isLibraryPart && c.version >= kV211) {
      name = w.placementName;
    }
    EXPECT_EQ(Str(e.name), name) << at;
    // The kind of the element's class, or -1 before 2.12. A -1 matches none of the kinds that set
    // `kindFlag` or `hasLights`.
    const int32_t kind = c.version >= kV212 ? s.classes[static_cast<size_t>(w.classIndex)].kind : -1;
    // From 2.20 on, a light naming the element by index also gives the element lights, for library
    // parts and ordinary elements alike.
    const bool namedByLight = modern && std::any_of(s.lights.begin(), s.lights.end(), [&](const Light& l) {
      return l.elementIndex == static_cast<int32_t>(i);
    });
    if (w.isLibraryPart) {
      EXPECT_EQ(Str(e.partName), w.partName) << at;
      // A library part's placement is scaled: positions and sizes by the length scale, and the
      // angle from degrees to radians.
      ExpectVector(e.position, w.position.x * kScale, w.position.y * kScale, w.position.z * kScale, at);
      EXPECT_DOUBLE_EQ(e.angle, Stored(s, w.angle) * kDeg) << at;
      EXPECT_DOUBLE_EQ(e.sizeX, Stored(s, w.sizeX) * kScale) << at;
      EXPECT_DOUBLE_EQ(e.sizeZ, Stored(s, w.sizeZ) * kScale) << at;
      EXPECT_DOUBLE_EQ(e.sizeY, Stored(s, w.sizeY) * kScale) << at;
      EXPECT_DOUBLE_EQ(e.baseSizeX, Stored(s, w.baseSizeX) * kScale) << at;
      EXPECT_DOUBLE_EQ(e.baseSizeZ, Stored(s, w.baseSizeZ) * kScale) << at;
      EXPECT_DOUBLE_EQ(e.baseSizeY, Stored(s, w.baseSizeY) * kScale) << at;
      EXPECT_EQ(e.mirrored, w.mirrored) << at;
      // From 2.20 on the flag is read from the file. Older files give true to every library part.
      EXPECT_EQ(e.libraryFlag, modern ? w.libraryFlag : true) << at;
      // Library parts never get `kindFlag`, whatever their class kind.
      EXPECT_FALSE(e.kindFlag) << at;
      EXPECT_EQ(e.hasLights, namedByLight) << at;
    } else {
      // An ordinary element has no placement: part name, position, angle and sizes stay at zero or
      // empty.
      EXPECT_TRUE(Str(e.partName).empty()) << at;
      ExpectVector(e.position, 0, 0, 0, at);
      EXPECT_EQ(e.angle, 0.0) << at;
      EXPECT_EQ(e.sizeX, 0.0) << at;
      EXPECT_EQ(e.baseSizeY, 0.0) << at;
      EXPECT_FALSE(e.mirrored) << at;
      EXPECT_FALSE(e.libraryFlag) << at;
      // Class kinds 4, 5 and 44 set the flag. Kind 7 gives the element lights even when no light
      // names it.
      EXPECT_EQ(e.kindFlag, kind == 4 || kind == 5 || kind == 44) << at;
      EXPECT_EQ(e.hasLights, kind == 7 || namedByLight) << at;
    }
  }

  // Points, normals.
  ASSERT_EQ(L.pointRead, static_cast<host::Int32>(s.points.size()));
  for (size_t i = 0; i < s.points.size(); ++i) {
    // Points are scaled by the length scale after their width rounding.
    ExpectVector(L.points[i], Stored(s, s.points[i].x) * kScale, Stored(s, s.points[i].y) * kScale,
                 Stored(s, s.points[i].z) * kScale, "point " + std::to_string(i));
  }
  ASSERT_EQ(L.normalRead, static_cast<host::Int32>(s.normals.size()));
  for (size_t i = 0; i < s.normals.size(); ++i) {
    // Normals are direction values and come back unscaled.
    ExpectVector(L.normals[i], s.normals[i].x, s.normals[i].y, s.normals[i].z, "normal " + std::to_string(i));
  }

  // Polygons and uvws after splitting: the same number, matching corner for corner.
  EXPECT_EQ(L.polygonStored, storedPolygons);
  EXPECT_EQ(L.uvwStored, storedPolygons);
  EXPECT_EQ(L.fanTriangles, triangles);
  EXPECT_EQ(L.cornerTotal, corners);
  // The polygon array's capacity is the number of source records plus 100000, whether or not fans
  // were split.
  EXPECT_EQ(L.polygonCapacity, static_cast<host::Int32>(s.polygons.size()) + 100000);
  EXPECT_EQ(L.uvwCapacity, static_cast<host::Int32>(s.uvws.size()) + 100000);
  // `j` walks the stored records. The loop expects each source's records stored together, in
  // source order, with dropped sources leaving no gap.
  int j = 0;
  for (size_t src = 0; src < s.polygons.size(); ++src) {
    const Polygon& p = s.polygons[src];
    const std::vector<Uv>& uv = s.uvws[src];
    const int m = static_cast<int>(p.points.size());
    std::vector<std::vector<int>> records;
    if (m == 3 || m == 4) {
      std::vector<int> all;
      for (int k = 0; k < m; ++k) all.push_back(k);
      records.push_back(all);
    } else if (m > 4) {
      // Fan triangles share corner 0: the pentagon gives (0,1,2), (0,2,3) and (0,3,4).
      for (int k = 2; k < m; ++k) records.push_back({0, k - 1, k});
    }
    for (const std::vector<int>& r : records) {
      ASSERT_LT(j, L.polygonStored);
      const AcPolygon& poly = L.polygons[j];
      const AcUvw& uvw = L.uvws[j];
      const std::string at = "stored polygon " + std::to_string(j);
      EXPECT_EQ(poly.shaderIndex, p.shaderIndex) << at;
      EXPECT_EQ(poly.elementIndex, p.elementIndex) << at;
      EXPECT_EQ(poly.cornerCount, static_cast<int>(r.size())) << at;
      EXPECT_EQ(uvw.cornerCount, static_cast<int>(r.size())) << at;
      for (size_t k = 0; k < r.size(); ++k) {
        // The stored point indices are the source indices picked by the record, in record order.
        EXPECT_EQ(poly.pointIndex[k], p.points[static_cast<size_t>(r[k])]) << at;
        const Uv& w = uv[static_cast<size_t>(r[k])];
        // Each uv corner follows its polygon corner: u is multiplied by the texture scale, v by
        // its negative, and the third component is 0.
        ExpectVector(uvw.Corner(static_cast<host::Int32>(k)), Stored(s, w.u) * kTextureScale,
                     Stored(s, w.v) * -kTextureScale, 0, at);
      }
      ++j;
    }
  }

  // Lights.
  ASSERT_EQ(L.lightRead, static_cast<host::Int32>(s.lights.size()));
  for (size_t i = 0; i < s.lights.size(); ++i) {
    const Light& w = s.lights[i];
    const AcLight& l = L.lights[i];
    const std::string at = "light " + std::to_string(i);
    // Lights before 2.20 name no element and come back with -1.
    EXPECT_EQ(l.elementIndex, modern ? w.elementIndex : -1) << at;
    // Light kind 0 maps to host type 4, kind 2 to host type 1, and any other kind to 0.
    EXPECT_EQ(l.hostType, w.kind == 0 ? 4 : (w.kind == 2 ? 1 : 0)) << at;
    EXPECT_EQ(Str(l.name), w.name) << at;
    // The light number is stored from 2.20 on, otherwise -1.
    EXPECT_EQ(l.number, modern ? w.number : -1) << at;
    EXPECT_EQ(l.instanceGroup, -1) << at;
    if (modern) {
      EXPECT_DOUBLE_EQ(l.colour[0], Stored(s, w.colour.x)) << at;
      EXPECT_DOUBLE_EQ(l.colour[1], Stored(s, w.colour.y)) << at;
      EXPECT_DOUBLE_EQ(l.colour[2], Stored(s, w.colour.z)) << at;
      ExpectVector(l.position, Stored(s, w.position.x) * kScale, Stored(s, w.position.y) * kScale,
                   Stored(s, w.position.z) * kScale, at);
      ExpectVector(l.target, Stored(s, w.target.x) * kScale, Stored(s, w.target.y) * kScale,
                   Stored(s, w.target.z) * kScale, at);
      ExpectParamBlock(s, l.params, w.params, at);
      // Light blocks carry no header number and no shader name. Only the material blocks are given
      // those.
      EXPECT_EQ(l.params.headerNumber, 0) << at;
      EXPECT_STREQ(l.params.shaderName, "") << at;
    } else {
      // An old light has no coordinates of its own: it names three points for its position, colour
      // and target.
      const Vec3& pos = s.points[static_cast<size_t>(w.positionPoint)];
      const Vec3& col = s.points[static_cast<size_t>(w.colourPoint)];
      const Vec3& tgt = s.points[static_cast<size_t>(w.targetPoint)];
      ExpectVector(l.position, Stored(s, pos.x) * kScale, Stored(s, pos.y) * kScale, Stored(s, pos.z) * kScale, at);
      EXPECT_DOUBLE_EQ(l.colour[0], Stored(s, col.x)) << at;  // the point's stored value
      EXPECT_DOUBLE_EQ(l.colour[1], Stored(s, col.y)) << at;
      EXPECT_DOUBLE_EQ(l.colour[2], Stored(s, col.z)) << at;
      ExpectVector(l.target, Stored(s, tgt.x) * kScale, Stored(s, tgt.y) * kScale, Stored(s, tgt.z) * kScale, at);
      EXPECT_EQ(l.params.paramCount, 0) << at;
      EXPECT_EQ(l.params.params, nullptr) << at;
    }
    // The remaining light fields exist in every version. Lengths are scaled, angles converted to
    // radians, and the two plain values read as stored.
    EXPECT_EQ(l.shadowType, w.shadowType) << at;
    EXPECT_DOUBLE_EQ(l.brightness, Stored(s, w.brightness)) << at;
    EXPECT_DOUBLE_EQ(l.length1, Stored(s, w.length1) * kScale) << at;
    EXPECT_DOUBLE_EQ(l.angle1, Stored(s, w.angle1) * kDeg) << at;
    EXPECT_DOUBLE_EQ(l.angle2, Stored(s, w.angle2) * kDeg) << at;
    EXPECT_DOUBLE_EQ(l.value1, Stored(s, w.value1)) << at;
    EXPECT_DOUBLE_EQ(l.length2, Stored(s, w.length2) * kScale) << at;
    EXPECT_DOUBLE_EQ(l.length3, Stored(s, w.length3) * kScale) << at;
    EXPECT_DOUBLE_EQ(l.value2, Stored(s, w.value2)) << at;
  }

  // Camera sets and cameras.
  if (modern) {
    ASSERT_EQ(L.cameraSetRead, 2);
    // The two camera set names of the small scene, in stored order.
    EXPECT_EQ(Str(L.cameraSets[0]), "Exterior");
    EXPECT_EQ(Str(L.cameraSets[1]), "Interior");
  } else {
    EXPECT_EQ(L.cameraSetRead, 0);
    EXPECT_EQ(L.cameraSets, nullptr);
  }
  ASSERT_EQ(L.cameraRead, static_cast<host::Int32>(s.cameras.size()));
  for (size_t i = 0; i < s.cameras.size(); ++i) {
    const Camera& w = s.cameras[i];
    const AcCamera& cam = L.cameras[i];
    const std::string at = "camera " + std::to_string(i);
    EXPECT_EQ(Str(cam.name), w.name) << at;
    // The view angle exists in every version and comes back in radians.
    EXPECT_DOUBLE_EQ(cam.viewAngle, Stored(s, w.viewAngle) * kDeg) << at;
    if (modern) {
      EXPECT_EQ(cam.number, w.number) << at;
      EXPECT_EQ(Str(cam.extraName), w.extraName) << at;
      ExpectVector(cam.position, Stored(s, w.position.x) * kScale, Stored(s, w.position.y) * kScale,
                   Stored(s, w.position.z) * kScale, at);
      ExpectVector(cam.target, Stored(s, w.target.x) * kScale, Stored(s, w.target.y) * kScale,
                   Stored(s, w.target.z) * kScale, at);
      EXPECT_DOUBLE_EQ(cam.roll, Stored(s, w.roll) * kDeg) << at;
      EXPECT_EQ(cam.cameraSet, w.cameraSet) << at;
    } else {
      // An old camera names points for its position and target. It has no number, second name,
      // roll or camera set, which come back as -1, empty, 0 and -1.
      const Vec3& pos = s.points[static_cast<size_t>(w.positionPoint)];
      const Vec3& tgt = s.points[static_cast<size_t>(w.targetPoint)];
      ExpectVector(cam.position, Stored(s, pos.x) * kScale, Stored(s, pos.y) * kScale, Stored(s, pos.z) * kScale, at);
      ExpectVector(cam.target, Stored(s, tgt.x) * kScale, Stored(s, tgt.y) * kScale, Stored(s, tgt.z) * kScale, at);
      EXPECT_EQ(cam.number, -1) << at;
      EXPECT_TRUE(Str(cam.extraName).empty()) << at;
      EXPECT_EQ(cam.roll, 0.0) << at;
      EXPECT_EQ(cam.cameraSet, -1) << at;
    }
  }

  // A sound file leaves no refusal line and no file error.
  EXPECT_EQ(ConsoleCount("damaged file refused"), 0);
  EXPECT_EQ(file.GetError(), host::FILEERROR::NONE);
}

INSTANTIATE_TEST_SUITE_P(Versions, LoaderRoundTrip, ::testing::ValuesIn(RoundTripCases()), RoundTripName);

// ------------------------------------------------------------------------- info, log, status

class LoaderInfo : public SceneFileTest {};

// ReadInfo reads the header and section counts, logs them, and rewinds. Both the file and the
// loader's own position stand at 0 afterwards, ready for ReadScene.
TEST_F(LoaderInfo, LogsTheCountsAndLeavesTheFileAtTheStart) {
  const SceneDesc s = SmallScene(kV220, true);
  Open(s);
  ASSERT_EQ(loader->ReadInfo(), 0);
  EXPECT_EQ(file.GetPosition(), 0);
  EXPECT_EQ(loader->position, 0);
  // The counts are framed by lines of 55 dashes.
  const std::string dashes(55, '-');
  const std::string fileName = settings.sceneFile.GetFile().GetString().Utf8();
  // The exact console output for the 2.20 small scene: a version line, the file name between dash
  // lines, then one line per section count in a fixed-width layout.
  const std::vector<std::string> expected = {
      "Binary file version: 2.20",
      dashes,
      "Filename:  " + fileName,
      dashes,
      "Loader: Shader cnt:               2",
      "Loader: Texture cnt:              1",
      "Loader: Shader Internal cnt:      2",
      "Loader: Shader C4D cnt:           2",
      "Loader: Class cnt:                3",
      "Loader: Story cnt:                2",
      "Loader: Layer cnt:                2",
      "Loader: Element cnt:              2",
      "Loader: Point cnt:                8",
      "Loader: Uvw cnt:                  3",
      "Loader: Normal cnt:               2",
      "Loader: Polygon cnt:              3",
      "Loader: Light cnt:                2",
      "Loader: CameraSet cnt:            2",
      "Loader: Camera cnt:               2",
      dashes,
  };
  EXPECT_EQ(host::test::ConsoleLines(), expected);
}

// A 2.12 file lacks the material block and camera set sections. Their lines still appear, with 0,
// while present sections keep their counts.
TEST_F(LoaderInfo, OldFilesLogZeroForTheCountsTheyLack) {
  Open(SmallScene(kV212, false));
  ASSERT_EQ(loader->ReadInfo(), 0);
  EXPECT_TRUE(ConsoleHas({"Loader: Shader C4D cnt:           0"}));
  EXPECT_TRUE(ConsoleHas({"Loader: CameraSet cnt:            0"}));
  EXPECT_TRUE(ConsoleHas({"Loader: Camera cnt:               2"}));
}

TEST_F(LoaderInfo, ReadSceneShowsItsStatusTextsAndClearsTheBar) {
  // The resources are loaded so that the status texts resolve to real strings. The later check for
  // a non-empty text keeps both searched entries from being a bare "text:".
  ASSERT_TRUE(host::InitResources(host::FileName(KELVO_SOURCE_DIR "/res")));
  Open(SmallScene(kV250, true));
  ASSERT_EQ(loader->ReadInfo(), 0);
  // The console is cleared so that only ReadScene's output is counted below.
  host::test::ClearConsole();
  ASSERT_EQ(loader->ReadScene(), 0);
  EXPECT_TRUE(host::test::ConsoleLines().empty());  // ReadScene logs nothing
  const auto& log = host::test::StatusLog();
  const std::string first = "text:" + host::GetResString(IDS_STATUS_READINFO).Utf8();
  const std::string second = "text:" + host::GetResString(IDS_STATUS_READSCENE).Utf8();
  ASSERT_FALSE(host::GetResString(IDS_STATUS_READINFO).IsEmpty());
  // Gives the index of the first matching log entry, or the log size when there is none. The
  // ASSERT_LT checks below turn a missing entry into a failure.
  const auto at = [&](const std::string& entry) { return std::find(log.begin(), log.end(), entry) - log.begin(); };
  const auto textCounts = at(first);
  const auto textBody = at(second);
  ASSERT_LT(textCounts, static_cast<long>(log.size()));
  ASSERT_LT(textBody, static_cast<long>(log.size()));
  EXPECT_LT(textCounts, textBody);
  // The bar is reset (clear, then the second reset) before the body text and after the body.
  ASSERT_GE(textBody, 2);
  EXPECT_EQ(log[static_cast<size_t>(textBody - 2)], "clear");
  EXPECT_EQ(log[static_cast<size_t>(textBody - 1)], "netclear");
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[log.size() - 2], "clear");
  EXPECT_EQ(log[log.size() - 1], "netclear");
  // Progress percentages in between, never above 100.
  bool sawBar = false;
  for (const std::string& entry : log) {
    if (entry.rfind("bar:", 0) == 0) {
      sawBar = true;
      // Each bar entry is "bar:" followed by the integer percentage.
      const int percent = std::stoi(entry.substr(4));
      EXPECT_GE(percent, 0);
      EXPECT_LE(percent, 100);
    }
  }
  EXPECT_TRUE(sawBar);
}

// Each progress check shows how far through the file the reader stands: after the bounding box,
// after each section, and before the first record of each of the four large sections.
TEST_F(LoaderInfo, EachProgressCheckShowsTheShareOfTheFileReadSoFar) {
  // A version before 2.20 and one after it cover both section layouts, with float32 reals so the
  // box takes 24 bytes.
  for (const int32_t version : {kV210, kV250}) {
    SCOPED_TRACE(version);
    // The status log is reset between the two versions, so each comparison sees only its own bars.
    host::test::Reset();
    SceneDesc s = SmallScene(version, /*doubleReals=*/false);
    s.textures[0].image.resize(3000, 0x55);  // a texture section of a good share of the file
    // The layout gives each section's start and end offsets and the file size, from which the
    // expected bars are computed.
    const WrittenScene w = WriteSceneWithLayout(s);
    const Layout& l = w.layout;
    std::vector<std::string> expected;
    // A bar is the offset as a share of the file size, truncated by the int cast: offset 1500 of
    // 4000 bytes gives 37, not 38.
    const auto bar = [&](int64_t at) {
      expected.push_back("bar:" + std::to_string(static_cast<int>(static_cast<double>(at) /
                                                                   static_cast<double>(l.fileSize) * 100.0)));
    };
    // The box is six float32 reals, min then max, so its bar stands 24 bytes past the header.
    bar(l.headerEnd + 6 * 4);  // the bounding box of float32 reals
    for (int i = 0; i < kSectionCount; ++i) {
      const auto section = static_cast<Section>(i);
      // A negative start marks a section absent from this version. Such a section gives no bar.
      if (l.sectionStart[static_cast<size_t>(i)] < 0) continue;  // not in this version
      const bool large = section == Section::Point || section == Section::Uvw || section == Section::Normal ||
                         section == Section::Polygon;
      // Points, uvws, normals and polygons report before their first record. Every other section
      // reports when it ends.
      bar(large ? l.sectionStart[static_cast<size_t>(i)] : l.SectionEnd(section));
    }
    Open(s);
    ASSERT_EQ(loader->ReadInfo(), 0);
    ASSERT_EQ(loader->ReadScene(), 0);
    std::vector<std::string> bars;
    for (const std::string& entry : host::test::StatusLog()) {
      if (entry.rfind("bar:", 0) == 0) bars.push_back(entry);
    }
    // The bars must match in count and order, so an extra or missing progress check fails.
    EXPECT_EQ(bars, expected);
  }
}

// The scale is taken when ReadScene runs, not when ReadInfo ran.
TEST_F(LoaderInfo, ReadSceneTakesTheScalesAsTheyStandAfterTheDialog) {
  SceneDesc s = EmptyScene(kV250, true);
  s.points = {{1, 2, 3}};
  // No uv records: the scene has only the one point to read back.
  s.uvws = {};
  Open(s);
  ASSERT_EQ(loader->ReadInfo(), 0);
  settings.scale = 10;  // the options dialog changes it between the two reads
  ASSERT_EQ(loader->ReadScene(), 0);
  ExpectVector(loader->points[0], 10, 20, 30, "point");
}

// A second ReadScene must reset its counters. The stored count stays the same and the shader
// counters sum to it, instead of doubling.
TEST_F(LoaderInfo, ASecondReadStartsAfresh) {
  Open(SmallScene(kV250, true));
  ASSERT_EQ(loader->ReadInfo(), 0);
  ASSERT_EQ(loader->ReadScene(), 0);
  const host::Int32 polygons = loader->polygonStored;
  ASSERT_EQ(loader->ReadScene(), 0);
  EXPECT_EQ(loader->polygonStored, polygons);
  EXPECT_EQ(loader->shaderRead, 2);
  EXPECT_EQ(loader->shaders[0].polygonCount + loader->shaders[1].polygonCount, polygons);
}

// ------------------------------------------------------------------------------ "none" indices

// A light's element and a camera's camera set mean "none" when negative; the records hold -1 for
// every such value, so later stages see one value only.
TEST_F(LoaderInfo, EveryNegativeNoneIndexIsReadAsMinusOne) {
  // Ordinary negatives and INT32_MIN alike must become -1.
  for (const int32_t none : {-1, -2, -100, INT32_MIN}) {
    SceneDesc s = SmallScene(kV250, true);
    s.lights[0].elementIndex = none;  // the only light on the lamp element
    s.cameras[0].cameraSet = none;
    ASSERT_EQ(Load(s), 0) << none;
    EXPECT_EQ(loader->lights[0].elementIndex, -1) << none;
    EXPECT_EQ(loader->lights[1].elementIndex, -1) << none;
    // With its light's element set to none, the library part has no light naming it, so
    // `hasLights` stays false.
    EXPECT_FALSE(loader->elements[1].hasLights) << "a library part named by no light, " << none;
    EXPECT_EQ(loader->cameras[0].cameraSet, -1) << none;
    // The second camera's set is already none in the small scene and must also read as -1.
    EXPECT_EQ(loader->cameras[1].cameraSet, -1) << none;
  }
}

// ------------------------------------------------------------------- old lights' colour points

// A light of a file before 2.20 takes its colour from a point, which the reader has scaled with
// the others: the scale is divided out again, so the light keeps the stored colour, white as white.
struct OldLightColourCase {
  // Label of the case, also used as the test name.
  const char* what;
  // Length scale set before the load.
  double scale;
};

class LoaderOldLightColour : public SceneFileTest, public ::testing::WithParamInterface<OldLightColourCase> {};

TEST_P(LoaderOldLightColour, IsTheStoredValueOfItsColourPoint) {
  const OldLightColourCase& c = GetParam();
  // Both versions are before 2.20, so their lights take colours from points, read in both real
  // widths.
  for (const int32_t version : {kV210, kV213}) {
    for (const bool doubleReals : {true, false}) {
      SceneDesc s = SmallScene(version, doubleReals);
      // The appended point is the last index, and every light names it as its colour. Its
      // components are exact in float32, so both widths must give them back bit for bit.
      s.points.push_back({1.0, 0.5, 0.25});
      for (Light& light : s.lights) light.colourPoint = static_cast<int32_t>(s.points.size()) - 1;
      // Scales such as 1/2.54 don't divide back exactly in general, yet the comparisons below
      // demand the exact stored values.
      settings.scale = c.scale;
      ASSERT_EQ(Load(s), 0) << c.what;
      for (host::Int32 i = 0; i < loader->lightRead; ++i) {
        const AcLight& light = loader->lights[i];
        const std::string at = std::string(c.what) + ", version " + std::to_string(version) +
                               (doubleReals ? ", float64" : ", float32") + ", light " + std::to_string(i);
        // EXPECT_EQ rather than EXPECT_DOUBLE_EQ: the colour must be exactly the stored value, not
        // merely close.
        EXPECT_EQ(light.colour[0], 1.0) << at;
        EXPECT_EQ(light.colour[1], 0.5) << at;
        EXPECT_EQ(light.colour[2], 0.25) << at;
      }
    }
  }
}

// Each case's label serves as its test name, so labels use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Scales, LoaderOldLightColour,
                         ::testing::Values(OldLightColourCase{"unit", 1.0}, OldLightColourCase{"double", 2.0},
                                           OldLightColourCase{"centimetres", 0.01},
                                           OldLightColourCase{"inches", 1.0 / 2.54},
                                           OldLightColourCase{"feet", 1.0 / 0.3048},
                                           OldLightColourCase{"inches_to_centimetres", 2.54}),
                         [](const ::testing::TestParamInfo<OldLightColourCase>& p) { return std::string(p.param.what); });

// ------------------------------------------------------------------------------- file test

struct SceneFileCase {
  // The file name whose suffix is tested.
  const char* name;
  // The first bytes of the file as the test hands them over.
  std::string bytes;
  bool expected;
};

TEST(LoaderIsSceneFile, SuffixAndMagicDecide) {
  host::test::Reset();
  // The seven-letter prefix, then an eighth byte, then 56 filler bytes: a 64-byte buffer.
  const std::string magic = std::string("KLVOBIN") + '\x01' + std::string(56, 'x');
  // Only the suffix and the first seven bytes decide. An eighth byte of 1, 0 or 0xFF is accepted.
  // A changed or lower-case prefix, a missing or different suffix, or a trailing ".bak" is
  // refused.
  const SceneFileCase cases[] = {
      {"house.KELVO", magic, true},
      {"house.kelvo", magic, true},  // the host's suffix test ignores letter case
      {"house.KELVO", std::string("KLVOBIN") + '\0' + std::string(56, '\0'), true},
      {"house.KELVO", std::string("KLVOBIN") + '\xFF' + std::string(56, 'x'), true},
      {"house.KLV", magic, false},
      {"house", magic, false},
      {"house.KELVO.bak", magic, false},
      {"house.KELVO", std::string("KLVOBIX") + std::string(57, 'x'), false},
      {"house.KELVO", std::string("klvobin") + std::string(57, 'x'), false},
      {"house.KELVO", std::string(64, '\0'), false},
  };
  for (const SceneFileCase& c : cases) {
    EXPECT_EQ(cLoader::IsSceneFile(host::FileName(c.name), reinterpret_cast<const unsigned char*>(c.bytes.data()),
                                   static_cast<host::Int64>(c.bytes.size())),
              c.expected)
        << c.name;
  }
  // A buffer of four bytes, shorter than the prefix, is refused, and so is a null buffer whatever
  // size is passed.
  EXPECT_FALSE(cLoader::IsSceneFile(host::FileName("a.KELVO"), reinterpret_cast<const unsigned char*>("KLVO"), 4));
  EXPECT_FALSE(cLoader::IsSceneFile(host::FileName("a.KELVO"), nullptr, 64));
}

class LoaderFileChecks : public SceneFileTest {};

TEST_F(LoaderFileChecks, WrongSuffixAndEmptyFileAreRefused) {
  // A sound scene under the suffix "bin" is refused before its contents count.
  OpenBytes(WriteScene(SmallScene()), "bin");
  EXPECT_EQ(loader->ReadInfo(), IDS_ERR_NOSCENEFILE);
  OpenBytes({}, "KELVO");
  EXPECT_EQ(loader->ReadInfo(), IDS_ERR_EMPTYFILE);
  // An empty file is refused by ReadScene too, not only by ReadInfo.
  OpenBytes({}, "KELVO");
  EXPECT_EQ(loader->ReadScene(), IDS_ERR_EMPTYFILE);
}

// ------------------------------------------------------------------------------ versions

struct VersionCase {
  // Version code written into the header of an otherwise sound 2.50 scene.
  int32_t code;
  // Error code ReadInfo is expected to return.
  host::Int32 result;
  // Version text expected back.
  const char* text;
};

class LoaderRefusedVersion : public SceneFileTest, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(LoaderRefusedVersion, StopsAtTheVersionCode) {
  const VersionCase c = GetParam();
  SceneDesc s = SmallScene(kV250, true);
  // Only the version code changes, so any refusal comes from the code alone.
  s.header.version = c.code;
  Open(s);
  // The code is still kept in `version` and its text set, though the read stops.
  EXPECT_EQ(loader->ReadInfo(), c.result);
  EXPECT_EQ(Str(loader->versionText), c.text);
  EXPECT_EQ(loader->version, c.code);
  // Nothing after the version code is read, and the file stands at its start again.
  EXPECT_TRUE(loader->headerText1.IsEmpty());
  EXPECT_TRUE(loader->headerText2.IsEmpty());
  EXPECT_EQ(file.GetPosition(), 0);
  EXPECT_EQ(loader->shaderCount, 0);
  // The body read refuses every header failure as an unrecognised version.
  EXPECT_EQ(loader->ReadBody(), IDS_ERR_VERSIONUNKNOWN);
}

// The four known old codes give their labels and the "old version" error. Neighbouring codes,
// later majors, zero and a negative code all give "Unknown".
INSTANTIATE_TEST_SUITE_P(Codes, LoaderRefusedVersion,
                         ::testing::Values(VersionCase{20000, IDS_ERR_VERSIONOLD, "2.00"},
                                           VersionCase{20001, IDS_ERR_VERSIONOLD, "2.01"},
                                           VersionCase{20005, IDS_ERR_VERSIONOLD, "2.05"},
                                           VersionCase{20006, IDS_ERR_VERSIONOLD, "2.06"},
                                           VersionCase{20002, IDS_ERR_VERSIONUNKNOWN, "Unknown"},
                                           VersionCase{20014, IDS_ERR_VERSIONUNKNOWN, "Unknown"},
                                           VersionCase{20100, IDS_ERR_VERSIONUNKNOWN, "Unknown"},
                                           VersionCase{20300, IDS_ERR_VERSIONUNKNOWN, "Unknown"},
                                           VersionCase{30000, IDS_ERR_VERSIONUNKNOWN, "Unknown"},
                                           VersionCase{0, IDS_ERR_VERSIONUNKNOWN, "Unknown"},
                                           VersionCase{-20010, IDS_ERR_VERSIONUNKNOWN, "Unknown"}),
                         [](const ::testing::TestParamInfo<VersionCase>& param_info) {
                           // gtest names can't hold '-', so negative codes are named with "minus".
                           const int32_t code = param_info.param.code;
                           return (code < 0 ? "minus" + std::to_string(-code) : std::to_string(code));
                         });

// --------------------------------------------------------------------------------- texts

class LoaderTexts : public SceneFileTest {};

TEST_F(LoaderTexts, StoredNamesEndAtTheirFirstZeroAfterTheirCountOrAtTheEndOfTheirBuffer) {
  struct Case {
    std::string stored;
    bool utf8;
    std::string expected;
  };
  // Repeats a multi-byte character to build long names.
  const auto repeat = [](const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
  };
  const std::string e = "\xC3\xA9";       // é: two bytes of UTF-8
  const std::string euro = "\xE2\x82\xAC";  // €: three
  const std::string house = "\xF0\x9F\x8F\xA0";  // a house: four
  // With UTF-8 the reading buffer keeps 1024 bytes of whole characters. 512 é fill it exactly.
  // After "a", 511 é make 1023 bytes and the next would end at byte 1025, so it is dropped whole.
  // Likewise "ab" plus 340 € is 1022 bytes, "a" plus 341 € is exactly 1024, and "a" plus 255
  // houses is 1021. The 8-bit decoding keeps 256 one-byte characters, so a © byte pair cut at byte
  // 257 loses both bytes. A zero ends a name, and bytes beyond it are still consumed.
  const Case cases[] = {
      {"", true, ""},
      {"plain", true, "plain"},
      {std::string("ab\0cd", 5), true, "ab"},
      {std::string("\0abc", 4), true, ""},
      {"caf\xC3\xA9", true, "caf\xC3\xA9"},
      {"caf\xC3\xA9", false, "caf\xC3\xA9"},  // 8-bit: é is one byte in the file
      // A name longer than its reading buffer keeps the buffer's bytes, 1024 in UTF-8 ...
      {std::string(1024, 'u'), true, std::string(1024, 'u')},
      {std::string(1025, 'u'), true, std::string(1024, 'u')},
      {repeat(e, 700), true, repeat(e, 512)},
      // ... in whole characters: one that the buffer's end would split goes whole.
      {"a" + repeat(e, 700), true, "a" + repeat(e, 511)},
      {"ab" + repeat(euro, 400), true, "ab" + repeat(euro, 340)},
      {"a" + repeat(euro, 400), true, "a" + repeat(euro, 341)},
      {"a" + repeat(house, 300), true, "a" + repeat(house, 255)},
      // ... and 256 in the 8-bit decoding.
      {std::string(256, 'z'), false, std::string(256, 'z')},
      {std::string(300, 'z'), false, std::string(256, 'z')},
      // An 8-bit byte is a whole character, whatever it would be in UTF-8 (the © after the cut).
      {std::string(256, 'z') + "\xC2\xA9zz", false, std::string(256, 'z')},
      {std::string(255, 'z') + "\xC2\xA9zz", false, std::string(255, 'z') + "\xC2\xA9"},
      {std::string(2000, 'q') + std::string(1, '\0') + "tail", true, std::string(1024, 'q')},
      {std::string(20, 'q') + std::string(1, '\0') + std::string(2000, 't'), true, std::string(20, 'q')},
  };
  // Each case's name is stored as the first layer, followed by a layer named "after". That second
  // name shows the reader consumed the whole stored name.
  for (const Case& c : cases) {
    SceneDesc s = EmptyScene(kV250, true);
    s.header.utf8Strings = c.utf8;
    s.layers = {{c.stored}, {"after"}};
    // The expected size tells the cases apart in a failure message.
    ASSERT_EQ(Load(s), 0) << c.expected.size();
    ASSERT_EQ(loader->layerRead, 2);
    EXPECT_EQ(Str(loader->layers[0].name), c.expected);
    // Every stored byte was consumed: the next record is intact.
    EXPECT_EQ(Str(loader->layers[1].name), "after");
  }
}

// Names go into every object and console line made from them; paths and header texts are read
// once and kept whole.
TEST_F(LoaderTexts, EveryKindOfNameIsCutToItsBufferWhilePathsAndHeaderTextsStayWhole) {
  // 1500 bytes, well past the 1024-byte reading buffer that every name passes through.
  const std::string longName(1500, 'n');
  const std::string cut(1024, 'n');
  const std::string longText(1500, 'h');
  const std::string longPath = std::string(1500, 'p') + "/image.tif";
  SceneDesc s = EmptyScene(kV250, true);
  s.header.text1 = longText;
  s.header.text2 = longText;
  // Only the name matters here. The shader's other fields are minimal.
  s.shaders = {Shader{longName, 1, 0, {1, 1, 1}}};
  // The path of 1500 bytes plus "/image.tif" must come back whole, with its suffix found at the
  // end.
  s.textures = {{"t", longPath, {7}}};
  ShaderInternal textured;
  textured.hasTexture = true;
  // The internal record's texture name is a text, not a name, so it too must stay whole.
  textured.textureName = longText;
  s.internals = {textured};
  s.classes = {{4, longName}};
  s.stories = {{0, longName, 0, 3}};
  s.layers = {{longName}};
  Element part;
  part.name = longName;
  part.isLibraryPart = true;
  part.partName = longName;
  s.elements = {part};
  Light light;
  light.name = longName;
  s.lights = {light};
  s.cameraSets = {longName};
  Camera camera;
  camera.name = longName;
  camera.extraName = longName;
  // Camera set 0 names the single camera set, the one with the long name.
  camera.cameraSet = 0;
  s.cameras = {camera};
  ASSERT_EQ(Load(s), 0);
  const cLoader& L = *loader;
  // Each name field of the read records, paired with a label for failure messages.
  const std::pair<const char*, const host::String*> names[] = {
      {"shader", &L.shaders[0].name},      {"class", &L.classes[0].name},
      {"story", &L.stories[0].name},       {"layer", &L.layers[0].name},
      {"element", &L.elements[0].name},    {"part", &L.elements[0].partName},
      {"light", &L.lights[0].name},        {"camera set", &L.cameraSets[0]},
      {"camera", &L.cameras[0].name},      {"camera's second name", &L.cameras[0].extraName},
  };
  for (const auto& [what, name] : names) EXPECT_EQ(Str(*name), cut) << what;
  EXPECT_EQ(Str(L.headerText1), longText);
  EXPECT_EQ(Str(L.headerText2), longText);
  EXPECT_EQ(Str(L.textures[0].path), longPath);
  // The suffix comes from the end of the whole path, past the first 1024 bytes.
  EXPECT_EQ(Str(L.textures[0].suffix), "tif");
  EXPECT_EQ(Str(L.shaderInternals[0].textureName), longText);
}

// Texts are decoded as the names of the same file are: an 8-bit file stores é as one byte.
TEST_F(LoaderTexts, TextsOfAnEightBitFileAreDecodedAsItsNamesAre) {
  SceneDesc s = EmptyScene(kV250, true);
  s.header.utf8Strings = false;
  // The 8-bit file writes é as one byte. It must come back as the two UTF-8 bytes, in the
  // texture's name, path and derived file name.
  s.textures = {{"caf\xC3\xA9.tif", "C:/caf\xC3\xA9/caf\xC3\xA9.tif", {7}}};
  ShaderInternal textured;
  textured.hasTexture = true;
  textured.textureName = "C:/caf\xC3\xA9/caf\xC3\xA9.tif";
  s.internals = {textured};
  ASSERT_EQ(Load(s), 0);
  EXPECT_EQ(Str(loader->textures[0].name), "caf\xC3\xA9.tif");
  EXPECT_EQ(Str(loader->textures[0].path), "C:/caf\xC3\xA9/caf\xC3\xA9.tif");
  EXPECT_EQ(Str(loader->textures[0].fileName), "caf\xC3\xA9");
  EXPECT_EQ(Str(loader->shaderInternals[0].textureName), "C:/caf\xC3\xA9/caf\xC3\xA9.tif");
}

TEST_F(LoaderTexts, TheTextureNameFieldHoldsThirtyTwoBytes) {
  SceneDesc s = EmptyScene(kV250, true);
  // Three textures: a name filling all 32 bytes, an empty name with a path lacking a suffix, and a
  // short name with an empty path.
  s.textures = {{std::string(32, 'n'), "a/b/c.tif", {1, 2, 3}}, {"", "noext", {}}, {"short.png", "", {9}}};
  ASSERT_EQ(Load(s), 0);
  EXPECT_EQ(Str(loader->textures[0].name), std::string(32, 'n'));
  // File name and suffix are the last path part, split at its dot: "a/b/c.tif" gives "c" and
  // "tif".
  EXPECT_EQ(Str(loader->textures[0].fileName), "c");
  EXPECT_EQ(Str(loader->textures[0].suffix), "tif");
  EXPECT_EQ(Str(loader->textures[1].name), "");
  // A path without a dot gives the whole part as the file name and an empty suffix.
  EXPECT_EQ(Str(loader->textures[1].fileName), "noext");
  EXPECT_EQ(Str(loader->textures[1].suffix), "");
  // An empty image is a valid record.
  EXPECT_EQ(loader->textures[1].byteSize, 0u);
  EXPECT_EQ(Str(loader->textures[2].name), "short.png");
  ASSERT_EQ(loader->textures[2].byteSize, 1u);
  // The single image byte is read back unchanged.
  EXPECT_EQ(loader->textureData[2][0], 9);
}

TEST_F(LoaderTexts, FixedFieldsKeepWhatFitsAndConsumeTheRest) {
  struct Case {
    std::string name;
    std::string text;
    std::string expectedName;
    std::string expectedText;
  };
  // The parameter name field keeps 63 bytes and the text 255. The cases are: names and texts that
  // just fit, ones one byte too long, much longer ones, ones ended early by a zero, and empty
  // ones.
  const Case cases[] = {
      {std::string(63, 'n'), std::string(255, 't'), std::string(63, 'n'), std::string(255, 't')},
      {std::string(64, 'n'), std::string(256, 't'), std::string(63, 'n'), std::string(255, 't')},
      {std::string(100, 'n'), std::string(1000, 't'), std::string(63, 'n'), std::string(255, 't')},
      {std::string("C4D_A_B\0junk", 12), std::string("x\0y", 3), "C4D_A_B", "x"},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    SceneDesc s = EmptyScene(kV250, true);
    Light light;
    // The real after the text shows that the whole stored text was consumed. The text table reuses
    // the text as its first cell, so table cells are cut like text values.
    light.params.params = {Param::Text(c.name, c.text), Param::Real("C4D_AFTER_IT", 4.5),
                           Param::TextTable("C4D_CELLS_X", 1, 2, {c.text, "ok"})};
    s.lights = {light};
    ASSERT_EQ(Load(s), 0) << c.expectedName;
    const AcParamBlock& block = loader->lights[0].params;
    ASSERT_EQ(block.paramCount, 3);
    EXPECT_EQ(std::string(block.params[0].name), c.expectedName);
    EXPECT_EQ(std::string(block.params[0].value.text), c.expectedText);
    EXPECT_STREQ(block.params[1].name, "C4D_AFTER_IT");
    EXPECT_DOUBLE_EQ(block.params[1].value.real, 4.5);
    EXPECT_EQ(std::string(block.params[2].table[0].text), c.expectedText);
    EXPECT_STREQ(block.params[2].table[1].text, "ok");
  }
}

// ---------------------------------------------------------------------- parameter blocks

struct ParamTypeCase {
  const char* what;
  Param param;
  // Number of table cells expected, rows times the column count clamped to at least one.
  long cells;  // -1: no table
};

class LoaderParamTypes : public SceneFileTest, public ::testing::WithParamInterface<ParamTypeCase> {};

TEST_P(LoaderParamTypes, EachTypeReadsItsValueOrTable) {
  const ParamTypeCase& c = GetParam();
  // Each type is read in both real widths, since table cells and real values take the file's
  // width.
  for (bool doubleReals : {true, false}) {
    SceneDesc s = EmptyScene(kV250, doubleReals);
    s.shaders = {{"Mat", 0, 0, {}}};
    // The real parameter after the tested one only reads as 9 if the tested one's bytes were
    // consumed exactly.
    s.shaderC4Ds = {ParamBlock{{c.param, Param::Real("C4D_NEXT_ONE", 9)}}};
    ASSERT_EQ(Load(s), 0) << c.what;
    const XmlParam& p = loader->paramBlocks[0].params[0];
    EXPECT_EQ(p.type, c.param.type) << c.what;
    // A type without a table leaves the table pointer null and both sizes at 0.
    if (c.cells < 0) {
      EXPECT_EQ(p.table, nullptr) << c.what;
      EXPECT_EQ(p.rows, 0) << c.what;
      EXPECT_EQ(p.cols, 0) << c.what;
    } else {
      ASSERT_NE(p.table, nullptr) << c.what;
      EXPECT_EQ(p.rows, c.param.rows) << c.what;
      EXPECT_EQ(p.cols, c.param.cols) << c.what;
      for (long k = 0; k < c.cells; ++k) {
        if (c.param.type == 4) {
          EXPECT_EQ(std::string(p.table[k].text), c.param.textCells[static_cast<size_t>(k)]) << c.what;
          // A text cell leaves its real at 0, and a real cell leaves its text empty.
          EXPECT_EQ(p.table[k].real, 0.0) << c.what;
        } else {
          EXPECT_DOUBLE_EQ(p.table[k].real, Stored(s, c.param.realCells[static_cast<size_t>(k)])) << c.what;
          EXPECT_STREQ(p.table[k].text, "") << c.what;
        }
      }
    }
    if (c.param.type == 1) {
      EXPECT_DOUBLE_EQ(p.value.real, Stored(s, c.param.real));
    }
    if (c.param.type == 2) {
      EXPECT_EQ(std::string(p.value.text), c.param.text);
    }
    // The next parameter starts right after the table.
    EXPECT_DOUBLE_EQ(loader->paramBlocks[0].params[1].value.real, 9) << c.what;
  }
}

// n table cells 0.5, 1, 1.5, ...
std::vector<double> Halves(int n) {
  // Halves of integers are exact in float32, so Stored leaves these cells as they are.
  std::vector<double> cells;
  for (int i = 1; i <= n; ++i) cells.push_back(i * 0.5);
  return cells;
}

// Types beyond 4, such as 7 and -1, read as real tables. A table of 0 rows has no cells but a
// non-null array. Column counts of -3, -1 or INT32_MIN each count as one column.
INSTANTIATE_TEST_SUITE_P(
    Types, LoaderParamTypes,
    ::testing::Values(ParamTypeCase{"none", Param::None("C4D_A_NONE"), -1},
                      ParamTypeCase{"real", Param::Real("C4D_A_REAL", 0.1), -1},
                      ParamTypeCase{"text", Param::Text("C4D_A_TEXT", "hello"), -1},
                      ParamTypeCase{"reals 2x0", Param::RealTable("C4D_A_T3", 2, 0, {1.5, 2.5}), 2},
                      ParamTypeCase{"reals 2x3", Param::RealTable("C4D_A_T3", 2, 3, {1, 2, 3, 4, 5, 6}), 6},
                      ParamTypeCase{"texts 2x2", Param::TextTable("C4D_A_T4", 2, 2, {"a", "b", "c", "d"}), 4},
                      ParamTypeCase{"texts 3x0", Param::TextTable("C4D_A_T4", 3, 0, {"x", "y", "z"}), 3},
                      ParamTypeCase{"reals type 7", Param::RealTable("C4D_A_T7", 1, 2, {7, 8}, 7), 2},
                      ParamTypeCase{"reals type -1", Param::RealTable("C4D_A_TN", 2, 1, {-1, -2}, -1), 2},
                      ParamTypeCase{"empty table", Param::RealTable("C4D_A_T0", 0, 5, {}), 0},
                      // Most of what the file holds after the table's size: its cells are reals of
                      // the file's width, four bytes each in a file of float32 reals.
                      ParamTypeCase{"reals 10x10", Param::RealTable("C4D_A_T3", 10, 10, Halves(100)), 100},
                      // A negative column count is one column.
                      ParamTypeCase{"reals 2x-3", Param::RealTable("C4D_A_T3", 2, -3, {1.5, 2.5}), 2},
                      ParamTypeCase{"texts 3x-1", Param::TextTable("C4D_A_T4", 3, -1, {"x", "y", "z"}), 3},
                      ParamTypeCase{"reals 1x lowest", Param::RealTable("C4D_A_T3", 1, INT32_MIN, {4.5}), 1}),
    [](const ::testing::TestParamInfo<ParamTypeCase>& param_info) {
      // Characters other than letters and digits become underscores: "reals 2x-3" gives
      // "reals_2x_3".
      std::string n = param_info.param.what;
      for (char& ch : n) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return n;
    });

// Two of the four names parse, "C4D_VER_MAIN" and "C4D_CHSIZE_ANGLE_3". The name without
// separators and the one with a lower-case prefix don't, so `c4dCount` is 2.
TEST_F(LoaderTexts, ParamBlocksCountTheNamesThatParse) {
  SceneDesc s = EmptyScene(kV250, true);
  s.shaders = {{"One", 0, 0, {}}, {"Two \xC3\xA9", 0, 0, {}}};
  s.shaderC4Ds = {ParamBlock{{Param::Real("C4D_VER_MAIN", 2), Param::Real("noUnderscore", 1),
                              Param::Real("c4d_VER_SUB", 1), Param::Real("C4D_CHSIZE_ANGLE_3", 1)}},
                  ParamBlock{}};
  s.header.headerNumber = 77;
  ASSERT_EQ(Load(s), 0);
  EXPECT_EQ(loader->paramBlocks[0].paramCount, 4);
  EXPECT_EQ(loader->paramBlocks[0].c4dCount, 2);
  EXPECT_EQ(loader->paramBlocks[0].headerNumber, 77);
  EXPECT_STREQ(loader->paramBlocks[0].shaderName, "One");
  // An empty block still carries its shader's name, here with a UTF-8 character, and the header
  // number.
  EXPECT_EQ(loader->paramBlocks[1].paramCount, 0);
  EXPECT_EQ(loader->paramBlocks[1].params, nullptr);
  EXPECT_STREQ(loader->paramBlocks[1].shaderName, "Two \xC3\xA9");
  EXPECT_EQ(loader->paramBlocks[1].headerNumber, 77);
}

TEST_F(LoaderTexts, TheMaterialBlockHoldsItsShadersNameWhole) {
  SceneDesc s = EmptyScene(kV250, true);
  std::string longName;
  // 1100 two-byte characters make 2200 bytes, beyond the 1024-byte reading buffer.
  for (int i = 0; i < 1100; ++i) longName += "\xC3\xA9";  // 2200 bytes
  s.shaders = {{longName, 0, 0, {}}};
  s.shaderC4Ds = {ParamBlock{}};
  ASSERT_EQ(Load(s), 0);
  // The name keeps its reading buffer's 1024 bytes, which the block's field of 2 KB holds.
  EXPECT_EQ(Str(loader->shaders[0].name), longName.substr(0, 1024));
  // The block's name field copies the already-cut shader name, not the stored bytes.
  EXPECT_EQ(std::string(loader->paramBlocks[0].shaderName), longName.substr(0, 1024));
}

// ------------------------------------------------------------------------ parameter names

struct NameCase {
  std::string name;
  // Whether the name follows the grammar.
  bool valid;
  const char* group;
  const char* key;
  const char* fullName;
  // Number expected from a fourth part, 0 when there is none or it isn't a number.
  long index;
};

// The reference for the parse of the stored bytes, through the host's own strings: the name as
// Latin-1 text, split at every separator, the parts upper-cased and copied into the fixed fields,
// the fourth part's number.
bool ParseThroughStrings(const char* bytes, host::Int64 size, XmlParamName& parts) {
  // The expected result for a stored name field. The bytes are read as Latin-1 and split at every
  // '_'. The name needs three or four pieces and a first piece of exactly "C4D". The pieces are
  // upper-cased and copied into the fixed fields, and the fourth piece gives the number. A failing
  // name leaves `parts` untouched and returns false.
  host::StringArray pieces;
  SplitToArray(host::String::FromLatin1(bytes, size), "_", pieces);
  const host::Int32 n = pieces.GetCount();
  // The grammar cases below expect empty pieces to count: "C4D__KEY" has an empty group and
  // "C4D_A_B_" has an empty fourth piece.
  if ((n != 3 && n != 4) || pieces[0] != host::String("C4D")) return false;
  const host::String prefix = pieces[0].ToUpper();
  const host::String group = pieces[1].ToUpper();
  const host::String key = pieces[2].ToUpper();
  XmlParamName parsed{};
  prefix.CopyUtf8(parsed.prefix, sizeof parsed.prefix);
  group.CopyUtf8(parsed.group, sizeof parsed.group);
  key.CopyUtf8(parsed.key, sizeof parsed.key);
  (prefix + "_" + group + "_" + key).CopyUtf8(parsed.fullName, sizeof parsed.fullName);
  // A fourth piece that isn't a number gives 0: "C4D_A_B_x" is valid with index 0.
  parsed.index = n == 4 ? pieces[3].ParseInt32() : 0;
  parsed.valid = 1;
  parts = parsed;
  return true;
}

TEST(LoaderParamName, GrammarOfThreeOrFourParts) {
  host::test::Reset();
  // The prefix must be exactly "C4D", and a leading separator or a fifth part is refused. Group
  // and key are upper-cased. An 8-bit é (0xE9) becomes É, which the fields hold as UTF-8, 0xC3
  // 0x89.
  const NameCase cases[] = {
      {"C4D_CHSIZE_HORSIZE", true, "CHSIZE", "HORSIZE", "C4D_CHSIZE_HORSIZE", 0},
      {"C4D_PHO_FILE", true, "PHO", "FILE", "C4D_PHO_FILE", 0},
      {"C4D_pho_File", true, "PHO", "FILE", "C4D_PHO_FILE", 0},
      {"C4D_LIGHT_NAMES_2", true, "LIGHT", "NAMES", "C4D_LIGHT_NAMES", 2},
      {"C4D_A_B_-4", true, "A", "B", "C4D_A_B", -4},
      {"C4D_A_B_x", true, "A", "B", "C4D_A_B", 0},
      {"C4D_A_B_", true, "A", "B", "C4D_A_B", 0},
      {"C4D__KEY", true, "", "KEY", "C4D__KEY", 0},
      {"C4D_\xE9t\xE9_k", true, "\xC3\x89T\xC3\x89", "K", "C4D_\xC3\x89T\xC3\x89_K", 0},  // 8-bit text, upper-cased
      {"c4d_PHO_FILE", false, "", "", "", 0},
      {"C4d_PHO_FILE", false, "", "", "", 0},
      {"X4D_PHO_FILE", false, "", "", "", 0},
      {"C4D_PHO", false, "", "", "", 0},
      {"C4D", false, "", "", "", 0},
      {"", false, "", "", "", 0},
      {"noUnderscore", false, "", "", "", 0},
      {"C4D_A_B_1_2", false, "", "", "", 0},
      {"_C4D_A_B", false, "", "", "", 0},
  };
  for (const NameCase& c : cases) {
    // The name as a host string and as the stored Latin-1 bytes parse alike.
    for (const bool fromBytes : {false, true}) {
      XmlParamName parts{};
      const auto size = static_cast<host::Int64>(c.name.size());
      const bool parsed = fromBytes ? cLoader::ParseParamName(c.name.data(), size, parts)
                                    : ParseThroughStrings(c.name.data(), size, parts);
      SCOPED_TRACE(fromBytes ? "from bytes" : "through the host's strings");
      EXPECT_EQ(parsed, c.valid) << c.name;
      EXPECT_EQ(parts.valid, c.valid ? 1 : 0) << c.name;
      EXPECT_STREQ(parts.prefix, c.valid ? "C4D" : "") << c.name;
      EXPECT_STREQ(parts.group, c.group) << c.name;
      EXPECT_STREQ(parts.key, c.key) << c.name;
      EXPECT_STREQ(parts.fullName, c.fullName) << c.name;
      EXPECT_EQ(parts.index, c.index) << c.name;
    }
  }
}

TEST(LoaderParamName, LongPartsAreCutToTheirFields) {
  host::test::Reset();
  XmlParamName parts{};
  const std::string group(70, 'g');
  const std::string key(70, 'k');
  const std::string name = "C4D_" + group + "_" + key;
  ASSERT_TRUE(cLoader::ParseParamName(name.data(), static_cast<host::Int64>(name.size()), parts));
  // Each part field keeps 63 characters of the 70.
  EXPECT_EQ(std::string(parts.group), std::string(63, 'G'));
  EXPECT_EQ(std::string(parts.key), std::string(63, 'K'));
  // The full name field also keeps 63 characters, so it holds "C4D_" and 59 of the group's
  // letters, and none of the key.
  EXPECT_EQ(std::string(parts.fullName), ("C4D_" + std::string(70, 'G')).substr(0, 63));
}

TEST(LoaderParamName, AFailedParseLeavesTheDestination) {
  host::test::Reset();
  XmlParamName parts{};
  std::strcpy(parts.group, "KEEP");
  parts.index = 5;
  // A failed parse leaves the destination's fields as they were.
  EXPECT_FALSE(cLoader::ParseParamName("bad", 3, parts));
  EXPECT_STREQ(parts.group, "KEEP");
  EXPECT_EQ(parts.index, 5);
  EXPECT_EQ(parts.valid, 0);
}

// Both parses of one stored name field, each into a destination filled with the same pattern, so
// that bytes behind the texts and a destination left alone compare too.
void ExpectParsesAlike(const std::vector<char>& field) {
  const auto size = static_cast<host::Int64>(field.size());
  XmlParamName expected;
  XmlParamName actual;
  // Both destinations start with the same 0x5A pattern. The whole-field comparisons below
  // therefore also catch bytes written past a text's end, or a field one parser clears and the
  // other leaves.
  std::memset(static_cast<void*>(&expected), 0x5A, sizeof expected);
  std::memset(static_cast<void*>(&actual), 0x5A, sizeof actual);
  const bool expectedParsed = ParseThroughStrings(field.data(), size, expected);
  const bool actualParsed = cLoader::ParseParamName(field.data(), size, actual);
  // The name as shown in failure messages: the bytes up to the first zero, or the whole field.
  const std::string shown(field.data(), strnlen(field.data(), field.size()));
  EXPECT_EQ(actualParsed, expectedParsed) << shown;
  EXPECT_EQ(0, std::memcmp(actual.prefix, expected.prefix, sizeof actual.prefix)) << shown;
  EXPECT_EQ(0, std::memcmp(actual.group, expected.group, sizeof actual.group)) << shown << " -> " << expected.group;
  EXPECT_EQ(0, std::memcmp(actual.key, expected.key, sizeof actual.key)) << shown << " -> " << expected.key;
  EXPECT_EQ(0, std::memcmp(actual.fullName, expected.fullName, sizeof actual.fullName))
      << shown << " -> " << expected.fullName;
  EXPECT_EQ(actual.index, expected.index) << shown;
  EXPECT_EQ(actual.valid, expected.valid) << shown;
}

// A name field as the reader holds it: the name, then zeros up to the field's size.
std::vector<char> NameField(const std::string& name) {
  // The field is as long as the parameter's name buffer. A longer test name gives a longer vector,
  // holding no terminating zero.
  constexpr std::size_t kFieldSize = sizeof(XmlParam{}.name);
  std::vector<char> field(std::max(kFieldSize, name.size()), '\0');
  std::copy(name.begin(), name.end(), field.begin());
  return field;
}

TEST(LoaderParamName, TheStoredBytesParseAsTheHostStringsParseTrickyNames) {
  host::test::Reset();
  const std::string g62(62, 'g');
  // Tricky names: empty and surplus parts, prefixes differing by case, a blank or an extra letter,
  // and numbers with signs, blanks, control characters, hexadecimal and octal forms, or values
  // beyond 32 and 64 bits. They also cover Latin-1 letters that do or don't have upper cases.
  // Finally, parts just around the 63-byte field limit, ending in a character that takes two bytes
  // as UTF-8.
  const std::string names[] = {
      // Empty parts, too few and too many parts.
      "C4D__", "C4D___", "C4D____", "C4D_", "_", "__", "", "C4D_a", "C4D__k_",
      // The prefix only in capitals, whole.
      "c4d_a_b", "C4D _a_b", " C4D_a_b", "C4D\xE9_a_b", "C4DD_a_b",
      // The fourth part's number: signs, blanks, overflow, what is no number.
      "C4D_a_b_12", "C4D_a_b_+12", "C4D_a_b_-12", "C4D_a_b_ 12\t", "C4D_a_b_\r\n-7 ", "C4D_a_b_+-1",
      "C4D_a_b_-", "C4D_a_b_+", "C4D_a_b_ ", "C4D_a_b_1 2", "C4D_a_b_1x", "C4D_a_b_0x10", "C4D_a_b_007",
      "C4D_a_b_2147483647", "C4D_a_b_2147483648", "C4D_a_b_-2147483648", "C4D_a_b_-2147483649",
      "C4D_a_b_9223372036854775807", "C4D_a_b_9223372036854775808", "C4D_a_b_-9223372036854775808",
      "C4D_a_b_99999999999999999999", "C4D_a_b_\xB9", "C4D_a_b_\xA0" "1", "C4D_a_b_\v1", "C4D_a_b_\f1",
      // Latin-1 letters and signs upper-cased by the host's rules, or kept.
      "C4D_\xE0\xE9\xFE_\xF7\xFF\xDF\xB5", "C4D_\xC0\xDE\xD7_\x80\x9F\xA0\xBF", "C4D_\x01\x7F_\x1F",
      // Long parts cut at their fields, never inside a character.
      "C4D_" + g62 + "_k", "C4D_" + g62 + "g_k", "C4D_" + g62 + "gg_k", "C4D_" + g62 + "\xE9_k",
      "C4D_" + std::string(61, 'g') + "\xE9_k", "C4D_" + std::string(31, '\xE9') + "_" + std::string(31, '\xFF'),
      "C4D_" + std::string(29, 'g') + "_" + std::string(29, 'k') + "\xE9", "C4D_" + std::string(29, 'g') + "_" +
      std::string(28, 'k') + "\xE9", "C4D_" + std::string(29, 'g') + "_" + std::string(30, 'k') + "\xE9",
  };
  for (const std::string& name : names) ExpectParsesAlike(NameField(name));
  // A field filled to its end without a zero: the name is the whole field.
  for (const std::size_t keyLength : {28u, 29u, 30u}) {
    // The prefix, 29 g's and a separator make 34 bytes, so the key ends at byte 34 + keyLength.
    std::vector<char> field = NameField("C4D_" + std::string(29, 'g') + "_" + std::string(keyLength, 'k'));
    // Filling the rest of the field with 0xE9 leaves no zero, so the key runs to the field's end.
    std::fill(field.begin() + static_cast<std::ptrdiff_t>(34 + keyLength), field.end(), '\xE9');
    ExpectParsesAlike(field);
  }
  std::vector<char> field = NameField("C4D_a_b_");
  // Digits to the end of the field make a fourth part ended by the field boundary instead of by a
  // zero.
  std::fill(field.begin() + 8, field.end(), '7');
  ExpectParsesAlike(field);
}

TEST(LoaderParamName, TheStoredBytesParseAsTheHostStringsParseRandomNames) {
  host::test::Reset();
  // Names that mostly begin right and are made of what the grammar treats apart: separators,
  // signs, digits, blanks, letters of either case in and beyond ASCII, and zeros that end them.
  const char kLetters[] = "__4CDcd+-09 \t\raz\xE0\xE9\xF7\xFE\xFF\xDF\xB5\xC0\x80\x01";
  // A zero is the last character of the alphabet. It can be drawn only when the sixteen-to-one
  // draw widens the range, so zeros that end a name early are rare.
  const std::string alphabet = std::string(kLetters, sizeof kLetters - 1) + '\0';
  // A fixed seed gives the same 20000 names in each run, so any failure can be repeated.
  std::mt19937 random(20261214);
  constexpr int kNames = 20000;
  for (int i = 0; i < kNames; ++i) {
    std::vector<char> field = NameField("");
    std::size_t at = 0;
    // Three names in four begin with the valid prefix, so most of them reach the later parts of
    // the grammar.
    if (random() % 4 != 0) {
      for (const char c : std::string_view("C4D_")) field[at++] = c;
    }
    // Short names, names up to the field's end, and names that fill it without a zero.
    const std::size_t length = random() % 3 == 0 ? field.size() : at + random() % (field.size() - at);
    while (at < length) {
      // One draw in eight gives a separator, one in eight a digit, and the rest an alphabet
      // character.
      const auto pick = random() % 8;
      if (pick == 0) {
        field[at++] = '_';
      } else if (pick == 1) {
        field[at++] = static_cast<char>('0' + random() % 10);
      } else {
        field[at++] = alphabet[random() % (alphabet.size() - (random() % 16 == 0 ? 0 : 1))];
      }
    }
    ExpectParsesAlike(field);
    if (::testing::Test::HasFailure()) break;  // one name shows the fault
  }
}

// ---------------------------------------------------------------------------- fan splitting

struct FanCase {
  int corners;
  // Source records of the tested polygon after splitting.
  int stored;     // records stored after splitting
  // Expected count of fan triangles.
  int triangles;  // fan triangles counted
};

class LoaderFans : public SceneFileTest, public ::testing::WithParamInterface<FanCase> {};

TEST_P(LoaderFans, RecordsSplitIntoTrianglesAroundTheFirstCorner) {
  const FanCase c = GetParam();
  SceneDesc s = EmptyScene(kV220, true);
  s.shaders = {{"S", 0, 0, {}}};
  s.classes = {{0, "C"}};
  s.stories = {{0, "St", 0, 0}};
  s.layers = {{"L"}};
  s.elements = {Element{}};
  // Twelve distinct points, enough for the largest case of twelve corners.
  for (int i = 0; i < 12; ++i) s.points.push_back({static_cast<double>(i), 0, 0});
  Polygon p;
  std::vector<Uv> uv;
  for (int k = 0; k < c.corners; ++k) {
    // Corner k names point 11 - k, so point indices run backwards. The uv (k, k/10) identifies the
    // corner.
    p.points.push_back(11 - k);
    uv.push_back({static_cast<double>(k), static_cast<double>(k) / 10});
  }
  s.polygons = {p, Polygon{0, 0, {0, 1, 2}}};  // a triangle after it shows the order
  s.uvws = {uv, {{0, 0}, {0, 0}, {0, 0}}};
  ASSERT_EQ(Load(s), 0);
  // The trailing triangle adds one stored record to those of the tested polygon.
  ASSERT_EQ(loader->polygonStored, c.stored + 1);
  ASSERT_EQ(loader->uvwStored, c.stored + 1);
  EXPECT_EQ(loader->fanTriangles, c.triangles);
  const int recordCorners = c.corners == 3 || c.corners == 4 ? c.corners : 3;
  // Six corners give 4 triangles of 3 corners plus the trailing triangle's 3: 15 corners.
  EXPECT_EQ(loader->cornerTotal, c.stored * recordCorners + 3);
  EXPECT_EQ(loader->elements[0].polygonCount, c.stored + 1);
  EXPECT_EQ(loader->shaders[0].cornerCount, c.stored * recordCorners + 3);
  EXPECT_EQ(loader->layers[0].polygonCount, c.stored + 1);
  EXPECT_EQ(loader->classes[0].cornerCount, c.stored * recordCorners + 3);
  EXPECT_EQ(loader->stories[0].polygonCount, c.stored + 1);
  for (int r = 0; r < c.stored; ++r) {
    const AcPolygon& poly = loader->polygons[r];
    const AcUvw& uvw = loader->uvws[r];
    ASSERT_EQ(poly.cornerCount, recordCorners);
    ASSERT_EQ(uvw.cornerCount, recordCorners);
    std::vector<int> corners;
    if (recordCorners == 3 && c.corners > 4) {
      // Fan triangle r takes corners 0, r + 1 and r + 2.
      corners = {0, r + 1, r + 2};
    } else {
      for (int k = 0; k < recordCorners; ++k) corners.push_back(k);
    }
    for (int k = 0; k < recordCorners; ++k) {
      EXPECT_EQ(poly.pointIndex[k], 11 - corners[static_cast<size_t>(k)]) << "record " << r;
      EXPECT_DOUBLE_EQ(uvw.corners[k].u, corners[static_cast<size_t>(k)]) << "record " << r;
      // No texture scale is set in this test: u comes back as stored, and v comes back negated.
      EXPECT_DOUBLE_EQ(uvw.corners[k].v, -corners[static_cast<size_t>(k)] / 10.0) << "record " << r;
    }
  }
  // The trailing triangle's third point, 2, must be the last stored record, after all of the split
  // polygon's records.
  EXPECT_EQ(loader->polygons[c.stored].pointIndex[2], 2);
}

// 0 to 2 corners are dropped, 3 and 4 are kept whole, and m corners beyond 4 give m - 2 triangles.
INSTANTIATE_TEST_SUITE_P(Corners, LoaderFans,
                         ::testing::Values(FanCase{0, 0, 0}, FanCase{1, 0, 0}, FanCase{2, 0, 0}, FanCase{3, 1, 0},
                                           FanCase{4, 1, 0}, FanCase{5, 3, 3}, FanCase{6, 4, 4},
                                           FanCase{12, 10, 10}),
                         [](const ::testing::TestParamInfo<FanCase>& param_info) {
                           return std::to_string(param_info.param.corners) + "_corners";
                         });

TEST_F(LoaderFans, ThirtyHexagonsGiveOneHundredTwentyTriangles) {
  SceneDesc s = EmptyScene(kV250, false);
  s.shaders = {{"S", 0, 0, {}}};
  s.classes = {{0, "C"}};
  s.stories = {{0, "St", 0, 0}};
  s.layers = {{"L"}};
  s.elements = {Element{}};
  s.points.resize(6);
  // Each hexagon gives four triangles, so 30 give 120.
  for (int i = 0; i < 30; ++i) s.polygons.push_back({0, 0, {0, 1, 2, 3, 4, 5}});
  ASSERT_EQ(Load(s), 0);
  EXPECT_EQ(loader->polygonStored, 120);
  EXPECT_EQ(loader->fanTriangles, 120);
  EXPECT_EQ(loader->polygonCapacity, 30 + 100000);
  EXPECT_EQ(loader->uvwStored, 0);
  // Without uvw source records, no uvw array is allocated and its capacity stays 0.
  EXPECT_EQ(loader->uvwCapacity, 0);  // no uvw source records, no array
  EXPECT_EQ(loader->uvws, nullptr);
}

// The counts of the elements, classes, stories, layers and shaders against counts made in the test
// from the stored polygons, on a scene whose consecutive polygons share their element and shader
// in runs of one to four, change the element alone, the shader alone or both, and include fans and
// dropped records; sound, and with the polygon section ending early.
struct GroupCountCase {
  const char* name;
  // Whether the polygon section reads through, hits an out-of-range point index, or ends with the
  // file cut short.
  enum { Sound, BadPointIndex, BodyCut } ending;
  int record;  // the source record where the section ends early
};

class LoaderGroupCounts : public SceneFileTest, public ::testing::WithParamInterface<GroupCountCase> {};

TEST_P(LoaderGroupCounts, HoldEveryStoredPolygonOnceWhateverItsNeighbours) {
  const GroupCountCase c = GetParam();
  SceneDesc s = EmptyScene(kV250, false);
  s.shaders = {{"A", 0, 0, {}}, {"B", 0, 0, {}}, {"C", 0, 0, {}}};
  s.classes = {{0, "C0"}, {1, "C1"}};
  s.stories = {{0, "S0", 0, 0}, {1, "S1", 0, 0}};
  s.layers = {{"L0"}, {"L1"}, {"L2"}};
  // Elements 0 to 4 go to layers 0,1,2,0,1, classes 0,1,0,1,0 and stories 0,0,1,1,0. Each group
  // gathers polygons from several elements.
  for (int e = 0; e < 5; ++e) {
    Element element;
    element.layerIndex = e % 3;
    element.classIndex = e % 2;
    element.storyIndex = (e / 2) % 2;
    s.elements.push_back(element);
  }
  s.points.resize(8);
  // The cycle of corner counts mixes quads and triangles kept whole, five- and six-corner fans,
  // and two- and zero-corner records that are dropped.
  const int corners[] = {3, 4, 6, 4, 2, 3, 5, 4, 0};
  int source = 0;
  // 30 runs of 1 to 4 records give 73 source records. The element changes every two runs and the
  // shader every three, so some run boundaries change only one of them and others change both.
  for (int run = 0; run < 30; ++run) {
    for (int k = 0; k <= run % 4; ++k, ++source) {
      Polygon p;
      p.elementIndex = (run / 2) % 5;
      p.shaderIndex = (run / 3) % 3;
      for (int q = 0; q < corners[source % std::size(corners)]; ++q) p.points.push_back(q);
      s.polygons.push_back(p);
    }
  }
  ASSERT_GT(source, c.record);
  Damage damage;
  // Record 41's point index is set to 99, beyond the 8 points, inside a run.
  if (c.ending == GroupCountCase::BadPointIndex) damage.Set(Section::Polygon, c.record, Field::PointIndex, 99);
  if (c.ending == GroupCountCase::BodyCut) {
    // The file ends 6 bytes into record 41, inside that record.
    damage.bodyCutAt = WriteSceneWithLayout(s).layout.recordStart[static_cast<int>(Section::Polygon)]
                                                                  [static_cast<size_t>(c.record)] + 6;
  }
  const host::Int32 result = Load(s, damage);
  // Only the sound ending may succeed. Both early endings must return an error.
  EXPECT_EQ(result == 0, c.ending == GroupCountCase::Sound) << result;
  const cLoader& L = *loader;
  // Records read before the early end stay stored, and their counts must still add up.
  ASSERT_GT(L.polygonStored, 0);
  std::vector<int> polys[5], cornerSums[5];
  const size_t sizes[5] = {s.elements.size(), s.classes.size(), s.stories.size(), s.layers.size(), s.shaders.size()};
  for (int g = 0; g < 5; ++g) {
    polys[g].resize(sizes[g]);
    cornerSums[g].resize(sizes[g]);
  }
  // Expected counts are rebuilt from what was actually stored. Each stored record is credited to
  // its element, that element's class, story and layer, and its shader.
  for (host::Int32 j = 0; j < L.polygonStored; ++j) {
    const AcPolygon& p = L.polygons[j];
    const Element& e = s.elements[static_cast<size_t>(p.elementIndex)];
    const int at[5] = {p.elementIndex, e.classIndex, e.storyIndex, e.layerIndex, p.shaderIndex};
    for (int g = 0; g < 5; ++g) {
      polys[g][static_cast<size_t>(at[g])] += 1;
      cornerSums[g][static_cast<size_t>(at[g])] += p.cornerCount;
    }
  }
  // The read polygon and corner counters of group g's member i, in the same group order as `at`.
  const auto counts = [&L](int g, size_t i) {
    const auto index = static_cast<host::Int32>(i);
    switch (g) {
      case 0: return std::pair(L.elements[index].polygonCount, L.elements[index].cornerCount);
      case 1: return std::pair(L.classes[index].polygonCount, L.classes[index].cornerCount);
      case 2: return std::pair(L.stories[index].polygonCount, L.stories[index].cornerCount);
      case 3: return std::pair(L.layers[index].polygonCount, L.layers[index].cornerCount);
      default: return std::pair(L.shaders[index].polygonCount, L.shaders[index].cornerCount);
    }
  };
  const char* groups[5] = {"element", "class", "story", "layer", "shader"};
  for (int g = 0; g < 5; ++g) {
    for (size_t i = 0; i < sizes[g]; ++i) {
      const auto [polygonCount, cornerCount] = counts(g, i);
      EXPECT_EQ(polygonCount, polys[g][i]) << groups[g] << " " << i;
      EXPECT_EQ(cornerCount, cornerSums[g][i]) << groups[g] << " " << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Endings, LoaderGroupCounts,
                         ::testing::Values(GroupCountCase{"sound", GroupCountCase::Sound, 0},
                                           GroupCountCase{"a_point_index_out_of_range_inside_a_run",
                                                          GroupCountCase::BadPointIndex, 41},
                                           GroupCountCase{"the_body_cut_inside_a_record", GroupCountCase::BodyCut,
                                                          41}),
                         [](const ::testing::TestParamInfo<GroupCountCase>& param_info) {
                           return std::string(param_info.param.name);
                         });

// Sized once from the scan, or grown as they fill: the same records and the same capacity.
TEST_F(LoaderFans, ArraysGrowByOneHundredThousandAndKeepTheirRecords) {
  // One source record of 100010 corners gives 100008 triangles: more than the first array holds.
  SceneDesc s = EmptyScene(kV250, false);
  s.shaders = {{"S", 0, 0, {}}};
  s.classes = {{0, "C"}};
  s.stories = {{0, "St", 0, 0}};
  s.layers = {{"L"}};
  s.elements = {Element{}};
  s.points.resize(7);
  // 100010 corners give 100008 triangles, beyond the first capacity of 1 + 100000 records.
  const int m = 100010;
  Polygon big;
  std::vector<Uv> uv;
  for (int k = 0; k < m; ++k) {
    // Corner k names point k % 7, so fan triangle r is (0, (r + 1) % 7, (r + 2) % 7).
    big.points.push_back(k % 7);
    uv.push_back({static_cast<double>(k % 1000), 0});
  }
  s.polygons = {big};
  s.uvws = {uv};
  for (const bool presized : {true, false}) {
    SCOPED_TRACE(presized ? "sized from the scan" : "grown as they fill");
    // The same file is read once with arrays sized in advance and once with arrays grown as
    // records arrive.
    Open(s).presizeArrays = presized;
    ASSERT_EQ(LoadOpened(), 0);
    ASSERT_EQ(loader->polygonStored, m - 2);
    ASSERT_EQ(loader->uvwStored, m - 2);
    // One growth of 100000 takes the capacity from 100001 to 200001 on either path.
    EXPECT_EQ(loader->polygonCapacity, 1 + 200000);
    EXPECT_EQ(loader->uvwCapacity, 1 + 200000);
    // Records on both sides of the first array's end must hold their own corners after growth.
    for (int r : {0, 99999, 100000, 100001, m - 3}) {
      EXPECT_EQ(loader->polygons[r].pointIndex[0], 0) << r;
      EXPECT_EQ(loader->polygons[r].pointIndex[1], (r + 1) % 7) << r;
      EXPECT_EQ(loader->polygons[r].pointIndex[2], (r + 2) % 7) << r;
      EXPECT_DOUBLE_EQ(loader->uvws[r].corners[2].u, (r + 2) % 1000) << r;
    }
    // Every triangle credits three corners to the single element: 3 × 100008.
    EXPECT_EQ(loader->elements[0].cornerCount, 3 * (m - 2));
  }
}

}  // namespace
