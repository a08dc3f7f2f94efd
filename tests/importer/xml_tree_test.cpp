/*
 * Tests for cXmlTree, which turns parameters named C4D_<group>_<key>, optionally followed by
 * _<reference>, into a ChannelTree of light channels and shader roots. Each test feeds a list of
 * given values through BuildLightTree and the fixture's chain of cXmlMap, cXmlValue and cXmlTree.
 * It then inspects tree_.channels, tree_.shaders and groups_, and checks the console lines the
 * build printed. Error and warning text is matched word for word, so a change to any message
 * wording must be made here as well.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "adversarial_scenes.h"
#include "host/host.h"
#include "host/testing.h"
#include "host_values.h"
#include "import_XmlMap.h"
#include "import_XmlTree.h"
#include "import_XmlValue.h"
#include "light_tree_fixture.h"
#include "xml_map_access.h"

namespace {

using kelvo_test::BuildLightTree;
using kelvo_test::Given;
using kelvo_test::SameValue;

// Whole-line match against every line captured since the last ClearConsole; a line that only
// contains the text does not count.
bool HasLine(const std::string& line) {
  const auto& lines = host::test::ConsoleLines();
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}
// rfind(start, 0) only looks at position 0, so this counts lines that begin with the text. A
// longer name with the same start, such as "XYZW" after "XYZ", would be counted too.
int CountLinesStartingWith(const std::string& start) {
  const auto& lines = host::test::ConsoleLines();
  return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                        [&](const std::string& l) { return l.rfind(start, 0) == 0; }));
}

class XmlTreeTest : public ::testing::Test {
 protected:
  // Clears captured output so lines logged by an earlier test cannot satisfy or break this test's
  // counts.
  void SetUp() override { host::test::ClearConsole(); }

  // Clears the console again so only the build's own lines are checked. The same builder_, tree_
  // and params_ are reused, so a second Build in one test adds to the earlier state unless the
  // caller resets it first.
  void Build(const std::vector<Given>& given) {
    host::test::ClearConsole();
    BuildLightTree(given, params_, builder_, tree_);
  }
  // Two-level lookup that returns null if either the channel or its key is absent. The pointer
  // points into tree_ and is only valid until tree_ is changed or reassigned.
  const MatParamValue* ChannelParam(const char* channel, const char* key) const {
    const auto* c = tree_.channels.Find(host::String(channel));
    if (c == nullptr) return nullptr;
    const auto* p = c->value.params.Find(host::String(key));
    return p != nullptr ? &p->value : nullptr;
  }
  const ShaderRoot* Shader(const char* reference) const {
    const auto* s = tree_.shaders.Find(host::String(reference));
    return s != nullptr ? &s->value : nullptr;
  }
  // Keys come out in the shader map's own iteration order, not in build order, so any list
  // compared with this one must be produced by the same kind of map.
  std::vector<std::string> ShaderKeys() const {
    std::vector<std::string> keys;
    for (const auto& s : tree_.shaders) keys.push_back(s.key.Utf8());
    return keys;
  }

  // Declaration order matters: value_ takes map_'s address, and builder_ takes value_ and groups_,
  // so each of them must be constructed first.
  cXmlMap map_{1.0};
  cXmlValue value_{&map_, 1.0, host::FileName("/textures")};
  XmlParamGroups groups_;
  cXmlTree builder_{&value_, groups_};
  ChannelTree tree_;
  kelvo_test::LightParams params_;
};

// One build followed by one lookup; title is used both in failure messages and, once cleaned, as
// the generated test name.
struct ChannelCase {
  const char* title;
  std::vector<Given> given;
  const char* channel;
  const char* key;
  host::Value expected;
};
// Lets gtest print the case by its title instead of dumping the struct's bytes.
std::ostream& operator<<(std::ostream& out, const ChannelCase& c) { return out << c.title; }

class XmlTreeChannelTest : public XmlTreeTest, public ::testing::WithParamInterface<ChannelCase> {};

TEST_P(XmlTreeChannelTest, EndsWithTheExpectedValue) {
  const ChannelCase& c = GetParam();
  Build(c.given);
  const MatParamValue* param = ChannelParam(c.channel, c.key);
  ASSERT_NE(param, nullptr);
  EXPECT_TRUE(SameValue(param->value, c.expected));
}

// The defaults these cases depend on: GEN's COLOR falls back to {1,1,1} and INTENSITY to 1.0,
// while DET's COLOR is a default gradient that an explicit empty text still replaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, XmlTreeChannelTest,
    ::testing::Values(
        ChannelCase{"a parameter the file does not give keeps the table default",
                    {{"C4D_GEN_INTENSITY", 2.0}}, "GEN", "COLOR", host::Value(host::Vector{1.0, 1.0, 1.0})},
        ChannelCase{"the file's real replaces the default", {{"C4D_GEN_INTENSITY", 2.0}}, "GEN", "INTENSITY",
                    host::Value(2.0)},
        ChannelCase{"a parameter given twice keeps the later value",
                    {{"C4D_GEN_INTENSITY", 2.0}, {"C4D_GEN_INTENSITY", 3.0}}, "GEN", "INTENSITY", host::Value(3.0)},
        ChannelCase{"a table of three reals becomes the colour",
                    {{"C4D_GEN_COLOR", std::vector<double>{0.25, 0.5, 0.75}}}, "GEN", "COLOR",
                    host::Value(host::Vector{0.25, 0.5, 0.75})},
        ChannelCase{"a real where a colour is due keeps the default", {{"C4D_GEN_COLOR", 0.5}}, "GEN", "COLOR",
                    host::Value(host::Vector{1.0, 1.0, 1.0})},
        ChannelCase{"a text where a real is due keeps the default", {{"C4D_GEN_INTENSITY", std::string("bright")}},
                    "GEN", "INTENSITY", host::Value(1.0)},
        ChannelCase{"an enumeration name stays its text", {{"C4D_GEN_TYPE", std::string("Spot")}}, "GEN", "TYPE",
                    host::Value("Spot")},
        ChannelCase{"an unknown enumeration name stays its text", {{"C4D_GEN_TYPE", std::string("Laser")}}, "GEN",
                    "TYPE", host::Value("Laser")},
        ChannelCase{"an empty shader text replaces the default gradient", {{"C4D_DET_COLOR", std::string("")}},
                    "DET", "COLOR", host::Value("")}),
    [](const auto& caseInfo) {
      // Test names may only hold letters, digits and underscores, so other characters are dropped
      // and spaces become underscores; "the file's real replaces the default" becomes
      // "the_files_real_replaces_the_default".
      std::string name;
      for (const char ch : std::string(caseInfo.param.title)) {
        if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
        else if (ch == ' ') name += '_';
      }
      return name;
    });

TEST_F(XmlTreeTest, AGroupThatIsNoChannelIsLeftOutWithOneError) {
  // XYZ appears twice, yet the test expects exactly one error line: the report is made once per
  // unknown group, not once per parameter.
  Build({{"C4D_XYZ_INTENSITY", 2.0}, {"C4D_XYZ_COLOR", 1.0}, {"C4D_GEN_INTENSITY", 2.0}});
  EXPECT_EQ(tree_.channels.Find(host::String("XYZ")), nullptr);
  EXPECT_NE(tree_.channels.Find(host::String("GEN")), nullptr);
  EXPECT_EQ(CountLinesStartingWith("Error: Cannot find LightChannel: XYZ"), 1);
}

TEST_F(XmlTreeTest, GroupsWhoseNamesShareOneHashAreFiledApartAndEachReportedOnce) {
  // Names of one hash of the in-house maps fill one chain of the groups' map; a real channel
  // between them still gets its value, and every other group is one group of its own.
  constexpr int kGroups = 300;
  std::vector<Given> given;
  for (int g = 0; g < kGroups; ++g) {
    const std::string group = testscene::CollidingGroupName(g, 10);
    given.push_back({"C4D_" + group + "_INTENSITY", 2.0});
    given.push_back({"C4D_" + group + "_COLOR", 1.0});  // the group again
    // GEN is inserted at g == 150, so the one real channel lands in the middle of the colliding
    // names rather than before or after them.
    if (g == kGroups / 2) given.push_back({"C4D_GEN_INTENSITY", 4.0});
  }
  Build(given);
  // After 300 filings, the groups' map is expected to report that it has built its key index.
  EXPECT_TRUE(groups_.channels.HasKeyIndex());
  // The 300 colliding groups plus GEN; each colliding group received two parameters, which the
  // loop below checks as count 2.
  EXPECT_EQ(groups_.channels.Count(), kGroups + 1);
  for (int g = 0; g < kGroups; ++g) {
    const std::string group = testscene::CollidingGroupName(g, 10);
    const auto* filed = groups_.channels.Find(host::String(group));
    ASSERT_NE(filed, nullptr) << group;
    EXPECT_EQ(filed->value.count, 2) << group;
    EXPECT_EQ(CountLinesStartingWith("Error: Cannot find LightChannel: " + group), 1) << group;
  }
  const MatParamValue* intensity = ChannelParam("GEN", "INTENSITY");
  ASSERT_NE(intensity, nullptr);
  EXPECT_TRUE(SameValue(intensity->value, host::Value(4.0)));
}

TEST_F(XmlTreeTest, AKeyTheChannelLacksIsReportedAndIgnored) {
  // GEN is a real channel, so the unknown key produces a LightParam error instead of a channel
  // error, and no entry is created for it.
  Build({{"C4D_GEN_BRIGHTNESS", 2.0}});
  EXPECT_TRUE(HasLine("Error: Cannot find LightParam: BRIGHTNESS"));
  EXPECT_EQ(ChannelParam("GEN", "BRIGHTNESS"), nullptr);
}

TEST_F(XmlTreeTest, AValueOfAnotherTypeThanTheDefaultIsKeptWithAWarning) {
  // Kind 1 takes a real and makes an int32 of it; the table's default is an int32 too, so a text
  // cannot reach this warning through the converter: set it up directly.
  MatParamValue param;
  param.kind = 5;
  param.defaultValue = host::Value(1.0);
  param.value = host::Value(host::Int32{3});
  // The value stays Int32 3 although the default is a real: a type mismatch is only warned about,
  // and the default does not replace the value.
  builder_.ResolveParam(tree_, host::String("INTENSITY"), param);
  EXPECT_TRUE(HasLine("Warning: XmlParam type is different: 'INTENSITY' 19 - 15"));
  EXPECT_TRUE(SameValue(param.value, host::Value(host::Int32{3})));
}

TEST_F(XmlTreeTest, AnUnknownEnumerationNameIsReported) {
  // Despite this error, the channel case table shows the unknown name is still kept as its text.
  Build({{"C4D_GEN_TYPE", std::string("Laser")}});
  EXPECT_TRUE(HasLine("Error: Cannot find Channel Enum: 201 Laser"));
}

TEST_F(XmlTreeTest, TheDefaultGradientBringsThreeRootsWithTheirKnots) {
  // Only intensity is given, so the gradient roots below come entirely from the default set for
  // DET's COLOR.
  Build({{"C4D_DET_INTENSITY", 1.0}});  // DET's Color is a gradient the file does not give
  velmar_Map<host::String, int> order;  // the map order of the three references
  for (const char* r : {"LIGHTGRRGBKNOTS1", "LIGHTGRRGBKNOTS2", "LIGHTGRRGB"}) order.Set(host::String(r), 0);
  // Filling a map of the same type gives the expected order regardless of how the names hash.
  std::vector<std::string> expected;
  for (const auto& o : order) expected.push_back(o.key.Utf8());
  EXPECT_EQ(ShaderKeys(), expected);

  const ShaderRoot* gradient = Shader("LIGHTGRRGB");
  ASSERT_NE(gradient, nullptr);
  // The gradient root has id 1001 and each knot id 1003; KNOTS holds the knot references as one
  // comma-separated text.
  EXPECT_EQ(gradient->id, 1001);
  EXPECT_TRUE(gradient->parentParams.IsEmpty());
  const auto* knots = gradient->params.Find(host::String("KNOTS"));
  ASSERT_NE(knots, nullptr);
  EXPECT_TRUE(SameValue(knots->value.value, host::Value("LIGHTGRRGBKNOTS1,LIGHTGRRGBKNOTS2")));

  struct KnotCase {
    const char* reference;
    const char* key;
    host::Value expected;
  };
  const KnotCase knotCases[] = {
      {"LIGHTGRRGBKNOTS1", "COLOR", host::Value(host::Vector{1.0, 1.0, 1.0})},
      {"LIGHTGRRGBKNOTS1", "POSITION", host::Value(0.0)},
      {"LIGHTGRRGBKNOTS1", "INTENSITY", host::Value(1.0)},
      {"LIGHTGRRGBKNOTS1", "BIAS", host::Value(0.5)},
      {"LIGHTGRRGBKNOTS2", "POSITION", host::Value(1.0)},
      {"LIGHTGRRGBKNOTS2", "INTERPOL", host::Value("SMOOTHKNOT")},
  };
  // SCOPED_TRACE tags any failure with the reference and key, because every entry shares the same
  // assertions.
  for (const KnotCase& k : knotCases) {
    SCOPED_TRACE(std::string(k.reference) + " " + k.key);
    const ShaderRoot* knot = Shader(k.reference);
    ASSERT_NE(knot, nullptr);
    EXPECT_EQ(knot->id, 1003);
    const auto* p = knot->params.Find(host::String(k.key));
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(SameValue(p->value.value, k.expected));
  }
}

TEST_F(XmlTreeTest, AShaderGroupOfTheFileGivesItsKnotValues) {
  // DET's COLOR names reference 7, whose KNOTS names 8; the GKRGB values with suffix _8 fill knot
  // 8. SHINE is not a GKRGB parameter, so the test expects it to be reported and dropped.
  Build({{"C4D_DET_COLOR", std::string("7")},
         {"C4D_GRADIENTRGB_KNOTS_7", std::string("8")},
         {"C4D_GKRGB_POSITION_8", 0.25},
         {"C4D_GKRGB_COLOR_8", std::vector<double>{1.0, 0.0, 0.0}},
         {"C4D_GKRGB_SHINE_8", 1.0}});
  // Exactly the roots 7 and 8: the file's gradient replaces the default one, so no LIGHTGR
  // references appear.
  EXPECT_EQ(ShaderKeys().size(), 2u);
  const ShaderRoot* knot = Shader("8");
  ASSERT_NE(knot, nullptr);
  EXPECT_TRUE(SameValue(knot->params.Find(host::String("POSITION"))->value.value, host::Value(0.25)));
  EXPECT_TRUE(SameValue(knot->params.Find(host::String("COLOR"))->value.value,
                        host::Value(host::Vector{1.0, 0.0, 0.0})));
  // A parameter the file does not give keeps the table's default.
  EXPECT_TRUE(SameValue(knot->params.Find(host::String("BIAS"))->value.value, host::Value(0.5)));
  EXPECT_TRUE(HasLine("Error: not found ShaderParam: 'GKRGB'-'SHINE'"));
  EXPECT_NE(Shader("7"), nullptr);
}

TEST_F(XmlTreeTest, AReferenceThatIsNeitherGroupNorSetAddsNoShader) {
  struct Case {
    const char* title;
    const char* text;
    const char* reported;
  };
  const Case cases[] = {
      {"an unknown name", "NOSUCH", "NOSUCH"},
      {"a piece with its blank", "LIGHTGRRGB, 2", " 2"},
  };
  // Each case builds into its own tree, groups and builder, so no roots or groups carry over
  // between cases; only value_ and map_ are shared.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    ChannelTree tree;
    XmlParamGroups groups;
    cXmlTree builder(&value_, groups);
    kelvo_test::LightParams params;
    host::test::ClearConsole();
    BuildLightTree({{"C4D_DET_COLOR", std::string(c.text)}}, params, builder, tree);
    // Splitting "LIGHTGRRGB, 2" at the comma leaves " 2" with its leading blank kept, and that
    // untrimmed piece is what gets reported. EXPECT_GE allows the error to appear more than once.
    EXPECT_EQ(tree.shaders.Find(host::String(c.reported)), nullptr);
    EXPECT_GE(CountLinesStartingWith("Error: Cannot find Default: " + std::string(c.reported)), 1);
  }
}

TEST_F(XmlTreeTest, AShaderReferenceCycleEndsWithAnError) {
  // References 1 and 2 name each other; the test expects both roots to exist and a single error
  // that names 1.
  Build({{"C4D_DET_COLOR", std::string("1")},
         {"C4D_GRADIENTRGB_KNOTS_1", std::string("2")},
         {"C4D_GRADIENTRGB_KNOTS_2", std::string("1")}});
  EXPECT_TRUE(HasLine("Error: Shader reference refers to itself: 1"));
  EXPECT_NE(Shader("1"), nullptr);
  EXPECT_NE(Shader("2"), nullptr);
}

TEST_F(XmlTreeTest, ADeepChainOfReferencesStopsAtTheBound) {
  std::vector<Given> given{{"C4D_DET_COLOR", std::string("1")}};
  // The chain is far longer than kMaxShaderRootsPerTree, so the build must stop at the bound,
  // print one error, and hold exactly that many roots.
  constexpr int kChain = 5000;
  for (int i = 1; i <= kChain; ++i) {
    given.push_back({"C4D_GRADIENTRGB_KNOTS_" + std::to_string(i), std::to_string(i + 1)});
  }
  Build(given);
  EXPECT_EQ(builder_.ShaderRootsBuilt(), kMaxShaderRootsPerTree);
  EXPECT_EQ(CountLinesStartingWith("Error: Too many shaders in one light: "), 1);
  EXPECT_EQ(static_cast<int>(tree_.shaders.Count()), kMaxShaderRootsPerTree);
}

TEST_F(XmlTreeTest, AReferenceListedTwiceDoesNotMultiplyTheWork) {
  // Each group names the next twice: without a bound the work doubles with every step.
  std::vector<Given> given{{"C4D_DET_COLOR", std::string("1")}};
  for (int i = 1; i <= 60; ++i) {
    // Each text is like "2,2", naming the next reference twice.
    given.push_back({"C4D_GRADIENTRGB_KNOTS_" + std::to_string(i), std::to_string(i + 1) + "," + std::to_string(i + 1)});
  }
  Build(given);
  // Reaching exactly the bound shows the duplicates were cut off instead of being expanded into
  // 2^60 visits.
  EXPECT_EQ(builder_.ShaderRootsBuilt(), kMaxShaderRootsPerTree);
}

TEST_F(XmlTreeTest, ADefaultSetWithoutItsShaderIsSkipped) {
  using kelvo_test::XmlMapAccess;
  DefaultMap* defaults = XmlMapAccess::Defaults(map_);
  ASSERT_NE(defaults, nullptr);
  // Registers a default set, ORPHAN with id 4242, for which no shader is defined; the build is
  // expected to skip it with an error.
  ASSERT_NE(XmlMapAccess::CreateDefaultValues(map_, defaults, host::String("ORPHAN"), 4242), nullptr);
  Build({{"C4D_DET_COLOR", std::string("ORPHAN")}});
  EXPECT_EQ(Shader("ORPHAN"), nullptr);
  EXPECT_TRUE(HasLine("Error: Default shader set without shader: ORPHAN"));
}

TEST_F(XmlTreeTest, ADefaultParameterTheShaderLacksIsSkipped) {
  using kelvo_test::XmlMapAccess;
  DefaultMap* defaults = XmlMapAccess::Defaults(map_);
  ASSERT_NE(defaults, nullptr);
  // A default set that reuses the knot id 1003, which the expected error names as GKRGB.
  DefaultValues* set = XmlMapAccess::CreateDefaultValues(map_, defaults, host::String("ODD"), 1003);
  ASSERT_NE(set, nullptr);
  DefaultParam stray;
  stray.name = host::String("SHINE");
  stray.value = host::Value(1.0);
  // SHINE is not a GKRGB parameter, so the build must drop it from the root and report it, while
  // still creating the root.
  ASSERT_TRUE(set->params.Add(stray));
  Build({{"C4D_DET_COLOR", std::string("ODD")}});
  ASSERT_NE(Shader("ODD"), nullptr);
  EXPECT_EQ(Shader("ODD")->params.Find(host::String("SHINE")), nullptr);
  EXPECT_TRUE(HasLine("Error: not found ShaderParam: 'GKRGB'-'SHINE'"));
}

// A shader's base shaders, followed along the chain: the parameters of a base of the base-shader
// kind (1901 to 1999) become the shader's own, those of any other base its parent parameters, marked
// with that base's id. The parent parameters stay only when the file gives one of them a value; a
// key the shader has of its own takes the file's value there.
TEST_F(XmlTreeTest, BaseShadersGiveOwnOrParentParametersAlongTheirChain) {
  using kelvo_test::XmlMapAccess;
  const ShaderMaps shaders = XmlMapAccess::Shaders(map_);
  // Chain: LAMPSHADE (1010) has base 1950, GLOWBASE (1950) has base 1011, and TINTBASE (1011)
  // names base 0. Since 1950 lies in 1901 to 1999, GLOW becomes LAMPSHADE's own parameter;
  // TINTBASE's TINT and SHIFT become parent parameters.
  ShaderDef* shade = XmlMapAccess::AddShader(map_, shaders, host::String("LAMPSHADE"), 1010, 1950, 0);
  ShaderDef* glow = XmlMapAccess::AddShader(map_, shaders, host::String("GLOWBASE"), 1950, 1011, 0);
  ShaderDef* tint = XmlMapAccess::AddShader(map_, shaders, host::String("TINTBASE"), 1011, 0, 0);
  ASSERT_TRUE(shade != nullptr && glow != nullptr && tint != nullptr);
  ASSERT_TRUE(XmlMapAccess::AddShaderParam(map_, shade, host::String("TINT"), 1, 3, host::Value(0.0)));
  ASSERT_TRUE(XmlMapAccess::AddShaderParam(map_, glow, host::String("GLOW"), 2, 3, host::Value(0.5)));
  ASSERT_TRUE(XmlMapAccess::AddShaderParam(map_, tint, host::String("TINT"), 3, 3, host::Value(1.0)));
  ASSERT_TRUE(XmlMapAccess::AddShaderParam(map_, tint, host::String("SHIFT"), 4, 3, host::Value(0.0)));

  struct Case {
    const char* title;
    std::vector<Given> given;
    bool parents;  // whether the parent parameters stay
  };
  const Case cases[] = {
      {"a value for a parent parameter", {{"C4D_LAMPSHADE_TINT_5", 2.0}, {"C4D_LAMPSHADE_SHIFT_5", 3.0}}, true},
      {"values for own parameters only", {{"C4D_LAMPSHADE_TINT_5", 2.0}, {"C4D_LAMPSHADE_GLOW_5", 0.75}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    // builder_ holds groups_ itself, so assigning fresh state to these members resets what the
    // builder sees without building a new one.
    tree_ = ChannelTree();
    groups_ = XmlParamGroups();
    params_ = kelvo_test::LightParams();
    std::vector<Given> given = c.given;
    // Puts the DET reference first so the root named 5 exists for the _5 values that follow.
    given.insert(given.begin(), {"C4D_DET_COLOR", std::string("5")});
    Build(given);
    const ShaderRoot* root = Shader("5");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->id, 1010);
    const auto* ownTint = root->params.Find(host::String("TINT"));
    const auto* ownGlow = root->params.Find(host::String("GLOW"));
    ASSERT_TRUE(ownTint != nullptr && ownGlow != nullptr);
    EXPECT_TRUE(SameValue(ownTint->value.value, host::Value(2.0)));
    // GLOW came from a base of the base-shader kind, so it carries no parent id.
    EXPECT_EQ(ownGlow->value.parentId, 0);
    // With parents kept, GLOW shows its base default of 0.5; in the other case the file's 0.75
    // reaches it.
    EXPECT_TRUE(SameValue(ownGlow->value.value, host::Value(c.parents ? 0.5 : 0.75)));
    // SHIFT exists only on TINTBASE, so it can appear among the parent parameters but never among
    // the own ones.
    EXPECT_EQ(root->params.Find(host::String("SHIFT")), nullptr);
    EXPECT_EQ(root->parentParams.IsEmpty(), !c.parents);
    if (!c.parents) continue;
    const auto* parentTint = root->parentParams.Find(host::String("TINT"));
    const auto* parentShift = root->parentParams.Find(host::String("SHIFT"));
    ASSERT_TRUE(parentTint != nullptr && parentShift != nullptr);
    // GLOW came from an own-kind base, so it is never listed among the parent parameters.
    EXPECT_EQ(root->parentParams.Find(host::String("GLOW")), nullptr);
    EXPECT_EQ(parentShift->value.parentId, 1011);
    EXPECT_TRUE(SameValue(parentShift->value.value, host::Value(3.0)));
    EXPECT_TRUE(SameValue(parentTint->value.value, host::Value(1.0)));  // the file's value went to the own TINT
  }
}

TEST_F(XmlTreeTest, AParameterWithoutGroupIsNotFiled) {
  kelvo_test::LightParams params;
  // The doubled underscore leaves an empty group name between C4D_ and the key.
  const XmlParam& p = params.Add({"C4D__KEY", 1.0});
  // AddToChannelGroup reports failure and files nothing, so the groups' channel map stays empty.
  EXPECT_FALSE(builder_.AddToChannelGroup(p));
  EXPECT_TRUE(HasLine("Error: Group Name is empty: C4D__KEY"));
  EXPECT_TRUE(groups_.channels.IsEmpty());
}

}  // namespace
