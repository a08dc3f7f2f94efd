// The optimise pass over the imported tree: every polygon object under the root, children before
// their parents (earlier and protected objects too), commands 222 and 227 with the user's values,
// the before and after lines of the log, progress every ten objects, failures and cancel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/host.h"
#include "host/testing.h"
#include "host/testing_scene.h"
#include "import_c4d_Ids.h"
#include "import_c4d_Optimize.h"
#include "import_c4d_Settings.h"
#include "kelvo_symbols.h"
#include "temp_resources.h"

namespace {

using Lines = std::vector<std::string>;
// Frames the pass's title: the log always starts with this line, "Optimizing" and this line again,
// even when no object is optimised.
constexpr const char* kHeader = "=====================================";
// Opens each object's four-line block in the log: this line, the object's name, then the
// "Original" and "Optimized" counts.
constexpr const char* kObjectLine = "----------------------------------------";

// Each test gets a freshly reset host, a new document holding a top-level "house" null as the root
// to optimise, and settings that point at that document.
class OptimizePass : public ::testing::Test {
 protected:
  void SetUp() override {
    host::test::Reset();
    // Registered so that BuildTree can put this tag on P3; the walk tests still expect P3 to get
    // both commands.
    ASSERT_TRUE(host::test::RegisterPlainTag(ID_UPDATE_TAG, "update"));
    doc = host::Document::Alloc();
    host::InsertDocument(doc);
    root = Null("house", nullptr);
    // The pass reaches the document only through the settings; CommandsCarryTheUsersValues checks
    // that every recorded command names this document.
    settings.document = doc;
  }
  // Reset again so that recorded commands, console lines and queued keys or answers cannot reach
  // the next test.
  void TearDown() override { host::test::Reset(); }

  host::Object* Null(const char* name, host::Object* parent) {
    host::Object* o = host::Object::Alloc(host::Onull);
    o->SetName(name);
    doc->InsertObject(o, parent);
    return o;
  }
  // A square of two coplanar triangles across their shared diagonal: 4 points, 2 polygons.
  host::Object* Square(const char* name, host::Object* parent) {
    // Two triangles sharing the edge from point 0 to point 2; command 222 merges them into one
    // polygon, which is why the log expects 4 / 2 before and 4 / 1 after.
    host::PolygonObject* poly = host::PolygonObject::Alloc(4, 2);
    host::Vector* p = poly->GetPointW();
    p[0] = {0, 0, 0};
    p[1] = {1, 0, 0};
    p[2] = {1, 1, 0};
    p[3] = {0, 1, 0};
    poly->GetPolygonW()[0] = host::CPolygon(0, 1, 2);
    poly->GetPolygonW()[1] = host::CPolygon(0, 2, 3);
    poly->SetName(name);
    doc->InsertObject(poly, parent);
    return poly;
  }
  // root: A (P1 (P2), P3 with an UpdateTag), P4; inserted as last children to keep that order.
  void BuildTree() {
    host::Object* a = Null("A", root);
    // Made at the top level and then moved under root as its last child, so that it ends up after
    // A rather than in front of it.
    host::Object* p4 = Square("P4", nullptr);
    p4->InsertUnderLast(root);
    host::Object* p1 = Square("P1", a);
    Square("P2", p1);
    // Moved in the same way, so that A's children are P1 and then P3.
    host::Object* p3 = Square("P3", nullptr);
    p3->InsertUnderLast(a);
    p3->MakeTag(ID_UPDATE_TAG);
  }
  // One entry for each recorded modeling command: its number and the name of its first object, or
  // "?" when it has no object.
  static std::vector<std::string> CommandLog() {
    std::vector<std::string> entries;
    for (const auto& r : host::test::ModelingCommands()) {
      const host::Object* o = r.objects.empty() ? nullptr : static_cast<const host::Object*>(r.objects[0].Get());
      entries.push_back(std::to_string(r.command) + " " + (o != nullptr ? o->GetName().Utf8() : "?"));
    }
    return entries;
  }
  // Keeps only the progress entries of the status log; rfind with position 0 tests for the "bar:"
  // prefix.
  static std::vector<std::string> Bars() {
    std::vector<std::string> bars;
    for (const std::string& e : host::test::StatusLog()) {
      if (e.rfind("bar:", 0) == 0) bars.push_back(e);
    }
    return bars;
  }

