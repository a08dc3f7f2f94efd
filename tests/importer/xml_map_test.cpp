/*
 * Tests cXmlMap, the tables that turn names read from XML into host ids, kinds and defaults,
 * grouped by family (the built-in family is "ALL"). Each test builds the tables through the
 * fixture, which resets the host test harness first and clears the console after construction, so
 * every console line a test then sees comes from the lookup or operation under test. Parameterized
 * suites cover enumeration values, light parameters, lookups that miss, and the create and add
 * operations reached through XmlMapAccess. The last test makes allocations fail at each step of
 * the build. Console text is compared line by line, so the wording of the mapper's messages is
 * part of what these tests pin down.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/testing.h"
#include "host_values.h"
#include "import_XmlMap.h"
#include "import_XmlMapTables.h"
#include "import_XmlValue.h"
#include "xml_map_access.h"

namespace {

using kelvo_test::SameValue;
using kelvo_test::XmlMapAccess;
using Lines = std::vector<std::string>;

// The banner uses the same 43-dash rule above and below the title.
const std::string kBannerRule(43, '-');
// Four lines: rule, title, rule and an empty line. Construction prints exactly these, and the
// allocation test checks the first four console lines against this list.
const Lines kBanner = {kBannerRule, "       Xml Mapper", kBannerRule, ""};
// Family key of the built-in tables. A lookup under "all" misses, so lookups compare family names
// exactly as given.
const host::String kAll("ALL");

// Shorthand that keeps the lambdas in the miss and operation tables on one line.
host::String S(const char* text) { return host::String(text); }

class XmlMapTest : public ::testing::Test {
 protected:
  // Resets the harness before each test so console lines, allocation-failure settings and
  // out-of-memory counts from an earlier test do not carry over.
  void SetUp() override { host::test::Reset(); }

  // Tables at the given scale, the banner taken off the console.
  cXmlMap& Build(double scale = 1.0) {
    // emplace destroys any map built earlier in the same test before constructing the new one. The
    // rescale test relies on this when it calls Build once per case, and any reference returned by
    // an earlier Build then dangles.
    map_.emplace(scale);
    // Drops the banner, so the tests that check for an empty console see only what happened after
    // construction.
    host::test::ClearConsole();
    return *map_;
  }

  // Held in an optional because cXmlMap needs its scale at construction. The fixture owns it, so
  // the reference Build returns stays valid for the rest of the test.
  std::optional<cXmlMap> map_;
};

// ---- construction ----

TEST_F(XmlMapTest, ConstructionPrintsTheBannerAndNothingElse) {
  // Constructed directly rather than through Build, so the banner is still on the console to be
  // compared.
  const cXmlMap map(1.0);
  EXPECT_EQ(host::test::ConsoleLines(), kBanner);
}

// Counts every built-in table against fixed totals, so adding or removing a row from any of the
// built-in lists makes this test fail until the numbers are updated.
TEST_F(XmlMapTest, ConstructionFilesEveryBuiltInEntry) {
  cXmlMap& map = Build();
  EnumMap* enums = XmlMapAccess::Enums(map);
  ASSERT_NE(enums, nullptr);
  EXPECT_EQ(enums->Count(), 13);
  host::Int32 enumValues = 0;
  for (const XmlEnumRow& row : BuiltInEnums()) {
    // ASSERT stops the test at the first id that has no entry, and the streamed id names that id
    // in the failure.
    auto* values = enums->Find(row.id);
    ASSERT_NE(values, nullptr) << row.id;
    enumValues += values->value.Count();
  }
  // "Linear Knot" and "Inverse Volumetric" are also filed without their blanks.
  EXPECT_EQ(enumValues, 107 + 2);

  LightChannelMap* channels = XmlMapAccess::Channels(map);
  ASSERT_NE(channels, nullptr);
  EXPECT_EQ(channels->Count(), 8);
  host::Int32 lightParams = 0;
  for (const char* name : {"GEN", "DET", "VIS", "PHO", "CAU", "NOI", "SHA", "LEN"}) {
    auto* channel = channels->Find(host::String(name));
    ASSERT_NE(channel, nullptr) << name;
    // Each channel also stores its own name, which must equal the key it is filed under.
    EXPECT_EQ(channel->value.name, host::String(name));
    lightParams += channel->value.params.Count();
  }
  // Total number of parameter rows across the eight channels. The EveryBuiltInRow test walks the
  // same rows through the lookups.
  EXPECT_EQ(lightParams, 112);

  const ShaderMaps shaders = XmlMapAccess::Shaders(map);
  ASSERT_NE(shaders.byName, nullptr);
  ASSERT_NE(shaders.byId, nullptr);
  // Three shaders (GRADIENTRGB 1001, GRADIENTBASE 1002 and GKRGB 1003, see the gradient test),
  // each filed once in the name map and once in the id map.
  EXPECT_EQ(shaders.byName->Count(), 3);
  EXPECT_EQ(shaders.byId->Count(), 3);

  DefaultMap* defaults = XmlMapAccess::Defaults(map);
  ASSERT_NE(defaults, nullptr);
  EXPECT_EQ(defaults->family, kAll);
  EXPECT_EQ(defaults->sets.Count(), 3);
  host::Int32 defaultParams = 0;
  for (const char* name : {"LIGHTGRRGBKNOTS1", "LIGHTGRRGBKNOTS2", "LIGHTGRRGB"}) {
    auto* set = defaults->sets.Find(host::String(name));
    ASSERT_NE(set, nullptr) << name;
    // Default sets keep their parameters in a container whose size is the count field, not
    // Count(). The total 11 is 5 for each knot set plus the single KNOTS entry of LIGHTGRRGB.
    defaultParams += set->value.params.count;
  }
  EXPECT_EQ(defaultParams, 11);
  // The full build prints nothing beyond the banner, which Build already took off the console.
  EXPECT_TRUE(host::test::ConsoleLines().empty());
}

// ---- enumerations ----

struct EnumCase {
  // Enumeration id. Under it the same name can carry a different value than under another id.
  host::Int32 id;
  const char* name;
  // Value the name must resolve to.
  host::Int32 value;
};
// Lets gtest name a failing case by its id and name instead of dumping the struct's bytes.
void PrintTo(const EnumCase& c, std::ostream* os) { *os << c.id << " '" << c.name << "'"; }

// Combines the fixture with the parameter interface, so every case gets freshly built tables.
class XmlEnumLookupTest : public XmlMapTest, public ::testing::WithParamInterface<EnumCase> {};

TEST_P(XmlEnumLookupTest, FindsTheValueInAnyLetterCase) {
  const cXmlMap& map = Build();
  // FindEnumValue takes the family, the enumeration id and the name, and returns null when nothing
  // matches.
  const EnumValue* found = map.FindEnumValue(kAll, GetParam().id, host::String(GetParam().name));
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->value, GetParam().value);
  EXPECT_TRUE(host::test::ConsoleLines().empty());
}

// The cases show that enumeration lookups ignore letter case and blanks: "InverseVolumetric" and
// "INVERSEVOLUMETRIC" both find the value filed as "Inverse Volumetric". A name can mean different
// things under different ids; for example, "Custom" is 8 under 210 and 1 under 211. Under 210 the
// names are digits, such as "250" for 0.
INSTANTIATE_TEST_SUITE_P(
    Enumerations, XmlEnumLookupTest,
    ::testing::Values(EnumCase{202, "Inverse Volumetric", 3}, EnumCase{202, "inverse volumetric", 3},
                      EnumCase{202, "InverseVolumetric", 3}, EnumCase{202, "INVERSEVOLUMETRIC", 3},
                      EnumCase{101, "Linear Knot", 3}, EnumCase{101, "linearknot", 3},
                      EnumCase{101, "SmoothKnot", 2}, EnumCase{101, "Linear", 4}, EnumCase{201, "Omni", 0},
                      EnumCase{201, "OMNI", 0}, EnumCase{201, "SquareParallelSpot", 6},
                      EnumCase{203, "ObjectSpline", 6}, EnumCase{204, "area", 3},
                      EnumCase{205, "InverseSquare", 10}, EnumCase{206, "CD", 1}, EnumCase{207, "InverseCubic", 4},
                      EnumCase{208, "VisibleLight", 2}, EnumCase{209, "wavyturbulence", 3},
                      EnumCase{210, "250", 0}, EnumCase{210, "Custom", 8}, EnumCase{211, "Custom", 1},
                      EnumCase{211, "Candle", 23}, EnumCase{212, "Sun2", 16}, EnumCase{212, "cinemar4", 3}));

// Every other value of the thirteen enumerations, each under its own id.
INSTANTIATE_TEST_SUITE_P(
    EveryOtherValue, XmlEnumLookupTest,
    ::testing::Values(EnumCase{101, "CubicKnot", 0}, EnumCase{101, "CubicBias", 1}, EnumCase{101, "None", 5},
                      EnumCase{101, "ExponentUp", 6}, EnumCase{101, "ExponentDown", 7}, EnumCase{101, "Blend", 8},
                      EnumCase{201, "Spot", 1}, EnumCase{201, "Area", 8}, EnumCase{201, "Infinite", 3},
                      EnumCase{201, "IES", 9}, EnumCase{201, "SquareSpot", 2}, EnumCase{201, "Parallel", 4},
                      EnumCase{201, "ParallelSpot", 5}, EnumCase{202, "None", 0}, EnumCase{202, "Visible", 1},
                      EnumCase{202, "Volumetric", 2}, EnumCase{203, "Disc", 0}, EnumCase{203, "Rectangle", 1},
                      EnumCase{203, "Sphere", 2}, EnumCase{203, "Cylinder", 3}, EnumCase{203, "Cube", 4},
                      EnumCase{203, "Hemisphere", 5}, EnumCase{203, "Line", 7}, EnumCase{203, "PCylinder", 8},
                      EnumCase{204, "None", 0}, EnumCase{204, "Soft", 1}, EnumCase{204, "Hard", 2},
                      EnumCase{205, "None", 0}, EnumCase{205, "Linear", 8}, EnumCase{205, "Step", 5},
                      EnumCase{205, "InverseSquareClamped", 7}, EnumCase{206, "lm", 0}, EnumCase{206, "lx", 2},
                      EnumCase{207, "None", 0}, EnumCase{207, "Linear", 1}, EnumCase{207, "Inverse", 2},
                      EnumCase{207, "InverseSquare", 3}, EnumCase{207, "Step", 5}, EnumCase{208, "None", 0},
                      EnumCase{208, "Illumination", 1}, EnumCase{208, "Both", 3}, EnumCase{209, "Noise", 0},
                      EnumCase{209, "SoftTurbulence", 1}, EnumCase{209, "HardTurbulence", 2}, EnumCase{210, "500", 1},
                      EnumCase{210, "750", 2}, EnumCase{210, "1000", 3}, EnumCase{210, "1250", 4},
                      EnumCase{210, "1500", 5}, EnumCase{210, "1750", 6}, EnumCase{210, "2000", 7},
                      EnumCase{211, "Inactive", 0}, EnumCase{211, "Default", 2}, EnumCase{211, "CINEMAR4", 3},
                      EnumCase{211, "WideAngle", 4}, EnumCase{211, "ZOOM", 5}, EnumCase{211, "HI8", 6},
                      EnumCase{211, "Camcorder", 7}, EnumCase{211, "SearchLight", 8}, EnumCase{211, "Artifact", 9},
                      EnumCase{211, "Star1", 10}, EnumCase{211, "Star2", 11}, EnumCase{211, "Star3", 12},
                      EnumCase{211, "Purple", 13}, EnumCase{211, "FlashLight", 14}, EnumCase{211, "Sun1", 15},
                      EnumCase{211, "Sun2", 16}, EnumCase{211, "Grey", 17}, EnumCase{211, "Blue1", 18},
                      EnumCase{211, "Blue2", 19}, EnumCase{211, "Red", 20}, EnumCase{211, "YellowGreen1", 21},
                      EnumCase{211, "YellowGreen2", 22}, EnumCase{212, "Inactive", 0}, EnumCase{212, "Default", 2},
                      EnumCase{212, "WideAngle", 4}, EnumCase{212, "ZOOM", 5}, EnumCase{212, "HI8", 6},
                      EnumCase{212, "Camcorder", 7}, EnumCase{212, "SearchLight", 8}, EnumCase{212, "Artifact", 9},
                      EnumCase{212, "Star1", 10}, EnumCase{212, "Star2", 11}, EnumCase{212, "Star3", 12},
                      EnumCase{212, "Purple", 13}, EnumCase{212, "FlashLight", 14}, EnumCase{212, "Sun1", 15},
                      EnumCase{212, "Custom", 1}));

// ---- light parameters ----

struct LightParamCase {
  const char* channel;
  // Light parameter lookups need upper-case names; "Intensity" misses (see the miss cases).
  const char* name;  // as the reader hands it: upper case
  // Host parameter id the XML value is written to.
  host::Int32 c4dId;
  // Kind of the value. For enumeration-valued rows it equals the enumeration id: GEN TYPE has kind
  // 201 and default "OMNI", a value of enumeration 201. COLOR rows have kind 1001, the id of the
  // GRADIENTRGB shader, with default "LIGHTGRRGB", the name of a built-in default set.
  host::Int32 kind;
  host::Value defaultValue;  // at scale 0.01
};
// Names a failing case by channel and parameter instead of printing the whole struct.
void PrintTo(const LightParamCase& c, std::ostream* os) { *os << c.channel << " " << c.name; }

class XmlLightParamTest : public XmlMapTest, public ::testing::WithParamInterface<LightParamCase> {};

TEST_P(XmlLightParamTest, HoldsHostIdKindAndScaledDefault) {
  // Built at 0.01, so length defaults come out scaled: a length row whose table default is 5 is
  // expected here as 0.05. Angle, boolean and factor kinds keep their table values.
  const cXmlMap& map = Build(0.01);
  const LightParamCase& c = GetParam();
  const MatParamValue* param = map.FindLightParam(kAll, host::String(c.channel), host::String(c.name));
  ASSERT_NE(param, nullptr);
  EXPECT_EQ(param->c4dId, c.c4dId);
  EXPECT_EQ(param->kind, c.kind);
  // SameValue compares host values, including their type, which EXPECT_EQ on host::Value would not
  // spell out in a failure.
  EXPECT_TRUE(SameValue(param->defaultValue, c.defaultValue));
  // No value has been read into a freshly built table yet; only the default is set.
  EXPECT_EQ(param->value.GetType(), host::DA::NIL);
  // Built-in light parameters have no parent parameter.
  EXPECT_EQ(param->parentId, 0);
  EXPECT_TRUE(host::test::ConsoleLines().empty());
}

// Covers each channel and each kind seen in the tables: booleans as integer 0 or 1 with kind 1,
// counts as integers, text defaults in upper case, vectors, and a file path whose default is empty
// text.
INSTANTIATE_TEST_SUITE_P(
    Channels, XmlLightParamTest,
    ::testing::Values(
        LightParamCase{"GEN", "TYPE", 90002, 201, host::Value("OMNI")},
        LightParamCase{"GEN", "INTENSITY", 90001, 5, host::Value(1.0)},
        LightParamCase{"GEN", "NOIILUMINATION", 90009, 1, host::Value(0)},
        LightParamCase{"GEN", "GIILLUMINATION", 90034, 1, host::Value(1)},
        LightParamCase{"DET", "OUTERANGLE", 90011, 7, host::Value(0.5235987755982988)},
        LightParamCase{"DET", "RADIUS", 90025, 4, host::Value(0.05)},
        LightParamCase{"DET", "AREAX", 100010, 4, host::Value(0.02)},
        LightParamCase{"DET", "INFINITANGLE", 100024, 7, host::Value(0.008726646259971648)},
        LightParamCase{"DET", "COLOR", 100025, 1001, host::Value("LIGHTGRRGB")},
        LightParamCase{"DET", "FARTO", 90032, 4, host::Value(0.01)},
        LightParamCase{"VIS", "RELATIVESCALE", 70028, 10, host::Value(host::Vector{1.0, 1.0, 1.0})},
        LightParamCase{"VIS", "OUTERDISTANCE", 70027, 4, host::Value(0.05)},
        LightParamCase{"VIS", "COLOR", 100026, 1001, host::Value("LIGHTGRRGB")},
        LightParamCase{"PHO", "FILE", 90036, 13, host::Value("")},
        LightParamCase{"PHO", "UNIT", 90037, 206, host::Value("CD")},
        LightParamCase{"CAU", "SURFACEPHOTONS", 91002, 2, host::Value(10000)},
        LightParamCase{"CAU", "OUTERDISTANCE", 91008, 4, host::Value(0.1)},
        LightParamCase{"NOI", "VISIBILITYSCALE", 60009, 11, host::Value(host::Vector{0.01, 0.01, 0.01})},
        LightParamCase{"NOI", "TYPE", 60000, 209, host::Value("SOFTTURBULENCE")},
        LightParamCase{"SHA", "SHADOWMAPSIZE", 1002, 210, host::Value("250")},
        LightParamCase{"SHA", "COLOR", 50013, 12, host::Value(host::Vector{0.0, 0.0, 0.0})},
        LightParamCase{"SHA", "PARALELLWIDTH", 50002, 4, host::Value(0.05)},
        LightParamCase{"SHA", "MAXSSMPLES", 100006, 2, host::Value(100)},
        LightParamCase{"SHA", "ANGLE", 50003, 7, host::Value(1.5707963267948966)},
        LightParamCase{"LEN", "GLOW", 80014, 211, host::Value("INACTIVE")},
        LightParamCase{"LEN", "REFLEXDISTANTSCALE", 80012, 1, host::Value(0)}));

// Every other row of the eight channels: the host id, the kind and the default of each, lengths at
// the scale 0.01 and text defaults in upper case.
INSTANTIATE_TEST_SUITE_P(
    EveryOtherRow, XmlLightParamTest,
    ::testing::Values(
        LightParamCase{"GEN", "COLOR", 90000, 12, host::Value(host::Vector{1.0, 1.0, 1.0})},
        LightParamCase{"GEN", "SHADOWTYPE", 90003, 204, host::Value("NONE")},
        LightParamCase{"GEN", "VISIBILITY", 90004, 202, host::Value("NONE")},
        LightParamCase{"GEN", "AMBIENTONLY", 90015, 1, host::Value(0)},
        LightParamCase{"GEN", "DIFFUSE", 100018, 1, host::Value(1)},
        LightParamCase{"GEN", "SPECULAR", 100019, 1, host::Value(1)},
        LightParamCase{"DET", "USEINNER", 90018, 1, host::Value(1)},
        LightParamCase{"DET", "INNERANGLE", 90010, 7, host::Value(0.0)},
        LightParamCase{"DET", "ASPECTRATIO", 90022, 3, host::Value(1.0)},
        LightParamCase{"DET", "CONTRAST", 90021, 5, host::Value(0.0)},
        LightParamCase{"DET", "SHADOWCASTER", 100020, 1, host::Value(0)},
        LightParamCase{"DET", "AREASHAPE", 100015, 203, host::Value("RECTANGLE")},
        LightParamCase{"DET", "AREAY", 100011, 4, host::Value(0.02)},
        LightParamCase{"DET", "AREAZ", 100012, 4, host::Value(0.02)},
        LightParamCase{"DET", "SAMPLES", 100016, 2, host::Value(40)},
        LightParamCase{"DET", "ONLYZ", 100007, 1, host::Value(0)},
        LightParamCase{"DET", "SHOWINRENDER", 100021, 1, host::Value(0)},
        LightParamCase{"DET", "SHOWINREFLECTION", 100022, 1, host::Value(0)},
        LightParamCase{"DET", "SHOWINSPECULAR", 100032, 1, host::Value(1)},
        LightParamCase{"DET", "VISIBILITYMULTIPLIER", 100028, 5, host::Value(1.0)},
        LightParamCase{"DET", "FALLOFF", 90014, 205, host::Value("NONE")},
        LightParamCase{"DET", "ADDGRAIN", 100017, 1, host::Value(0)},
        LightParamCase{"DET", "IDENTICALNOISE", 100029, 1, host::Value(0)},
        LightParamCase{"DET", "FALLOFFANGLE", 100023, 7, host::Value(3.141592653589793)},
        LightParamCase{"DET", "INNERRADIUS", 90024, 4, host::Value(0.0)},
        LightParamCase{"DET", "USEGRADIENT", 90019, 1, host::Value(0)},
        LightParamCase{"DET", "NEARCLIP", 90027, 1, host::Value(0)},
        LightParamCase{"DET", "FARCLIP", 90028, 1, host::Value(0)},
        LightParamCase{"DET", "NEARFROM", 90029, 4, host::Value(0.0)},
        LightParamCase{"DET", "NEARTO", 90030, 4, host::Value(0.001)},
        LightParamCase{"DET", "FARFROM", 90031, 4, host::Value(0.009)},
        LightParamCase{"VIS", "USEFALLOFF", 70001, 1, host::Value(1)},
        LightParamCase{"VIS", "FALLOFF", 70004, 5, host::Value(1.0)},
        LightParamCase{"VIS", "USEEDGEFALLOFF", 70002, 1, host::Value(1)},
        LightParamCase{"VIS", "EDGEFALLOFF", 70005, 5, host::Value(0.5)},
        LightParamCase{"VIS", "COLOREDEDGE", 70003, 1, host::Value(0)},
        LightParamCase{"VIS", "INNERDISTANCE", 70009, 4, host::Value(0.0)},
        LightParamCase{"VIS", "SAMPLEDISTANCE", 70020, 4, host::Value(0.0025)},
        LightParamCase{"VIS", "BRIGHTNESS", 70019, 5, host::Value(1.0)},
        LightParamCase{"VIS", "DUST", 70021, 5, host::Value(0.0)},
        LightParamCase{"VIS", "DITHERING", 70006, 5, host::Value(0.0)},
        LightParamCase{"VIS", "USEGRADIENT", 70000, 1, host::Value(0)},
        LightParamCase{"VIS", "ADDITIVE", 70022, 1, host::Value(0)},
        LightParamCase{"VIS", "ADAPTBRIGHTNESS", 70023, 1, host::Value(1)},
        LightParamCase{"PHO", "USEIES", 90042, 1, host::Value(0)},
        LightParamCase{"PHO", "USEIESSIZE", 90044, 1, host::Value(0)},
        LightParamCase{"PHO", "PHOTOMETRIC", 90046, 1, host::Value(0)},
        LightParamCase{"PHO", "INTENSITY", 90043, 3, host::Value(1000.0)},
        LightParamCase{"CAU", "SURFACE", 91000, 1, host::Value(0)},
        LightParamCase{"CAU", "SURFACEENERGY", 91001, 5, host::Value(1.0)},
        LightParamCase{"CAU", "VOLUME", 91003, 1, host::Value(0)},
        LightParamCase{"CAU", "VOLUMEENERGY", 91004, 5, host::Value(1.0)},
        LightParamCase{"CAU", "VOLUMEPHOTONS", 91005, 2, host::Value(10000)},
        LightParamCase{"CAU", "FALLOFF", 91006, 207, host::Value("NONE")},
        LightParamCase{"CAU", "INNERDISTANCE", 91007, 4, host::Value(0.0)},
        LightParamCase{"NOI", "KIND", 90005, 208, host::Value("NONE")},
        LightParamCase{"NOI", "OCTAVES", 60001, 2, host::Value(4)},
        LightParamCase{"NOI", "BRIGHTNESS", 60006, 5, host::Value(0.0)},
        LightParamCase{"NOI", "CONTRAST", 60004, 5, host::Value(1.0)},
        LightParamCase{"NOI", "ILLUMINATIONSCALE", 60003, 3, host::Value(4.0)},
        LightParamCase{"SHA", "DENSITY", 50001, 5, host::Value(1.0)},
        LightParamCase{"SHA", "TRANSPARENCY", 50008, 1, host::Value(1)},
        LightParamCase{"SHA", "CLIPPINGINFLUENCE", 50015, 1, host::Value(0)},
        LightParamCase{"SHA", "SHADOWMAPX", 50005, 2, host::Value(250)},
        LightParamCase{"SHA", "SHADOWMAPY", 50006, 2, host::Value(250)},
        LightParamCase{"SHA", "SAMPLERADIUS", 50007, 2, host::Value(3)},
        LightParamCase{"SHA", "ABSOLUTEBIAS", 50009, 1, host::Value(1)},
        LightParamCase{"SHA", "RELBIAS", 50000, 5, host::Value(0.01)},
        LightParamCase{"SHA", "ABSBIAS", 50016, 4, host::Value(0.0002)},
        LightParamCase{"SHA", "OUTLINESHADOW", 50010, 1, host::Value(0)},
        LightParamCase{"SHA", "SHADOWCONE", 50011, 1, host::Value(0)},
        LightParamCase{"SHA", "SOFTCONE", 50012, 1, host::Value(1)},
        LightParamCase{"SHA", "ACCURACY", 100004, 5, host::Value(0.75)},
        LightParamCase{"SHA", "MINSSMPLES", 100005, 2, host::Value(8)},
        LightParamCase{"LEN", "GLOWBRIGHTNESS", 80002, 5, host::Value(1.0)},
        LightParamCase{"LEN", "GLOWASPECTRATIO", 80000, 3, host::Value(1.0)},
        LightParamCase{"LEN", "REFLEXES", 80015, 212, host::Value("INACTIVE")},
        LightParamCase{"LEN", "REFLEXBRIGHTNESS", 80003, 5, host::Value(1.0)},
        LightParamCase{"LEN", "REFLEXASPECTRATIO", 80001, 3, host::Value(1.0)},
        LightParamCase{"LEN", "SCALE", 80004, 5, host::Value(1.0)},
        LightParamCase{"LEN", "ROTATION", 80005, 7, host::Value(0.0)},
        LightParamCase{"LEN", "USELIGHTPARAMS", 80007, 1, host::Value(1)},
        LightParamCase{"LEN", "FADEBEHINDOBJECTS", 80008, 1, host::Value(1)},
        LightParamCase{"LEN", "FADENEARBORDERS", 80010, 1, host::Value(0)},
        LightParamCase{"LEN", "FADEAPPROACHINGOBJS", 80009, 1, host::Value(0)},
        LightParamCase{"LEN", "GLOWDISTANTSCALE", 80011, 1, host::Value(0)}));

// The import's scale is known only after the tables are built: rescaled tables hold the same
// defaults as tables built at that scale, and a broken scale changes nothing.
TEST_F(XmlMapTest, RescaledTablesMatchTablesBuiltAtTheNewScale) {
  struct Case {
    double built;
    double rescaled;
    // The scale Scale() reports after Rescale, which the defaults must match.
    double expected;  // the scale the defaults end up at
  };
  // NaN leaves the scale at 1.0. Tables built at 0.0 stay at 0.0 after Rescale(3.0). Rescaling 2.0
  // to 2.0 must change nothing.
  for (const Case& c : {Case{1.0, 2.5, 2.5}, Case{0.01, 1.0, 1.0}, Case{2.0, 2.0, 2.0},
                        Case{1.0, std::numeric_limits<double>::quiet_NaN(), 1.0}, Case{0.0, 3.0, 0.0}}) {
    // Labels every failure inside this iteration with the case it came from.
    SCOPED_TRACE(testing::Message() << c.built << " -> " << c.rescaled);
    // Built directly, not through Build, so it survives the Build call below that replaces the
    // fixture's map.
    cXmlMap rescaled(c.built);
    // Rescale runs on tables that are already complete, which is the order the import has: the
    // tables first, the scale later.
    rescaled.Rescale(c.rescaled);
    EXPECT_EQ(rescaled.Scale(), c.expected);
    // Reference tables built at the final scale. Each iteration replaces the previous reference
    // through emplace.
    const cXmlMap& reference = Build(c.expected);
    for (const XmlLightChannelRow& channel : BuiltInLightChannels()) {
      for (const XmlParamRow& row : channel.params) {
        // Table names are mixed case. The light parameter lookup wants them upper-cased, as the
        // reader hands them over.
        const host::String name = host::String(row.name).ToUpper();
        const MatParamValue* got = rescaled.FindLightParam(kAll, host::String(channel.name), name);
        const MatParamValue* want = reference.FindLightParam(kAll, host::String(channel.name), name);
        ASSERT_NE(got, nullptr);
        ASSERT_NE(want, nullptr);
        // Lengths may differ in the last bits between the rescaled path and the direct build, so
        // they get a 1e-12 tolerance. Every other kind, including length vectors, must match
        // exactly.
        if (row.kind == kKindLength) {
          EXPECT_NEAR(got->defaultValue.GetFloat(), want->defaultValue.GetFloat(), 1e-12) << row.name;
        } else {
          EXPECT_TRUE(SameValue(got->defaultValue, want->defaultValue)) << channel.name << " " << row.name;
        }
      }
    }
  }
}

// Every row of the built-in tables, through the lookups, at a scale other than 1: keys and text
// defaults upper-cased, lengths scaled.
TEST_F(XmlMapTest, EveryBuiltInRowIsFoundThroughTheLookups) {
  // Any scale other than 1 separates scaled lengths from unscaled ones. At 2.5, a table length of
  // 2 is expected as 5.
  constexpr double kScale = 2.5;
  const cXmlMap& map = Build(kScale);
  // Derives what a row's default must look like after the build. Make() turns the stored row
  // default into a host value. Text is upper-cased, a length is multiplied by the scale, and a
  // length vector is multiplied component by component, so {2, 4, 6} becomes {5, 10, 15}. Only
  // text is upper-cased and only numbers are scaled, so the order of the steps does not matter.
  const auto expectedDefault = [&](const XmlParamRow& row) {
    host::Value v = row.defaultValue.Make();
    if (v.GetType() == host::DA::STRING) v = host::Value(v.GetString().ToUpper());
    if (row.kind == kKindLength) v = host::Value(v.GetFloat() * kScale);
    if (row.kind == kKindLengthVector) {
      const host::Vector x = v.GetVector();
      v = host::Value(host::Vector{x.x * kScale, x.y * kScale, x.z * kScale});
    }
    return v;
  };
  for (const XmlEnumRow& row : BuiltInEnums()) {
    for (const XmlEnumValueRow& value : row.values) {
      // Enumeration names go in exactly as the table spells them, blanks and mixed case included.
      const EnumValue* found = map.FindEnumValue(kAll, row.id, host::String(value.name));
      ASSERT_NE(found, nullptr) << row.id << " " << value.name;
      EXPECT_EQ(found->value, value.value) << row.id << " " << value.name;
    }
  }
  for (const XmlLightChannelRow& channel : BuiltInLightChannels()) {
    for (const XmlParamRow& row : channel.params) {
      const MatParamValue* param =
          map.FindLightParam(kAll, host::String(channel.name), host::String(row.name).ToUpper());
      ASSERT_NE(param, nullptr) << channel.name << " " << row.name;
      EXPECT_EQ(param->c4dId, row.c4dId) << row.name;
      EXPECT_EQ(param->kind, row.kind) << row.name;
      EXPECT_TRUE(SameValue(param->defaultValue, expectedDefault(row))) << channel.name << " " << row.name;
    }
  }
  for (const XmlShaderRow& shaderRow : BuiltInShaders()) {
    const ShaderDef* shader = map.FindShaderById(kAll, shaderRow.id);
    ASSERT_NE(shader, nullptr) << shaderRow.name;
    // The name map and the id map must hand out the very same shader object, not two copies.
    EXPECT_EQ(map.FindShaderByName(kAll, host::String(shaderRow.name)), shader);
    for (const XmlParamRow& row : shaderRow.params) {
      // FindShaderParam is static and searches one shader's own parameters. It accepts the table's
      // mixed-case names, as the gradient test also shows with "Knots".
      const MatParamValue* param = cXmlMap::FindShaderParam(*shader, host::String(row.name));
      ASSERT_NE(param, nullptr) << shaderRow.name << " " << row.name;
      EXPECT_EQ(param->c4dId, row.c4dId);
      EXPECT_EQ(param->kind, row.kind);
      EXPECT_TRUE(SameValue(param->defaultValue, expectedDefault(row))) << shaderRow.name << " " << row.name;
    }
  }
  for (const XmlDefaultSetRow& setRow : BuiltInDefaultSets()) {
    const DefaultValues* set = map.FindShaderDefaults(kAll, host::String(setRow.name));
    ASSERT_NE(set, nullptr) << setRow.name;
    // A default set keeps one entry per table row, in table order, under the upper-cased row name.
    ASSERT_EQ(set->params.count, static_cast<host::Int32>(setRow.params.size()));
    for (host::Int32 i = 0; i < set->params.count; ++i) {
      EXPECT_EQ(set->params[i].name, host::String(setRow.params[static_cast<size_t>(i)].name).ToUpper());
    }
  }
  EXPECT_TRUE(host::test::ConsoleLines().empty());
}

// ---- shaders and default sets ----

TEST_F(XmlMapTest, TheGradientShadersStandByNameAndById) {
  const cXmlMap& map = Build(0.5);
  // A lower-case name finds the shader, and the shader stores its name upper-cased.
  const ShaderDef* gradient = map.FindShaderByName(kAll, host::String("gradientrgb"));
  ASSERT_NE(gradient, nullptr);
  EXPECT_EQ(gradient->name, host::String("GRADIENTRGB"));
  EXPECT_EQ(gradient->id, 1001);
  // GRADIENTRGB builds on GRADIENTBASE, id 1002, checked below. extraId 0 means no extra id was
  // given.
  EXPECT_EQ(gradient->baseId, 1002);
  EXPECT_EQ(gradient->extraId, 0);
  EXPECT_EQ(gradient->params.Count(), 1);
  EXPECT_EQ(gradient->parentParams.Count(), 0);
  const MatParamValue* knots = cXmlMap::FindShaderParam(*gradient, host::String("Knots"));
  ASSERT_NE(knots, nullptr);
  EXPECT_EQ(knots->c4dId, 0);
  // The knots parameter has kind 1003, the id of the GKRGB knot shader, and no default of its own.
  EXPECT_EQ(knots->kind, 1003);
  EXPECT_EQ(knots->defaultValue.GetType(), host::DA::NIL);
  // Only parentParams is searched here. GRADIENTRGB has none, so even its own "Knots" misses.
  EXPECT_EQ(cXmlMap::FindParentShaderParam(*gradient, host::String("Knots")), nullptr);

  const ShaderDef* base = map.FindShaderById(kAll, 1002);
  ASSERT_NE(base, nullptr);
  EXPECT_EQ(base->name, host::String("GRADIENTBASE"));
  EXPECT_EQ(base->baseId, 0);
  // The base shader carries no parameters and no further base.
  EXPECT_EQ(base->params.Count(), 0);

  const ShaderDef* knot = map.FindShaderById(kAll, 1003);
  ASSERT_NE(knot, nullptr);
  EXPECT_EQ(knot->name, host::String("GKRGB"));
  // Parameter names are given in mixed case to show that shader parameter lookups ignore letter
  // case. The "Interpol" default is stored upper-cased.
  const std::vector<std::pair<const char*, host::Value>> knotParams = {
      {"COLOR", host::Value(host::Vector{0.0, 0.0, 0.0})}, {"Intensity", host::Value(1.0)},
      {"position", host::Value(0.5)}, {"Bias", host::Value(0.5)}, {"Interpol", host::Value("SMOOTHKNOT")}};
  for (const auto& [name, value] : knotParams) {
    const MatParamValue* param = cXmlMap::FindShaderParam(*knot, host::String(name));
    ASSERT_NE(param, nullptr) << name;
    EXPECT_EQ(param->c4dId, 0);
    EXPECT_TRUE(SameValue(param->defaultValue, value)) << name;
  }
  // Kind 101 ties Interpol to enumeration 101, where SmoothKnot is 2. Kind 12 is the colour kind,
  // the same kind the light COLOR rows use.
  EXPECT_EQ(cXmlMap::FindShaderParam(*knot, host::String("Interpol"))->kind, 101);
  EXPECT_EQ(cXmlMap::FindShaderParam(*knot, host::String("Color"))->kind, 12);
  EXPECT_TRUE(host::test::ConsoleLines().empty());
}

// Scale 0.5 does not touch the default sets checked here. Their values are all colours, factors
// and text.
TEST_F(XmlMapTest, TheDefaultGradientIsTwoWhiteKnots) {
  const cXmlMap& map = Build(0.5);
  struct Expected {
    const char* name;
    host::Int32 kind;
    host::Value value;
  };
  // Checks one set: its shader id, its bound shader (the same object the id lookup returns), and
  // each parameter's upper-cased name, host id 0, kind and value, in table order.
  const auto expectSet = [&](const char* setName, host::Int32 shaderId, const std::vector<Expected>& params) {
    const DefaultValues* set = map.FindShaderDefaults(kAll, host::String(setName));
    ASSERT_NE(set, nullptr) << setName;
    EXPECT_EQ(set->shaderId, shaderId);
    ASSERT_NE(set->shader, nullptr);
    EXPECT_EQ(set->shader, map.FindShaderById(kAll, shaderId));
    ASSERT_EQ(set->params.count, static_cast<host::Int32>(params.size())) << setName;
    for (host::Int32 i = 0; i < set->params.count; ++i) {
      const Expected& e = params[static_cast<size_t>(i)];
      EXPECT_EQ(set->params[i].name, host::String(e.name)) << setName;
      EXPECT_EQ(set->params[i].c4dId, 0) << e.name;
      EXPECT_EQ(set->params[i].kind, e.kind) << e.name;
      EXPECT_TRUE(SameValue(set->params[i].value, e.value)) << setName << " " << e.name;
    }
  };
  // The first knot sits at position 0 and the second at 1, both white with intensity 1. The set
  // name is given in mixed case to show that set lookups ignore case.
  expectSet("LightGRRGBKnots1", 1003,
            {{"COLOR", 12, host::Value(host::Vector{1.0, 1.0, 1.0})},
             {"INTENSITY", 5, host::Value(1.0)},
             {"POSITION", 5, host::Value(0.0)},
             {"BIAS", 5, host::Value(0.5)},
             {"INTERPOL", 101, host::Value("SMOOTHKNOT")}});
  expectSet("lightgrrgbknots2", 1003,
            {{"COLOR", 12, host::Value(host::Vector{1.0, 1.0, 1.0})},
             {"INTENSITY", 5, host::Value(1.0)},
             {"POSITION", 5, host::Value(1.0)},
             {"BIAS", 5, host::Value(0.5)},
             {"INTERPOL", 101, host::Value("SMOOTHKNOT")}});
  // The gradient set has a single KNOTS entry of kind 1003. Its value names both knot sets,
  // upper-cased and joined by a comma.
  expectSet("LIGHTGRRGB", 1001, {{"KNOTS", 1003, host::Value("LIGHTGRRGBKNOTS1,LIGHTGRRGBKNOTS2")}});
  EXPECT_TRUE(host::test::ConsoleLines().empty());
}

// ---- lookups that find nothing ----

struct MissCase {
  const char* name;
  // Runs one lookup on the built tables and returns true when it answered null.
  std::function<bool(const cXmlMap&)> findsNothing;
  // The single console line the miss must print.
  std::string line;
};
void PrintTo(const MissCase& c, std::ostream* os) { *os << c.name; }

class XmlLookupMissTest : public XmlMapTest, public ::testing::WithParamInterface<MissCase> {};

TEST_P(XmlLookupMissTest, AnswersNoneWithItsLine) {
  const cXmlMap& map = Build();
  EXPECT_TRUE(GetParam().findsNothing(map));
  // Each miss answers null and prints exactly one line: "Fatal" when the family itself is absent,
  // "Error" when the family exists but the entry does not.
  EXPECT_EQ(host::test::ConsoleLines(), Lines{GetParam().line});
}

// The family key must match exactly, since "all" misses while "ALL" is present. Channel and
// parameter names must be upper case. Enumeration, shader and default-set names may be in any
// case. The texts are pinned as the mapper prints them; a missing family in FindLightParam prints
// no family name, while FindLightChannel prints it. The last argument names each generated test
// after its case.
INSTANTIATE_TEST_SUITE_P(
    Lookups, XmlLookupMissTest,
    ::testing::Values(
        MissCase{"enum_of_another_id",
                 [](const cXmlMap& m) { return m.FindEnumValue(kAll, 213, S("Omni")) == nullptr; },
                 "Error: Cannot find Channel Enum: 213 Omni"},
        MissCase{"enum_name_of_another_enumeration",
                 [](const cXmlMap& m) { return m.FindEnumValue(kAll, 201, S("Linear Knot")) == nullptr; },
                 "Error: Cannot find Channel Enum: 201 Linear Knot"},
        MissCase{"enum_family_in_lower_case",
                 [](const cXmlMap& m) { return m.FindEnumValue(S("all"), 201, S("Omni")) == nullptr; },
                 "Fatal: Missing EnumMap: all"},
        MissCase{"light_param_not_upper_cased",
                 [](const cXmlMap& m) { return m.FindLightParam(kAll, S("GEN"), S("Intensity")) == nullptr; },
                 "Error: Cannot find LightParam: Intensity"},
        MissCase{"light_param_channel_not_upper_cased",
                 [](const cXmlMap& m) { return m.FindLightParam(kAll, S("gen"), S("INTENSITY")) == nullptr; },
                 "Error: Cannot find LightChannel: gen"},
        MissCase{"light_param_family_missing",
                 [](const cXmlMap& m) { return m.FindLightParam(S("Other"), S("GEN"), S("INTENSITY")) == nullptr; },
                 "Fatal: Missing LightChannelMap:"},
        MissCase{"light_channel_not_upper_cased",
                 [](const cXmlMap& m) { return m.FindLightChannel(kAll, S("Det")) == nullptr; },
                 "Error: Cannot find LightChannel: Det"},
        MissCase{"light_channel_family_missing",
                 [](const cXmlMap& m) { return m.FindLightChannel(S("Other"), S("DET")) == nullptr; },
                 "Fatal: Missing LightChannelMap: Other"},
        MissCase{"shader_name_unknown",
                 [](const cXmlMap& m) { return m.FindShaderByName(kAll, S("GradientLinear")) == nullptr; },
                 "Error: Cannot find Shader ID: GradientLinear"},
        MissCase{"shader_name_family_missing",
                 [](const cXmlMap& m) { return m.FindShaderByName(S("Other"), S("GKRGB")) == nullptr; },
                 "Fatal: Missing ShaderMapStr: Other"},
        MissCase{"shader_id_unknown",
                 [](const cXmlMap& m) { return m.FindShaderById(kAll, 1004) == nullptr; },
                 "Error: Cannot find Shader ID: 1004"},
        MissCase{"shader_id_family_missing",
                 [](const cXmlMap& m) { return m.FindShaderById(S("all"), 1001) == nullptr; },
                 "Fatal: Missing ShaderMapInt: all"},
        MissCase{"default_set_unknown",
                 [](const cXmlMap& m) { return m.FindShaderDefaults(kAll, S("LightGRRGBKnots3")) == nullptr; },
                 "Error: Cannot find Default: LightGRRGBKnots3"},
        MissCase{"default_family_missing",
                 [](const cXmlMap& m) { return m.FindShaderDefaults(S("Other"), S("LightGRRGB")) == nullptr; },
                 "Fatal: Missing DefaultMap: Other"}),
    [](const auto& tc) { return std::string(tc.param.name); });

// Lookups inside one shader return null without printing anything, unlike the family-level lookups
// above.
TEST_F(XmlMapTest, ShaderParameterLookupsAreSilent) {
  const cXmlMap& map = Build();
  const ShaderDef* knot = map.FindShaderById(kAll, 1003);
  ASSERT_NE(knot, nullptr);
  EXPECT_EQ(cXmlMap::FindShaderParam(*knot, S("Width")), nullptr);
  // "Color" is one of the knot shader's own parameters. The parent lookup still misses, because it
  // searches parentParams only.
  EXPECT_EQ(cXmlMap::FindParentShaderParam(*knot, S("Color")), nullptr);
  EXPECT_TRUE(host::test::ConsoleLines().empty());
}

// ---- the create and add operations ----

struct OperationCase {
  const char* name;
  // Runs the operations on built-in tables at scale 0.5 and checks their results.
  std::function<void(cXmlMap&)> run;
  // Console lines the operations must print, in order. An empty list means they print nothing.
  Lines lines;
};
void PrintTo(const OperationCase& c, std::ostream* os) { *os << c.name; }

class XmlOperationTest : public XmlMapTest, public ::testing::WithParamInterface<OperationCase> {};

TEST_P(XmlOperationTest, PrintsItsLinesAndKeepsTheTablesWhole) {
  // At 0.5, a length of 4.0 is stored as 2.0 and the vector {2, 4, 6} as {1, 2, 3}.
  cXmlMap& map = Build(0.5);
  GetParam().run(map);
  // The run lambda makes its own checks on results. This line then checks that only the expected
  // lines were printed.
  EXPECT_EQ(host::test::ConsoleLines(), GetParam().lines);
}

using A = XmlMapAccess;

INSTANTIATE_TEST_SUITE_P(
    Operations, XmlOperationTest,
    ::testing::Values(
        OperationCase{"enum_map_of_a_family_present_is_none",
                      [](cXmlMap& m) {
                        // Without a family name, CreateEnumMap works on "ALL". That family already
                        // exists, so the call answers null and reports the duplicate.
                        EXPECT_EQ(A::CreateEnumMap(m), nullptr);
                        const host::String lower("all");
                        // "all" is reported as a duplicate of "ALL", so creation matches family
                        // names regardless of case, while the message repeats the name as given.
                        EXPECT_EQ(A::CreateEnumMap(m, &lower), nullptr);
                        const host::String other("Other");
                        // A new family gets a fresh map, and no message is printed.
                        EXPECT_NE(A::CreateEnumMap(m, &other), nullptr);
                      },
                      {"Error: Duplicated EnumMap: ALL", "Error: Duplicated EnumMap: all"}},
        OperationCase{"enum_value_map_present_is_extended",
                      [](cXmlMap& m) {
                        // Unlike the enumeration map, an enumeration id that is already present is
                        // reported and then answered with the existing map, so new values extend
                        // it.
                        EnumValueMap* types = A::CreateEnumValueMap(m, A::Enums(m), 201);
                        ASSERT_NE(types, nullptr);
                        EXPECT_TRUE(A::AddEnumValue(m, types, S("Half Spot"), 11));
                        // "Half Spot" is found as "halfspot", through its blank-free copy and
                        // regardless of case.
                        EXPECT_EQ(m.FindEnumValue(kAll, 201, S("halfspot"))->value, 11);
                        EXPECT_EQ(m.FindEnumValue(kAll, 201, S("Omni"))->value, 0);
                      },
                      {"Error: Duplicated EnumValueMap: 201"}},
        OperationCase{"enum_value_present_is_refused",
                      [](cXmlMap& m) {
                        // Find returns the stored node, and its value field is the enumeration's
                        // own value map.
                        EnumValueMap* values = &A::Enums(m)->Find(201)->value;
                        // "omni" collides with "Omni" regardless of case. The add is refused and
                        // the stored value stays 0.
                        EXPECT_FALSE(A::AddEnumValue(m, values, S("omni"), 5));
                        EXPECT_EQ(m.FindEnumValue(kAll, 201, S("Omni"))->value, 0);
                      },
                      {"Error: Duplicated EnumValue: omni"}},
        OperationCase{"blank_free_copy_present_is_reported_under_its_own_name",
                      [](cXmlMap& m) {
                        EnumValueMap* values = A::CreateEnumValueMap(m, A::Enums(m), 300);
                        // LinearKnot is filed first, so the blank-free copy of the later "Linear
                        // Knot" collides with it.
                        EXPECT_TRUE(A::AddEnumValue(m, values, S("LinearKnot"), 1));
                        // The add still succeeds under the name with the blank, and only its copy
                        // is refused. The message names the copy "LinearKnot" rather than the name
                        // that was passed.
                        EXPECT_TRUE(A::AddEnumValue(m, values, S("Linear Knot"), 2));
                        EXPECT_EQ(m.FindEnumValue(kAll, 300, S("linear knot"))->value, 2);
                        // The blank-free key keeps the first value, 1, while the spelling with the
                        // blank finds 2.
                        EXPECT_EQ(m.FindEnumValue(kAll, 300, S("LINEARKNOT"))->value, 1);
                      },
                      {"Error: Duplicated EnumValue: LinearKnot"}},
        OperationCase{"light_channel_map_present_is_answered",
                      [](cXmlMap& m) { EXPECT_EQ(A::CreateLightChannelMap(m), A::Channels(m)); },
                      {"Error: Duplicated LightChannelMap: ALL"}},
        OperationCase{"light_channel_present_is_extended",
                      [](cXmlMap& m) {
                        // The lower-case "gen" matches "GEN". It is reported, and the existing
                        // channel, with its upper-case name, is returned.
                        LightChannel* general = A::CreateLightChannel(m, A::Channels(m), S("gen"));
                        ASSERT_NE(general, nullptr);
                        EXPECT_EQ(general->name, S("GEN"));
                        // The new parameter is filed upper-cased as EXTRA, next to the built-in
                        // ones.
                        EXPECT_TRUE(A::AddLightParam(m, general, S("Extra"), 99, 5, host::Value(2.0)));
                        EXPECT_EQ(m.FindLightParam(kAll, S("GEN"), S("EXTRA"))->c4dId, 99);
                        EXPECT_EQ(m.FindLightParam(kAll, S("GEN"), S("INTENSITY"))->c4dId, 90001);
                      },
                      {"Error: Duplicated LightChannel: gen"}},
        OperationCase{"light_param_present_is_refused",
                      [](cXmlMap& m) {
                        LightChannel* general = &A::Channels(m)->Find(S("GEN"))->value;
                        // "intensity" collides with INTENSITY. The add is refused, and both the
                        // host id and the default stay as built.
                        EXPECT_FALSE(A::AddLightParam(m, general, S("intensity"), 7, 3, host::Value(9.0)));
                        const MatParamValue* kept = m.FindLightParam(kAll, S("GEN"), S("INTENSITY"));
                        EXPECT_EQ(kept->c4dId, 90001);
                        EXPECT_TRUE(SameValue(kept->defaultValue, host::Value(1.0)));
                      },
                      {"Error: Duplicated LightParam: intensity"}},
        OperationCase{"length_defaults_of_the_wrong_type_are_kept_unscaled",
                      [](cXmlMap& m) {
                        LightChannel* general = &A::Channels(m)->Find(S("GEN"))->value;
                        // A length whose default is an integer rather than a float is warned about
                        // and stored unscaled.
                        EXPECT_TRUE(A::AddLightParam(m, general, S("Width"), 1, kKindLength, host::Value(3)));
                        // A length vector with a float default is also warned about and kept
                        // unscaled. Both warnings name the parameter as given.
                        EXPECT_TRUE(A::AddLightParam(m, general, S("Span"), 2, kKindLengthVector, host::Value(2.0)));
                        // An empty default is neither scaled nor checked.
                        EXPECT_TRUE(A::AddLightParam(m, general, S("Reach"), 3, kKindLength, host::Value()));
                        EXPECT_TRUE(SameValue(m.FindLightParam(kAll, S("GEN"), S("WIDTH"))->defaultValue,
                                              host::Value(3)));
                        EXPECT_TRUE(SameValue(m.FindLightParam(kAll, S("GEN"), S("SPAN"))->defaultValue,
                                              host::Value(2.0)));
                        // The empty default stays empty, and no warning is printed for it.
                        EXPECT_EQ(m.FindLightParam(kAll, S("GEN"), S("REACH"))->defaultValue.GetType(),
                                  host::DA::NIL);
                      },
                      {"Warning: wrong default type: Width", "Warning: wrong default type: Span"}},
        OperationCase{"text_defaults_are_upper_cased_and_lengths_scaled",
                      [](cXmlMap& m) {
                        LightChannel* general = &A::Channels(m)->Find(S("GEN"))->value;
                        // The kind-201 text default "Spot" is stored upper-cased as "SPOT".
                        EXPECT_TRUE(A::AddLightParam(m, general, S("Mode"), 4, 201, host::Value("Spot")));
                        // At scale 0.5, {2, 4, 6} is stored as {1, 2, 3}.
                        EXPECT_TRUE(A::AddLightParam(m, general, S("Size"), 5, kKindLengthVector,
                                                     host::Value(host::Vector{2.0, 4.0, 6.0})));
                        EXPECT_TRUE(SameValue(m.FindLightParam(kAll, S("GEN"), S("MODE"))->defaultValue,
                                              host::Value("SPOT")));
                        EXPECT_TRUE(SameValue(m.FindLightParam(kAll, S("GEN"), S("SIZE"))->defaultValue,
                                              host::Value(host::Vector{1.0, 2.0, 3.0})));
                      },
                      {}},
        OperationCase{"shader_maps_present_are_none_per_half",
                      [](cXmlMap& m) {
                        // CreateShaderMap creates the id map and the name map separately. With
                        // both present, each half reports the duplicate and comes back null.
                        const ShaderMaps again = A::CreateShaderMap(m);
                        EXPECT_EQ(again.byId, nullptr);
                        EXPECT_EQ(again.byName, nullptr);
                      },
                      {"Error: Duplicated ShaderMap: ALL", "Error: Duplicated ShaderMap: ALL"}},
        OperationCase{"shader_without_its_maps_is_none",
                      [](cXmlMap& m) {
                        const ShaderMaps present = A::Shaders(m);
                        // AddShader needs both maps. With both missing, only the id map is
                        // reported, which is why there are three lines for these three calls.
                        EXPECT_EQ(A::AddShader(m, ShaderMaps{}, S("A"), 1, 0, 0), nullptr);
                        // The aggregate order is byName then byId, so this call lacks the id map
                        // and prints the "Int" line.
                        EXPECT_EQ(A::AddShader(m, ShaderMaps{present.byName, nullptr}, S("B"), 2, 0, 0), nullptr);
                        EXPECT_EQ(A::AddShader(m, ShaderMaps{nullptr, present.byId}, S("C"), 3, 0, 0), nullptr);
                      },
                      {"Fatal: Missing ShaderMapsInt:", "Fatal: Missing ShaderMapsInt:",
                       "Fatal: Missing ShaderMapsStr:"}},
        OperationCase{"shader_name_present_is_refused",
                      [](cXmlMap& m) {
                        // "gkrgb" collides with GKRGB regardless of case. The add is refused, the
                        // message uses the name as passed, and the existing shader keeps id 1003.
                        EXPECT_EQ(A::AddShader(m, A::Shaders(m), S("gkrgb"), 2000, 0, 0), nullptr);
                        EXPECT_EQ(m.FindShaderByName(kAll, S("GKRGB"))->id, 1003);
                      },
                      {"Error: Duplicated ShaderMapInt: gkrgb"}},
        OperationCase{"shader_id_present_is_taken_over_silently",
                      [](cXmlMap& m) {
                        // An id that is already taken is not reported: the id map now points at
                        // GKRGB2. The last argument becomes extraId.
                        ShaderDef* knot2 = A::AddShader(m, A::Shaders(m), S("GKRGB2"), 1003, 0, 7);
                        ASSERT_NE(knot2, nullptr);
                        EXPECT_EQ(m.FindShaderById(kAll, 1003), knot2);
                        // The old shader keeps its name entry and its id, so the two maps now
                        // disagree about id 1003.
                        EXPECT_EQ(m.FindShaderByName(kAll, S("GKRGB"))->id, 1003);
                        EXPECT_EQ(m.FindShaderByName(kAll, S("gkrgb2"))->extraId, 7);
                      },
                      {}},
        OperationCase{"shader_param_present_is_refused",
                      [](cXmlMap& m) {
                        // The name map holds each shader through a smart pointer. get() gives the
                        // raw pointer that the add operations take.
                        ShaderDef* knot = A::Shaders(m).byName->Find(S("GKRGB"))->value.get();
                        // "color" collides with the knot's COLOR parameter.
                        EXPECT_FALSE(A::AddShaderParam(m, knot, S("color"), 0, 12));
                      },
                      {"Error: Duplicated ShaderParam: color"}},
        OperationCase{"default_map_present_is_none",
                      [](cXmlMap& m) { EXPECT_EQ(A::CreateDefaultMap(m), nullptr); },
                      {"Error: Duplicated DefaultMap: ALL"}},
        OperationCase{"default_set_without_its_map_is_none",
                      [](cXmlMap& m) { EXPECT_EQ(A::CreateDefaultValues(m, nullptr, S("Set"), 1003), nullptr); },
                      {"Error: Missing DefaultMap:"}},
        OperationCase{"default_set_present_is_answered",
                      [](cXmlMap& m) {
                        // The existing set is returned unchanged: it stays bound to 1001, and the
                        // 1003 passed here is ignored.
                        DefaultValues* set = A::CreateDefaultValues(m, A::Defaults(m), S("lightgrrgb"), 1003);
                        ASSERT_NE(set, nullptr);
                        EXPECT_EQ(set->shaderId, 1001);
                      },
                      {"Error: Duplicated DefaultValues: lightgrrgb"}},
        OperationCase{"a_family_named_in_lower_case_binds_its_own_shaders",
                      [](cXmlMap& m) {
                        const host::String other("Other");
                        // A family created as "Other" is filed so that it is later found as
                        // "OTHER". Its shader and default maps are separate from those of ALL.
                        const ShaderMaps shaders = A::CreateShaderMap(m, &other);
                        ShaderDef* shader = A::AddShader(m, shaders, S("Ramp"), 7, 0, 0);
                        ASSERT_NE(shader, nullptr);
                        DefaultValues* set = A::CreateDefaultValues(m, A::CreateDefaultMap(m, &other), S("Set"), 7);
                        ASSERT_NE(set, nullptr);
                        // The set binds to the shader of its own family, even though ALL has no
                        // shader with id 7.
                        EXPECT_EQ(set->shader, shader);
                        // The family name must be given upper-cased here, while the set name "set"
                        // matches "Set" regardless of case.
                        EXPECT_EQ(m.FindShaderDefaults(S("OTHER"), S("set")), set);
                      },
                      {}},
        OperationCase{"default_set_of_an_unknown_shader_takes_no_params",
                      [](cXmlMap& m) {
                        // A set for an unknown shader id is still created. The id lookup prints
                        // its miss, and the set has no shader.
                        DefaultValues* set = A::CreateDefaultValues(m, A::Defaults(m), S("Orphan"), 1234);
                        ASSERT_NE(set, nullptr);
                        EXPECT_EQ(set->shader, nullptr);
                        // Without a bound shader, every parameter is refused with the same
                        // message, so nothing is appended.
                        EXPECT_FALSE(A::AddDefaultParam(m, set, S("Color"), host::Value(1.0)));
                        EXPECT_FALSE(A::AddDefaultParam(m, set, S("Bias"), host::Value(1.0)));
                        EXPECT_EQ(set->params.count, 0);
                      },
                      {"Error: Cannot find Shader ID: 1234", "Error: Cannot found ShaderRoot: Color",
                       "Error: Cannot found ShaderRoot: Bias"}},
        OperationCase{"default_set_of_shader_id_0_takes_no_params",
                      [](cXmlMap& m) {
                        ASSERT_NE(A::AddShader(m, A::Shaders(m), S("Zero"), 0, 0, 0), nullptr);
                        // Creating a set for id 0 prints no lookup line, yet the set takes no
                        // parameters, even though a shader with id 0 was just added.
                        DefaultValues* set = A::CreateDefaultValues(m, A::Defaults(m), S("ZeroSet"), 0);
                        ASSERT_NE(set, nullptr);
                        EXPECT_FALSE(A::AddDefaultParam(m, set, S("Color"), host::Value(1.0)));
                      },
                      {"Error: Cannot found ShaderRoot: Color"}},
        OperationCase{"default_param_that_the_shader_lacks_is_refused",
                      [](cXmlMap& m) {
                        DefaultValues* set = &A::Defaults(m)->sets.Find(S("LIGHTGRRGBKNOTS1"))->value;
                        // Width is not one of the knot shader's parameters, so the add is refused.
                        EXPECT_FALSE(A::AddDefaultParam(m, set, S("Width"), host::Value(1.0)));
                        ShaderDef* knot = A::Shaders(m).byName->Find(S("GKRGB"))->value.get();
                        EXPECT_TRUE(A::AddShaderParam(m, knot, S("Hidden"), -1, 5));
                        // A shader parameter whose host id is -1 is refused exactly as if it were
                        // absent. The set keeps its five entries.
                        EXPECT_FALSE(A::AddDefaultParam(m, set, S("hidden"), host::Value(1.0)));
                        EXPECT_EQ(set->params.count, 5);
                      },
                      {"Error: Cannot found DefaultParam c4dId: Width",
                       "Error: Cannot found DefaultParam c4dId: hidden"}},
        OperationCase{"default_params_are_appended_scaled_and_upper_cased_without_a_check",
                      [](cXmlMap& m) {
                        ShaderDef* knot = A::Shaders(m).byName->Find(S("GKRGB"))->value.get();
                        // Shader parameter defaults are scaled like light defaults: 4.0 at scale
                        // 0.5 is stored as 2.0.
                        EXPECT_TRUE(A::AddShaderParam(m, knot, S("Spread"), 0, kKindLength, host::Value(4.0)));
                        EXPECT_TRUE(SameValue(cXmlMap::FindShaderParam(*knot, S("SPREAD"))->defaultValue,
                                              host::Value(2.0)));
                        DefaultValues* set = &A::Defaults(m)->sets.Find(S("LIGHTGRRGBKNOTS2"))->value;
                        // Default values are scaled by the kind of the matching shader parameter:
                        // 3.0 is stored as 1.5 and appended after the five built-in entries.
                        EXPECT_TRUE(A::AddDefaultParam(m, set, S("spread"), host::Value(3.0)));
                        // Empty and of the wrong type: warned about under the upper-cased name, still appended.
                        EXPECT_TRUE(A::AddDefaultParam(m, set, S("spread"), host::Value()));
                        // Text is upper-cased but not checked against enumeration 101.
                        EXPECT_TRUE(A::AddDefaultParam(m, set, S("interpol"), host::Value("Linear Knot")));
                        // Five built-in entries plus three appended ones.
                        ASSERT_EQ(set->params.count, 8);
                        EXPECT_EQ(set->params[5].name, S("SPREAD"));
                        EXPECT_EQ(set->params[5].kind, kKindLength);
                        EXPECT_TRUE(SameValue(set->params[5].value, host::Value(1.5)));
                        EXPECT_EQ(set->params[6].value.GetType(), host::DA::NIL);
                        EXPECT_TRUE(SameValue(set->params[7].value, host::Value("LINEAR KNOT")));
                      },
                      {"Warning: wrong default type: SPREAD"}},
        OperationCase{"operations_on_no_table_do_nothing",
                      [](cXmlMap& m) {
                        // Each create or add on a null table returns null or false and prints
                        // nothing.
                        EXPECT_EQ(A::CreateEnumValueMap(m, nullptr, 1), nullptr);
                        EXPECT_FALSE(A::AddEnumValue(m, nullptr, S("A"), 1));
                        EXPECT_EQ(A::CreateLightChannel(m, nullptr, S("A")), nullptr);
                        EXPECT_FALSE(A::AddLightParam(m, nullptr, S("A"), 1, 1, host::Value(1)));
                        EXPECT_FALSE(A::AddShaderParam(m, nullptr, S("A"), 1, 1));
                        EXPECT_FALSE(A::AddDefaultParam(m, nullptr, S("A"), host::Value(1)));
                      },
                      {}}),
    [](const auto& tc) { return std::string(tc.param.name); });

// ---- allocation failures while the tables are built ----

bool IsMapperLine(const std::string& line) {
  // rfind with position 0 can match only at the start, so this is a starts-with test. Warning
  // lines do not count as mapper lines.
  return line.rfind("Fatal: ", 0) == 0 || line.rfind("Error: ", 0) == 0;
}

// Every allocation of the build in turn fails (once, or from there on): the build ends, prints
// only the mapper's own lines after its banner, the lookups still answer, and nothing leaks
// (the sanitizer build checks that).
TEST_F(XmlMapTest, AnAllocationFailureAnywhereInTheBuildLeavesUsableTables) {
  // 1 fails a single allocation. 1 << 40 keeps failing every allocation from that point on for the
  // rest of the build.
  for (const host::Int64 failures : {host::Int64{1}, host::Int64{1} << 40}) {
    bool reachedTheEnd = false;
    // Each pass lets one more allocation through before the failures start. The loop ends with the
    // first build that reports no out-of-memory, because failing past the build's last allocation
    // triggers nothing.
    for (host::Int64 skip = 0; !reachedTheEnd; ++skip) {
      SCOPED_TRACE(testing::Message() << "skip " << skip << " failures " << failures);
      // Clears the console and the out-of-memory count from the previous pass before the next
      // failure is armed.
      host::test::Reset();
      host::test::FailAllocations(skip, failures);
      {
        const cXmlMap map(1.0);
        const host::Int64 reports = host::test::OutOfMemoryReports();
        // No report means the failure point came after the build's last allocation, so this build
        // ran complete.
        reachedTheEnd = reports == 0;
        // Failures are switched off before the checks, so the lookups and the console read below
        // are not hit by them.
        host::test::FailAllocations(0, 0);
        const Lines& lines = host::test::ConsoleLines();
        ASSERT_GE(lines.size(), kBanner.size());
        // 4 is the size of kBanner. The banner must be printed in full even when a later
        // allocation fails.
        EXPECT_EQ(Lines(lines.begin(), lines.begin() + 4), kBanner);
        for (size_t i = kBanner.size(); i < lines.size(); ++i) EXPECT_TRUE(IsMapperLine(lines[i])) << lines[i];
        if (reachedTheEnd) {
          // A build that ran complete prints only the banner, as in the construction test.
          EXPECT_EQ(lines.size(), kBanner.size());
        }
        // Whatever stands is consistent: each lookup answers an entry or none.
        for (const XmlLightChannelRow& channel : BuiltInLightChannels()) {
          for (const XmlParamRow& row : channel.params) {
            const MatParamValue* p =
                map.FindLightParam(kAll, host::String(channel.name), host::String(row.name).ToUpper());
            // In partly built tables a parameter may be missing, but one that is present must
            // carry its own host id.
            if (p != nullptr) {
              EXPECT_EQ(p->c4dId, row.c4dId);
            }
          }
        }
        if (const DefaultValues* set = map.FindShaderDefaults(kAll, S("LightGRRGB")); set != nullptr) {
          // A set that exists may still be unbound. One that is bound must point at the gradient
          // shader.
          if (set->shader != nullptr) {
            EXPECT_EQ(set->shader->id, 1001);
          }
        }
        // The results are discarded. These lookups only have to run on partial tables, and any
        // miss lines they print come after the console lines were checked.
        map.FindEnumValue(kAll, 202, S("Inverse Volumetric"));
        map.FindShaderByName(kAll, S("GKRGB"));
      }
      // Stops the loop if the build keeps reporting failures and never completes.
      ASSERT_LT(skip, 100000) << "the build never ran out of allocations to fail";
    }
  }
}

}  // namespace
