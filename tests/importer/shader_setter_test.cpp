/*
 * Tests the shader setter, which looks a reference up among a ChannelTree's shader roots and turns
 * it into a BuiltShader. Gradient roots become host gradients with knots, parameters and an
 * optional alpha gradient, and SetShader puts the result on an object's parameter. The fixture
 * builds the tree from given light values through BuildLightTree, or stores hand-made roots with
 * Store. Checks read the host console, whose error lines are the setter's only report of a
 * rejected reference or parameter. Members are declared in the order their constructors need them,
 * since later ones keep pointers or references to earlier ones.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/document.h"
#include "host/host.h"
#include "host/light.h"
#include "host/testing.h"
#include "import_ShaderSetter.h"
#include "import_XmlMap.h"
#include "import_XmlTree.h"
#include "import_XmlValue.h"
#include "light_tree_fixture.h"

namespace {

using kelvo_test::Given;

// One parameter of a hand-made shader root: its name in the root's map, its host parameter id (0
// when it has none), its kind code and its value.
struct RootParam {
  const char* name;
  host::Int32 c4dId;
  host::Int32 kind;
  host::Value value;
};

// Builds the ShaderRoot the setter would find in the tree, with each parameter stored in the
// name-keyed params map.
ShaderRoot MakeRoot(const char* name, host::Int32 id, const std::vector<RootParam>& params) {
  ShaderRoot root;
  root.name = host::String(name);
  root.id = id;
  for (const RootParam& p : params) {
    MatParamValue m;
    m.c4dId = p.c4dId;
    m.kind = p.kind;
    m.value = p.value;
    root.params.Set(host::String(p.name), m);
  }
  return root;
}

class ShaderSetterTest : public ::testing::Test {
 protected:
  void SetUp() override { host::test::ClearConsole(); }
  // The console is cleared after building, so only the lines printed by the calls under test are
  // checked.
  void Build(const std::vector<Given>& given) {
    kelvo_test::BuildLightTree(given, params_, builder_, tree_);
    host::test::ClearConsole();
  }
  // Finds or inserts the tree's root under the reference and copies the made root into it, so a
  // later Store with the same reference changes what the setter reads.
  void Store(const char* reference, const ShaderRoot& root) {
    bool inserted = false;
    auto* node = tree_.shaders.FindOrInsert(host::String(reference), inserted);
    ASSERT_NE(node, nullptr);
    ASSERT_TRUE(node->value.CopyFrom(root));
  }
  const std::vector<std::string>& Lines() const { return host::test::ConsoleLines(); }

  // Declaration order is construction order: value_ points at map_, builder_ uses value_ and
  // groups_, and setter_ uses value_, tree_ and family_.
  cXmlMap map_{1.0};
  cXmlValue value_{&map_, 1.0, host::FileName("/textures")};
  XmlParamGroups groups_;
  cXmlTree builder_{&value_, groups_};
  ChannelTree tree_;
  kelvo_test::LightParams params_;
  MapFamily family_;
  cShaderSetter setter_{&value_, &tree_, &family_};
};

TEST_F(ShaderSetterTest, TheDefaultGradientBecomesTwoWhiteKnotsOnTheLight) {
  // With only an intensity given, the tree still holds a LIGHTGRRGB root, whose gradient has two
  // default knots, the second moved to position 1.
  Build({{"C4D_DET_INTENSITY", 1.0}});
  BuiltShader built = setter_.BuildShader(host::String("LIGHTGRRGB"));
  ASSERT_EQ(built.kind, BuiltShader::kGradient);
  ASSERT_NE(built.gradient, nullptr);
  ASSERT_EQ(built.gradient->GetKnotCount(), 2);
  host::GradientKnot first;
  host::GradientKnot second;
  second.pos = 1.0;
  EXPECT_EQ(built.gradient->GetKnot(0), first);
  EXPECT_EQ(built.gradient->GetKnot(1), second);
  EXPECT_TRUE(Lines().empty());

  host::Object* light = host::Object::Alloc(host::Olight);
  ASSERT_NE(light, nullptr);
  // SetShader returns 1 on success; clearing the built shader afterwards shows that the light's
  // parameter does not depend on it.
  EXPECT_EQ(setter_.SetShader(light, 100025, built), 1);
  built = BuiltShader{};  // the light holds a copy of its own
  host::Value set;
  ASSERT_TRUE(light->GetParameter(host::DescID(100025), set));
  const host::Gradient* onLight = host::GetGradient(set);
  ASSERT_NE(onLight, nullptr);
  EXPECT_EQ(onLight->GetKnotCount(), 2);
  host::Object::Free(light);
}

TEST_F(ShaderSetterTest, AFileGradientSkipsAKnotThatNamesNoRoot) {
  // The knot list of gradient 7 names roots 8 and 99, and only 8 exists, so a single knot at 0.25
  // is made and 99 is passed over.
  Build({{"C4D_DET_COLOR", std::string("7")},
         {"C4D_GRADIENTRGB_KNOTS_7", std::string("8,99")},
         {"C4D_GKRGB_POSITION_8", 0.25}});
  const BuiltShader built = setter_.BuildShader(host::String("7"));
  ASSERT_NE(built.gradient, nullptr);
  ASSERT_EQ(built.gradient->GetKnotCount(), 1);
  EXPECT_DOUBLE_EQ(built.gradient->GetKnot(0).pos, 0.25);
}

// The base of the tables' gradients has no knot list: a root of it alone is an empty gradient.
TEST_F(ShaderSetterTest, AGradientBaseRootGivesAGradientWithoutKnots) {
  Build({{"C4D_DET_INTENSITY", 1.0}});
  Store("BASE", MakeRoot("GRADIENTBASE", 1002, {}));
  const BuiltShader built = setter_.BuildShader(host::String("BASE"));
  ASSERT_EQ(built.kind, BuiltShader::kGradient);
  ASSERT_NE(built.gradient, nullptr);
  EXPECT_EQ(built.gradient->GetKnotCount(), 0);
  // No error is printed although the gradient has no knots.
  EXPECT_TRUE(Lines().empty());
}

TEST_F(ShaderSetterTest, ReferencesThatGiveNoGradientAreReported) {
  Build({{"C4D_DET_INTENSITY", 1.0}});
  struct Case {
    const char* title;
    const char* reference;
    const char* line;
  };
  // Each failing reference gives kNothing and one error line; passing that result on makes
  // SetShader return 0 with a second error naming the reference, even with a null object.
  const Case cases[] = {
      {"a reference the tree lacks", "NOPE", "Error: Not found shader in tree: NOPE"},
      {"a knot root used as a light shader", "LIGHTGRRGBKNOTS1",
       "Error: Shader without allocation: GKRGB 'LIGHTGRRGBKNOTS1'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    host::test::ClearConsole();
    const BuiltShader built = setter_.BuildShader(host::String(c.reference));
    EXPECT_EQ(built.kind, BuiltShader::kNothing);
    EXPECT_EQ(built.gradient, nullptr);
    EXPECT_EQ(Lines(), std::vector<std::string>{c.line});
    host::test::ClearConsole();
    EXPECT_EQ(setter_.SetShader(nullptr, 100025, built), 0);
    EXPECT_EQ(Lines(), std::vector<std::string>{"Error: Cannot set shader: '" + std::string(c.reference) + "'"});
  }
}

TEST_F(ShaderSetterTest, AGradientThatCannotBeAllocatedIsReportedTwice) {
  Build({{"C4D_DET_INTENSITY", 1.0}});
  // Allocation is made to fail during this one build and switched back with (0, 0) before any
  // check runs, so a failed expectation cannot leave allocations failing.
  host::test::FailAllocations(0, 1);
  const BuiltShader built = setter_.BuildShader(host::String("LIGHTGRRGB"));
  host::test::FailAllocations(0, 0);
  EXPECT_EQ(built.kind, BuiltShader::kNothing);
  // The inner allocation step reports the failure, and the build that called it reports it again.
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Error: Cannot allocate gradient shader: GRADIENTRGB",
                                               "Error: Cannot create Gradient shader: LIGHTGRRGB"}));
}

struct KnotCase {
  const char* title;
  host::Int32 id;
  std::vector<RootParam> params;
  // The knot expected after the build; index and interpolation are checked separately for every
  // case.
  host::GradientKnot expected;
  // Console lines expected, compared as a sorted set.
  std::vector<std::string> lines;
};

// Makes a knot with the four fields the cases set; every other field keeps the default knot's
// value.
host::GradientKnot Knot(host::Vector col, double brightness, double pos, double bias) {
  host::GradientKnot k;
  k.col = col;
  k.brightness = brightness;
  k.pos = pos;
  k.bias = bias;
  return k;
}

TEST_F(ShaderSetterTest, KnotsTakeWhatTheirRootGives) {
  const host::Vector white{1.0, 1.0, 1.0};
  // Roots 1003 and 1004 are both built as knots and 1001 is refused. Missing fields take the
  // default knot's values, white, brightness 1 and bias 0.5, so a lone position of 0.75 gives
  // Knot(white, 1, 0.75, 0.5). A real colour of 0.5 becomes the grey (0.5, 0.5, 0.5).
  const KnotCase cases[] = {
      {"a complete knot",
       1003,
       {{"COLOR", 0, 12, host::Value(host::Vector{1.0, 0.0, 0.0})}, {"INTENSITY", 0, 5, host::Value(2.0)},
        {"POSITION", 0, 5, host::Value(0.5)}, {"BIAS", 0, 5, host::Value(0.25)},
        {"INTERPOL", 0, 101, host::Value(host::Int32{7})}},
       Knot(host::Vector{1.0, 0.0, 0.0}, 2.0, 0.5, 0.25),
       {}},
      {"a real colour is a grey",
       1004,
       {{"COLOR", 0, 12, host::Value(0.5)}, {"INTENSITY", 0, 5, host::Value(1.0)},
        {"POSITION", 0, 5, host::Value(0.0)}, {"BIAS", 0, 5, host::Value(0.5)}},
       Knot(host::Vector{0.5, 0.5, 0.5}, 1.0, 0.0, 0.5),
       {}},
      {"an incomplete knot keeps the defaults it lacks",
       1003,
       {{"POSITION", 0, 5, host::Value(0.75)}},
       Knot(white, 1.0, 0.75, 0.5),
       {"Error: Cannot found all Gradient Knot parameter: KNOT"}},
      {"a knot that lacks only its bias is still incomplete",
       1004,
       {{"COLOR", 0, 12, host::Value(host::Vector{0.0, 1.0, 0.0})}, {"INTENSITY", 0, 5, host::Value(3.0)},
        {"POSITION", 0, 5, host::Value(0.5)}},
       Knot(host::Vector{0.0, 1.0, 0.0}, 3.0, 0.5, 0.5),
       {"Error: Cannot found all Gradient Knot parameter: KNOT"}},
      {"values of the wrong type are reported one by one",
       1003,
       {{"COLOR", 0, 12, host::Value("red")}, {"INTENSITY", 0, 5, host::Value(host::Vector{1.0, 1.0, 1.0})},
        {"POSITION", 0, 5, host::Value(host::Int32{1})}, {"BIAS", 0, 5, host::Value("half")}},
       host::GradientKnot{},
       {"Error: Wrong Gradient Knot 'COLOR' data: KNOT_COLOR", "Error: Wrong Gradient Knot 'INTESITY' data: KNOT_INTENSITY",
        "Error: Wrong Gradient Knot 'POSITION' data: KNOT_POSITION", "Error: Wrong Gradient Knot 'BIAS' data: KNOT_BIAS",
        "Error: Cannot found all Gradient Knot parameter: KNOT"}},
      {"a root that is no knot gives the default knot",
       1001,
       {{"POSITION", 0, 5, host::Value(0.75)}},
       host::GradientKnot{},
       {"Error: ShaderRoot is not GradientKnot: KNOT"}},
  };
  for (const KnotCase& c : cases) {
    SCOPED_TRACE(c.title);
    host::test::ClearConsole();
    // Whatever the root holds, even an INTERPOL value of 7, the knot keeps index 0 and
    // interpolation 2.
    const host::GradientKnot knot = setter_.BuildGradientKnot(MakeRoot("KNOT", c.id, c.params));
    EXPECT_EQ(knot, c.expected);
    EXPECT_EQ(knot.index, 0);
    EXPECT_EQ(knot.interpolation, 2);
    // The wrong-type messages follow the map order of the names; compare them as a set.
    std::vector<std::string> lines = Lines();
    std::vector<std::string> expected = c.lines;
    std::sort(lines.begin(), lines.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(lines, expected);
  }
}

TEST_F(ShaderSetterTest, GradientParametersFollowTheirRules) {
  // Each parameter probes one rule: MODE and FIRSTMODE map enum names to values, BADMODE names no
  // value, TURB is a plain real, SUB names a sub shader the gradient lacks, and LOOSE, KNOTS and
  // ALPHA have no host id.
  ShaderRoot root = MakeRoot("GRAD", 1001,
                             {{"MODE", 7001, 101, host::Value("SMOOTHKNOT")},
                              {"BADMODE", 7002, 101, host::Value("NOPE")},
                              {"TURB", 7003, 5, host::Value(0.5)},
                              {"SUB", 7004, 1001, host::Value("X")},
                              {"FIRSTMODE", 7005, 101, host::Value("CUBICKNOT")},
                              {"LOOSE", 0, 5, host::Value(1.0)},
                              {"KNOTS", 0, 5, host::Value("K")},
                              {"ALPHA", 0, 1001, host::Value("A")}});
  MatParamValue parent;
  // Any parent parameter makes the setter print an error naming the root.
  root.parentParams.Set(host::String("P"), parent);
  host::Gradient* gradient = host::Gradient::Alloc();
  ASSERT_NE(gradient, nullptr);
  // FillGradient returns 1 although several parameters were refused; the refusals show only as
  // console lines.
  EXPECT_EQ(setter_.FillGradient(root, *gradient), 1);
  EXPECT_EQ(gradient->GetParameters().GetInt32(7001, -1), 2);  // SmoothKnot
  EXPECT_EQ(gradient->GetParameters().GetInt32(7005, -1), 0);  // CubicKnot, the first value
  EXPECT_DOUBLE_EQ(gradient->GetParameters().GetFloat(7003, -1.0), 0.5);
  const auto& lines = Lines();
  // Each expected line is looked up on its own, so extra lines and their order do not matter.
  for (const char* line : {"Error: Parent parameters not allowed in Gradient: GRAD", "Error: Not found enum value: GRAD_BADMODE",
                           "Error: Gradient not contain SubShader with id: GRAD_SUB",
                           "Error: parameter without ID: GRAD_LOOSE",
                           // a knot list only of a knot kind, an alpha only in an alpha gradient
                           "Error: parameter without ID: GRAD_KNOTS", "Error: parameter without ID: GRAD_ALPHA"}) {
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
  }
  host::Gradient::Free(gradient);
}

TEST_F(ShaderSetterTest, FlagsOfTheFlagShaderAreAcceptedSilently) {
  // A root of id 1007 takes MIRRORX silently, while the same flag on a root of id 1001 is reported
  // as a parameter without an id.
  setter_.CheckShaderFlag(MakeRoot("FLAGS", 1007, {}), host::String("MIRRORX"));
  EXPECT_TRUE(Lines().empty());
  setter_.CheckShaderFlag(MakeRoot("FLAGS", 1001, {}), host::String("MIRRORX"));
  EXPECT_EQ(Lines(), std::vector<std::string>{"Error: parameter without ID: FLAGS_MIRRORX"});
}

// The alpha gradient of an alpha-gradient root takes exactly one reference; when it names a root
// of the tree, that root fills it.
TEST_F(ShaderSetterTest, AnAlphaGradientIsFilledOnlyFromASingleReferenceToARoot) {
  // K is a complete knot and INNER a gradient whose knot list names K, so a gradient filled from
  // INNER gets one knot.
  Store("K", MakeRoot("KNOT", 1003,
                      {{"COLOR", 0, 12, host::Value(0.25)}, {"INTENSITY", 0, 5, host::Value(1.0)},
                       {"POSITION", 0, 5, host::Value(0.5)}, {"BIAS", 0, 5, host::Value(0.5)}}));
  Store("INNER", MakeRoot("INNERGRAD", 1001, {{"KNOTS", 0, 1003, host::Value("K")}}));
  struct Case {
    const char* title;
    const char* alpha;
    bool made;          // the gradient has an alpha gradient
    host::Int32 knots;  // of the alpha gradient, when made
  };
  const Case cases[] = {
      {"a reference to a root", "INNER", true, 1},
      {"a reference that names no root", "NOWHERE", true, 0},
      {"two references", "INNER,INNER", false, 0},
      {"an empty text", "", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    // OUTER is stored again in each case with that case's alpha text, replacing the previous
    // case's root.
    Store("OUTER", MakeRoot("OUTERGRAD", 1006, {{"ALPHA", 0, 1001, host::Value(c.alpha)}}));
    host::test::ClearConsole();
    const BuiltShader built = setter_.BuildShader(host::String("OUTER"));
    ASSERT_NE(built.gradient, nullptr);
    EXPECT_EQ(built.gradient->GetKnotCount(), 0);
    const host::Gradient* alpha = built.gradient->PeekAlphaGradient();
    // Trace: INNER gives an alpha gradient with one knot, NOWHERE an alpha gradient with none,
    // while two references or an empty text give no alpha gradient at all; no case prints
    // anything.
    EXPECT_EQ(alpha != nullptr, c.made);
    if (alpha != nullptr) {
      EXPECT_EQ(alpha->GetKnotCount(), c.knots);
    }
    EXPECT_TRUE(Lines().empty());
  }
}

TEST_F(ShaderSetterTest, AnAlphaGradientThatNamesItselfEnds) {
  // A root whose alpha names itself: the build must end rather than keep nesting alpha gradients.
  Store("SELF", MakeRoot("ALPHAGRAD", 1006, {{"ALPHA", 0, 1001, host::Value("SELF")}}));
  const BuiltShader built = setter_.BuildShader(host::String("SELF"));
  ASSERT_NE(built.gradient, nullptr);
  // The alpha gradient is filled from the same root; its own alpha the host does not give.
  EXPECT_NE(built.gradient->PeekAlphaGradient(), nullptr);
  // A single error line shows that the nesting stops after one level.
  EXPECT_EQ(Lines(), std::vector<std::string>{"Error: Cannot create gradient alpha shader: ALPHAGRAD_ALPHA\\n"});
}

}  // namespace