  cSettings settings;
  host::Document* doc = nullptr;
  host::Object* root = nullptr;
};

// In the tree from BuildTree, a walk that does children before parents gives P2 (under P1), P1, P3
// and then P4, with 222 before 227 on each object.
TEST_F(OptimizePass, VisitsEveryPolygonObjectChildrenFirstAndLogsTheCounts) {
  BuildTree();
  cOptimize optimizer(&settings);
  host::test::ClearConsole();
  // The second argument is the number of objects the pass expects, here the four squares; 0 means
  // success.
  ASSERT_EQ(optimizer.Run(root, 4), 0);
  EXPECT_EQ(CommandLog(), (Lines{"222 P2", "227 P2", "222 P1", "227 P1", "222 P3", "227 P3", "222 P4", "227 P4"}));
  Lines expected = {kHeader, "Optimizing", kHeader};
  for (const char* name : {"P2", "P1", "P3", "P4"}) {
    for (const std::string& line : {std::string(kObjectLine), std::string(name),
                                    std::string("Original:  Point / Polygon Number:   4 / 2"),
                                    std::string("Optimized: Point / Polygon Number:   4 / 1")}) {
      expected.push_back(line);
    }
  }
  EXPECT_EQ(host::test::ConsoleLines(), expected);
  EXPECT_EQ(optimizer.count, 4);
  EXPECT_EQ(host::test::StatusText(), "");
}

// The pass shows its own status text, then the progress, and clears the bar when it ends.
TEST_F(OptimizePass, ThePassNamesItselfOnTheStatusBarAndClearsItWhenItEnds) {
  kelvo_test::TempResources resources({{IDS_STATUS_OPTIMIZE, "Optimizing objects"}});
  ASSERT_TRUE(resources.Loaded());
  BuildTree();
  cOptimize optimizer(&settings);
  ASSERT_EQ(optimizer.Run(root, 4), 0);
  const std::vector<std::string>& log = host::test::StatusLog();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front(), "text:Optimizing objects");
  EXPECT_EQ(log.back(), "clear");
}

// Each command that the pass sends is followed by the message that the object's geometry changed.
TEST_F(OptimizePass, EveryCommandTellsItsObjectThatItsGeometryChanged) {
  BuildTree();
  cOptimize optimizer(&settings);
  ASSERT_EQ(optimizer.Run(root, 4), 0);
  Lines changed;
  for (const host::test::NodeMessageRecord& m : host::test::NodeMessages()) {
    const auto* o = static_cast<const host::Object*>(m.node.Get());
    if (m.id == host::MSG_GEOMETRY_CHANGED) changed.push_back(o != nullptr ? o->GetName().Utf8() : "?");
  }
  EXPECT_EQ(changed, (Lines{"P2", "P2", "P1", "P1", "P3", "P3", "P4", "P4"}));
}

TEST_F(OptimizePass, CommandsCarryTheUsersValues) {
  Square("P", root);
  settings.command222Opt2143 = true;
  settings.command222Opt2121 = false;
  settings.command222Angle = 0.25;
  settings.command227Opt2077 = false;
  settings.command227Opt2079 = true;
  settings.command227Opt2078 = false;
  settings.command227Tolerance = 0.5;
  cOptimize optimizer(&settings);
  ASSERT_EQ(optimizer.Run(root, 1), 0);
  const auto& log = host::test::ModelingCommands();
  ASSERT_EQ(log.size(), 2u);
  const host::Container& merge = log[0].settings;
  // Each default passed to GetBool or GetFloat is the opposite of the expected value, so a key
  // missing from the container fails the check rather than passing by chance.
  EXPECT_TRUE(merge.GetBool(host::MERGE_KEEP_NGON_EDGES, false));
  EXPECT_FALSE(merge.GetBool(host::MERGE_CONVEX_ONLY, true));
  EXPECT_EQ(merge.GetFloat(host::MERGE_ANGLE, 0), 0.25);
  const host::Container& weld = log[1].settings;
  EXPECT_FALSE(weld.GetBool(host::OPTIMIZE_WELD_POINTS, true));
  EXPECT_TRUE(weld.GetBool(host::OPTIMIZE_REMOVE_UNUSED, false));
  EXPECT_FALSE(weld.GetBool(host::OPTIMIZE_REMOVE_DEGENERATE, true));
  EXPECT_EQ(weld.GetFloat(host::OPTIMIZE_TOLERANCE, 0), 0.5);
  for (const auto& r : log) {
    EXPECT_EQ(r.doc, doc);
    EXPECT_EQ(r.mode, host::MODELINGCOMMANDMODE::ALL);
  }
}

TEST_F(OptimizePass, ARunAfterTheValuesChangeCarriesTheNewValues) {
  Square("P", root);
  cOptimize optimizer(&settings);
  ASSERT_EQ(optimizer.Run(root, 1), 0);
  // With fixed set, command 227 ignores the settings: it welds and removes unused points, keeps
  // degenerate polygons and uses a tolerance of 0, as entries 2 and 5 show.
  ASSERT_TRUE(optimizer.RunCommand227(root->GetDown(), /*fixed=*/true));
  settings.command222Angle = 0.125;
  settings.command227Opt2078 = !settings.command227Opt2078;
  settings.command227Tolerance = 0.75;
  ASSERT_EQ(optimizer.Run(root, 1), 0);
  ASSERT_TRUE(optimizer.RunCommand227(root->GetDown(), /*fixed=*/true));
  const auto& log = host::test::ModelingCommands();
  // Entries 0–1 come from the first run, 2 is the fixed call, 3–4 the second run and 5 the second
  // fixed call.
  ASSERT_EQ(log.size(), 6u);
  // The NE checks show that the first run did not already carry the new values, so each run reads
  // the settings anew.
  EXPECT_NE(log[0].settings.GetFloat(host::MERGE_ANGLE, 0), 0.125);
  EXPECT_EQ(log[3].settings.GetFloat(host::MERGE_ANGLE, 0), 0.125);
  EXPECT_NE(log[1].settings.GetFloat(host::OPTIMIZE_TOLERANCE, 0), 0.75);
  EXPECT_EQ(log[4].settings.GetFloat(host::OPTIMIZE_TOLERANCE, 0), 0.75);
  EXPECT_EQ(log[4].settings.GetBool(host::OPTIMIZE_REMOVE_DEGENERATE, false), settings.command227Opt2078);
  EXPECT_NE(log[1].settings.GetBool(host::OPTIMIZE_REMOVE_DEGENERATE, false), settings.command227Opt2078);
  for (std::size_t fixed : {2u, 5u}) {
    SCOPED_TRACE(fixed);
    const host::Container& weld = log[fixed].settings;
    EXPECT_TRUE(weld.GetBool(host::OPTIMIZE_WELD_POINTS, false));
    EXPECT_TRUE(weld.GetBool(host::OPTIMIZE_REMOVE_UNUSED, false));
    EXPECT_FALSE(weld.GetBool(host::OPTIMIZE_REMOVE_DEGENERATE, true));
    // The default of 1 makes a missing tolerance key fail rather than read as 0.
    EXPECT_EQ(weld.GetFloat(host::OPTIMIZE_TOLERANCE, 1), 0.0);
  }
}

TEST_F(OptimizePass, ARootWithoutPolygonObjectsLogsOnlyTheHeader) {
  Null("empty", root);
  cOptimize optimizer(&settings);
  host::test::ClearConsole();
  // With no polygon object under the root, the expected total is 0 and no command is sent.
  EXPECT_EQ(optimizer.Run(root, 0), 0);
  EXPECT_EQ(host::test::ConsoleLines(), (Lines{kHeader, "Optimizing", kHeader}));
  EXPECT_TRUE(host::test::ModelingCommands().empty());
}

struct PassCase {
  const char* label;
  bool use222, use227;
  host::Int32 failCommand;  // 0: none
  // For example, merge_fails_on_the_second_object lets 222 succeed once, on P2, and fail on P1;
  // that failed call is still recorded, 227 never runs on P1, and Run returns IDS_ERR_OPTIMIZE.
  host::Int64 failAfter;    // successful calls of it before the failure
  host::Int32 code;
  Lines commands;
};
void PrintTo(const PassCase& c, std::ostream* os) { *os << c.label; }

class PassOptions : public OptimizePass, public ::testing::WithParamInterface<PassCase> {};

TEST_P(PassOptions, RunTheChosenCommandsAndStopAtAFailure) {
  const PassCase& c = GetParam();
  BuildTree();
  settings.useCommand222 = c.use222;
  settings.useCommand227 = c.use227;
  if (c.failCommand != 0) host::test::FailModelingCommand(c.failCommand, c.failAfter);
  cOptimize optimizer(&settings);
  EXPECT_EQ(optimizer.Run(root, 4), c.code);
  EXPECT_EQ(CommandLog(), c.commands);
  // This holds on failures too, not only on success.
  EXPECT_EQ(host::test::StatusText(), "") << "the status bar is cleared on every end";
}

INSTANTIATE_TEST_SUITE_P(
    Commands, PassOptions,
    ::testing::Values(PassCase{"only_222", true, false, 0, 0, 0, {"222 P2", "222 P1", "222 P3", "222 P4"}},
                      PassCase{"only_227", false, true, 0, 0, 0, {"227 P2", "227 P1", "227 P3", "227 P4"}},
                      PassCase{"merge_fails_on_the_second_object", true, true, 222, 1, IDS_ERR_OPTIMIZE,
                               {"222 P2", "227 P2", "222 P1"}},
                      PassCase{"weld_fails_on_the_first_object", true, true, 227, 0, IDS_ERR_OPTIMIZE,
                               {"222 P2", "227 P2"}}),
    [](const auto& p) { return std::string(p.param.label); });

TEST_F(OptimizePass, ProgressAndTheCancelPollEveryTenObjects) {
  for (int i = 0; i < 21; ++i) Square("P", root);
  cOptimize optimizer(&settings);
  ASSERT_EQ(optimizer.Run(root, 21), 0);
  // The progress is count times 100 divided by the total, truncated, and is shown at counts 0, 10
  // and 20: 1000/21 gives 47 and 2000/21 gives 95.
  EXPECT_EQ(Bars(), (Lines{"bar:0", "bar:47", "bar:95"}));
}

// The cancel key is looked for where the progress moves, after every tenth object: a key the
// user pressed before the escape key takes the first look, and the escape key is seen after the
// eleventh object.
TEST_F(OptimizePass, TheCancelKeyIsLookedForAfterEveryTenthObject) {
  constexpr host::Int32 kOtherKey = 'A';
  for (int i = 0; i < 21; ++i) Square("P", root);
  host::test::PressKey(kOtherKey);
  host::test::PressKey(host::KEY_ESC);
  // Answers yes to the question asked when the escape key is seen, so the pass ends with
  // IDS_CANCELLED.
  host::test::QueueMessageAnswer(host::GEMB_R::V_YES);
  cOptimize optimizer(&settings);
  EXPECT_EQ(optimizer.Run(root, 21), IDS_CANCELLED);
  EXPECT_EQ(CommandLog().size(), 2u * 11u) << "commands 222 and 227 on the first eleven objects";
  EXPECT_EQ(Bars(), (Lines{"bar:0", "bar:47"}));
}

TEST_F(OptimizePass, ACancelAtADeepChildEndsTheWholeWalk) {
  BuildTree();
  // P2 is visited first, and the first look for the key follows it; the cancel stops the whole
  // walk, so P1, P3 and P4 get no commands.
  host::test::PressKey(host::KEY_ESC);
  host::test::QueueMessageAnswer(host::GEMB_R::V_YES);
  cOptimize optimizer(&settings);
  EXPECT_EQ(optimizer.Run(root, 4), IDS_CANCELLED);
  EXPECT_EQ(CommandLog(), (Lines{"222 P2", "227 P2"}));
}

TEST_F(OptimizePass, TheCountGoesOnAcrossRuns) {
  Square("P", root);
  cOptimize optimizer(&settings);
  // The same optimizer runs twice over one square; its count carries over, so the second run
  // starts at 1, which is not a multiple of ten and shows no bar.
  ASSERT_EQ(optimizer.Run(root, 2), 0);
  ASSERT_EQ(optimizer.Run(root, 2), 0);
  EXPECT_EQ(optimizer.count, 2);
  EXPECT_EQ(Bars(), (Lines{"bar:0"})) << "the second object is no progress point";
}

}  // namespace
