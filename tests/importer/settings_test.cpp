/*
 * Checks the importer's settings object against its option table and the world-level preset store.
 * Construction and SetDefaults give the defaults, and SavePreset writes a named, typed preset
 * container while keeping the store's count, first and last counters. LoadPreset reads a preset
 * back and falls back to each option's default for a missing, mistyped or out-of-range value.
 * Tests within one case build on the store that the earlier calls in that case left.
 * AlterEveryOption and OptionDifferences compare whole option sets, and an empty difference text
 * means the sets are equal.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <set>
#include <string>

#include "host/host.h"
#include "host/testing.h"
#include "import_c4d_Settings.h"
#include "import_c4d_SettingsTable.h"
#include "settings_values.h"

namespace {

using kelvo_test::AlterEveryOption;
using kelvo_test::OptionDifferences;

// The fixture's helpers read the preset store straight from the host's world plugin data, so
// checks see what SavePreset stored rather than what the settings object copied into its own
// fields.
class SettingsTest : public ::testing::Test {
 protected:
  // Resets the host test state before each test; tests that expect no store at all, such as
  // LoadWithoutAStoreChangesNothing, depend on this.
  void SetUp() override { host::test::Reset(); }

  static const host::Container* Store() { return host::GetWorldPluginData(ID_PRESET_STORE); }
  // Returns null both when no store exists and when the store holds no container at that id.
  static const host::Container* Preset(host::Int32 id) {
    const host::Container* store = Store();
    return store == nullptr ? nullptr : store->GetContainerInstance(id);
  }
  // An ASSERT inside a void helper only returns from the helper, so a missing store ends this
  // check while the calling test goes on; the -1 fallbacks make a missing counter key fail instead
  // of reading as zero.
  static void ExpectCounters(host::Int32 count, host::Int32 first, host::Int32 last) {
    ASSERT_NE(Store(), nullptr);
    EXPECT_EQ(Store()->GetInt32(PRESET_KEY_COUNT, -1), count);
    EXPECT_EQ(Store()->GetInt32(PRESET_KEY_FIRST, -1), first);
    EXPECT_EQ(Store()->GetInt32(PRESET_KEY_LAST, -1), last);
  }
  // Stores a preset container made by the test.
  static void PutPreset(host::Int32 id, const host::Container& preset) {
    // Copies the current store, when there is one, and writes it back whole, so other presets and
    // the counters are kept; the counters are not updated, which lets a test place a preset
    // without going through SavePreset.
    host::Container store;
    if (Store() != nullptr) store = *Store();
    store.SetContainer(id, preset);
    host::SetWorldPluginData(ID_PRESET_STORE, store);
  }
};

// ---- defaults ----

TEST_F(SettingsTest, ConstructorGivesTheDefaultsAndTheRunState) {
  // Beyond the options, a fresh object holds no document, root or scene file and a preset count of
  // zero.
  const cSettings s;
  EXPECT_EQ(s.document, nullptr);
  EXPECT_EQ(s.importRoot, nullptr);
  EXPECT_TRUE(s.sceneFile.IsEmpty());
  EXPECT_EQ(s.importMode, ImportMode::kCurrentDocument);
  EXPECT_FALSE(s.instancePass);
  EXPECT_FALSE(s.splitByMaterial);
  EXPECT_TRUE(s.joinGroupNames);
  EXPECT_TRUE(s.groupLevelNulls);
  EXPECT_FALSE(s.originMoved);
  EXPECT_FALSE(s.previousMoveToOrigin);
  EXPECT_EQ(s.presetCount, 0);
  EXPECT_TRUE(s.nameJoiner.IsEmpty());

  // Defaults that matter most to an import, checked against their own values.
  EXPECT_EQ(s.scale, 1.0);
  EXPECT_EQ(s.fileScale, 1.0);
  EXPECT_EQ(s.unitScale, 1.0);
  EXPECT_EQ(s.unitIndex, 2);
  EXPECT_EQ(s.materialPlacement, MaterialPlacement::kOnMaterialGroups);
  EXPECT_EQ(s.textureProjection, 6);
  EXPECT_EQ(s.nameSeparator.Utf8(), "::");
  EXPECT_EQ(s.textureFolder.GetString().Utf8(), "tex");
  // Exact equality with these literals holds only when the defaults are the same double constants;
  // a value computed another way could differ in the last bit.
  EXPECT_EQ(s.phongAngle, 0.5235987755982988);
  EXPECT_EQ(s.command222Angle, 0.0017453292519943296);
  EXPECT_EQ(s.command227Tolerance, 0.01);
  EXPECT_TRUE(s.groupByMaterial);
  EXPECT_TRUE(s.groupByLayer);
  EXPECT_FALSE(s.groupByStory);
  EXPECT_FALSE(s.presetFlag12106);
  EXPECT_TRUE(s.presetFlag12602);
  EXPECT_FALSE(s.command222Opt2143);
  EXPECT_FALSE(s.cleanAfterUpdate);
  EXPECT_FALSE(s.moveToOrigin);
}

// SetDefaults resets every tabled option and the file and unit scales, while import mode, pass
// flag, preset counters, origin and joiner are run state and must survive.
TEST_F(SettingsTest, SetDefaultsResetsOptionsButNotRunState) {
  cSettings s;
  const cSettings fresh;
  AlterEveryOption(s);
  s.fileScale = 3.0;
  s.unitScale = 4.0;
  s.importMode = ImportMode::kUpdate;
  s.instancePass = true;
  s.presetLast = 1010;
  s.origin = {1, 2, 3};
  s.nameJoiner = host::String(" :: ");
  s.SetDefaults();
  // An empty difference text means every tabled option equals a freshly constructed object's.
  EXPECT_EQ(OptionDifferences(fresh, s), "");
  EXPECT_EQ(s.fileScale, 1.0);
  EXPECT_EQ(s.unitScale, 1.0);
  EXPECT_EQ(s.importMode, ImportMode::kUpdate);
  EXPECT_TRUE(s.instancePass);
  EXPECT_EQ(s.presetLast, 1010);
  EXPECT_EQ(s.origin, (host::Vector{1, 2, 3}));
  EXPECT_EQ(s.nameJoiner.Utf8(), " :: ");
}

TEST_F(SettingsTest, ReleaseEmptiesTheHeldTexts) {
  cSettings s;
  s.sceneFile = host::FileName("/scenes/house.kelvo");
  s.nameJoiner = host::String(" :: ");
  // Release empties the separator and texture folder too, although both had non-empty defaults
  // ("::" and "tex").
  s.Release();
  EXPECT_TRUE(s.sceneFile.IsEmpty());
  EXPECT_TRUE(s.textureFolder.IsEmpty());
  EXPECT_TRUE(s.nameSeparator.IsEmpty());
  EXPECT_TRUE(s.nameJoiner.IsEmpty());
}

// The table is the single source of the keys: a key used twice would make two options share a value.
TEST_F(SettingsTest, OptionTableKeysAreUnique) {
  // Preset keys must all be distinct; a tag key of 0 marks an option the settings tag does not
  // keep and is left out of the tag check.
  std::set<host::Int32> presetKeys;
  std::set<host::Int32> tagKeys;
  for (const OptionDescriptor& option : OptionTable()) {
    EXPECT_TRUE(presetKeys.insert(option.presetKey).second) << option.presetKey;
    if (option.tagKey != 0) {
      EXPECT_TRUE(tagKeys.insert(option.tagKey).second) << option.tagKey;
    }
  }
  // Every option with a preset key: 44 of them, 38 of which the settings tag keeps.
  EXPECT_EQ(presetKeys.size(), 44u);
  EXPECT_EQ(tagKeys.size(), 38u);
}

// ---- the preset store's counters ----

TEST_F(SettingsTest, FirstSaveCreatesTheStore) {
  // With no store yet, the first save creates it with count 1, first PRESET_LAST_USED and last
  // PRESET_DEFAULTS, and the object copies the same three values.
  cSettings s;
  EXPECT_TRUE(s.SavePreset(PRESET_DEFAULTS, true, host::String("Defaults")));
  ExpectCounters(1, PRESET_LAST_USED, PRESET_DEFAULTS);
  EXPECT_EQ(s.presetCount, 1);
  EXPECT_EQ(s.presetFirst, PRESET_LAST_USED);
  EXPECT_EQ(s.presetLast, PRESET_DEFAULTS);
}

TEST_F(SettingsTest, CountersFollowTheListedPresets) {
  // The counters the store must hold after each save in turn.
  struct Step {
    host::Int32 id;
    bool listed;
    host::Int32 count, first, last;
  };
  // One sequence: each save sees the store as the saves before it left it.
  const Step steps[] = {
      {PRESET_DEFAULTS, true, 1, 1002, 1003},
      {PRESET_LAST_USED, true, 1, 1002, 1003},  // at or below 1008: unchanged
      {PRESET_FIRST_USER, true, 2, 1002, 1010},
      {1005, true, 2, 1002, 1010},
      {1010, true, 2, 1002, 1010},
      {1020, false, 2, 1002, 1010},  // unlisted presets do not count
      {1011, true, 3, 1002, 1011},
  };
  // One object saves every step, so a wrong counter in one step carries into the later ones;
  // SCOPED_TRACE names the id of the failing step.
  cSettings s;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.id);
    EXPECT_TRUE(s.SavePreset(step.id, step.listed, host::String("p")));
    ExpectCounters(step.count, step.first, step.last);
    ASSERT_NE(Preset(step.id), nullptr);
  }
  // The options dialog's popup writes the first listed id, the defaults when they were stored
  // first: a save that raises the last id puts the last used options back as the first.
  host::GetWorldPluginData(ID_PRESET_STORE)->SetInt32(PRESET_KEY_FIRST, PRESET_DEFAULTS);
  // Trace: the first counter is now 1003 and the last is 1011; saving 1012 raises the count to 4
  // and the last to 1012, and writes 1002 back as the first.
  EXPECT_TRUE(s.SavePreset(1012, true, host::String("p")));
  ExpectCounters(4, 1002, 1012);
}

TEST_F(SettingsTest, UnlistedSaveLeavesTheCopiedCountersAlone) {
  cSettings s;
  // The object's own count is set to 7 to show that an unlisted save neither recounts into it nor
  // copies the store's count back.
  s.presetCount = 7;
  EXPECT_TRUE(s.SavePreset(PRESET_UPDATE_TARGET, false, host::String("target")));
  EXPECT_EQ(s.presetCount, 7);
  // The store this first save creates still gets the counters 1, 1002 and 1003, as if the defaults
  // had been listed.
  ExpectCounters(1, 1002, 1003);
}

TEST_F(SettingsTest, SaveWritesTheHeaderAndTypedOptions) {
  cSettings s;
  s.scale = 2.5;
  s.unitIndex = 4;
  s.groupByStory = true;
  s.nameSeparator = host::String("-");
  s.textureFolder = host::FileName("maps");
  // Besides the options, the preset container carries its name, its id and its listed flag.
  ASSERT_TRUE(s.SavePreset(1012, true, host::String("Mine")));
  const host::Container* p = Preset(1012);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->GetString(PRESET_KEY_NAME).Utf8(), "Mine");
  EXPECT_EQ(p->GetInt32(PRESET_KEY_ID), 1012);
  EXPECT_TRUE(p->GetBool(PRESET_KEY_LISTED));

  struct Typed {
    host::Int32 key;
    host::DA type;
  };
  // Each option sits under its preset key with the type of its field: reals as FLOAT, the unit
  // index as INT32, text as STRING, the folder as FILENAME, and the flags as INT32, which GetBool
  // still reads.
  const Typed typed[] = {{12405, host::DA::FLOAT},  {12409, host::DA::INT32},  {12101, host::DA::INT32},
                         {12112, host::DA::STRING}, {12205, host::DA::FILENAME}, {12513, host::DA::FLOAT},
                         {12106, host::DA::INT32},  {12602, host::DA::INT32}};
  for (const Typed& t : typed) {
    ASSERT_NE(p->GetData(t.key), nullptr) << t.key;
    EXPECT_EQ(p->GetData(t.key)->GetType(), t.type) << t.key;
  }
  EXPECT_EQ(p->GetFloat(12405), 2.5);
  EXPECT_EQ(p->GetInt32(12409), 4);  // presets keep the plain index, not a drop-down entry id
  EXPECT_TRUE(p->GetBool(12101));
  EXPECT_EQ(p->GetString(12112).Utf8(), "-");
  EXPECT_EQ(p->GetFileName(12205).GetString().Utf8(), "maps");
}

// The three command-227 options have keys out of the order of their fields.
TEST_F(SettingsTest, SaveKeepsTheCommandOptionsApart) {
  // Only the middle field is true, so the checks show that it lands under 12503 alone and not
  // under a neighbouring key.
  cSettings s;
  s.command227Opt2077 = false;
  s.command227Opt2079 = true;
  s.command227Opt2078 = false;
  ASSERT_TRUE(s.SavePreset(1010, true, host::String("p")));
  const host::Container* p = Preset(1010);
  ASSERT_NE(p, nullptr);
  // Each read's fallback is the opposite of the expected value, so a missing key fails too.
  EXPECT_FALSE(p->GetBool(12504, true));
  EXPECT_TRUE(p->GetBool(12503, false));
  EXPECT_FALSE(p->GetBool(12502, true));
}

// ---- loading ----

TEST_F(SettingsTest, EveryOptionSurvivesASaveAndLoad) {
  cSettings saved;
  AlterEveryOption(saved);
  ASSERT_TRUE(saved.SavePreset(1010, true, host::String("All changed")));
  cSettings loaded;
  // unitScale is no preset option, yet LoadPreset resets it to 1, so the 5 must not survive the
  // load.
  loaded.unitScale = 5.0;
  ASSERT_TRUE(loaded.LoadPreset(1010));
  EXPECT_EQ(OptionDifferences(saved, loaded), "");
  EXPECT_EQ(loaded.unitScale, 1.0);
}

TEST_F(SettingsTest, BothPresetFlagsSurvive) {
  // All four combinations are tried, each loaded into an object holding the opposite values, so a
  // flag read from the wrong key, or not read at all, shows.
  const std::pair<bool, bool> cases[] = {{true, false}, {false, true}, {true, true}, {false, false}};
  for (const auto& [flag12106, flag12602] : cases) {
    cSettings saved;
    saved.presetFlag12106 = flag12106;
    saved.presetFlag12602 = flag12602;
    ASSERT_TRUE(saved.SavePreset(1010, true, host::String("flags")));
    cSettings loaded;
    loaded.presetFlag12106 = !flag12106;
    loaded.presetFlag12602 = !flag12602;
    ASSERT_TRUE(loaded.LoadPreset(1010));
    EXPECT_EQ(loaded.presetFlag12106, flag12106);
    EXPECT_EQ(loaded.presetFlag12602, flag12602);
  }
}

TEST_F(SettingsTest, LoadWithoutAStoreChangesNothing) {
  cSettings s;
  AlterEveryOption(s);
  cSettings expected;
  AlterEveryOption(expected);
  // With no store, LoadPreset returns false and leaves every option as it was.
  EXPECT_FALSE(s.LoadPreset(PRESET_LAST_USED));
  EXPECT_EQ(OptionDifferences(expected, s), "");
}

TEST_F(SettingsTest, LoadOfAMissingPresetGivesTheDefaults) {
  cSettings other;
  ASSERT_TRUE(other.SavePreset(PRESET_DEFAULTS, true, host::String("Defaults")));
  cSettings s;
  AlterEveryOption(s);
  // Once a store exists, loading an id it lacks returns false and still resets every option to its
  // default, unlike the no-store case.
  EXPECT_FALSE(s.LoadPreset(1044));
  EXPECT_EQ(OptionDifferences(cSettings(), s), "");
}

TEST_F(SettingsTest, MissingKeysGiveTheirDefaults) {
  // A hand-built preset with only three keys: every other option must come out at its default, not
  // at the altered values set before the load.
  host::Container preset;
  preset.SetFloat(12405, 3.0);
  preset.SetBool(12101, true);
  preset.SetString(12112, host::String("/"));
  PutPreset(1010, preset);

  cSettings s;
  AlterEveryOption(s);
  ASSERT_TRUE(s.LoadPreset(1010));
  cSettings expected;
  expected.scale = 3.0;
  expected.groupByStory = true;
  expected.nameSeparator = host::String("/");
  EXPECT_EQ(OptionDifferences(expected, s), "");
}

// A value the options cannot hold falls back to the option's default; the edge values are kept.
struct RangeCase {
  // Name of the generated test, which PrintTo also prints.
  const char* name;
  host::Int32 presetKey;
  // Value stored under presetKey; it may be of another type than the option's, to test the type
  // check.
  host::Value stored;
  // True when the load must take the stored value instead of the default.
  bool kept;
};
// Prints only the name, so gtest's parameter output shows the case name rather than the held
// Value.
void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.name; }

// Runs the RangeCase parameters with the fixture's reset and PutPreset.
class PresetRangeTest : public SettingsTest, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(PresetRangeTest, OutOfRangeGivesTheDefault) {
  const RangeCase& c = GetParam();
  host::Container preset;
  preset.SetData(c.presetKey, c.stored);
  PutPreset(1010, preset);

  cSettings s;
  // Every option is altered first, so neither a kept value nor a replaced one can match the
  // starting state by chance.
  AlterEveryOption(s);
  ASSERT_TRUE(s.LoadPreset(1010));
  const cSettings defaults;
  // Only options under the case's preset key are checked, by their text form; a kept value is
  // proved by differing from the default, so each kept case stores something other than the
  // default, e.g. unit index 9 or 0 against the default 2.
  for (const OptionDescriptor& option : OptionTable()) {
    if (option.presetKey != c.presetKey) continue;
    const std::string got = kelvo_test::OptionText(s, option);
    if (c.kept) {
      EXPECT_NE(got, kelvo_test::OptionText(defaults, option)) << "the stored value was not taken";
    } else {
      EXPECT_EQ(got, kelvo_test::OptionText(defaults, option));
    }
  }
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// The cases probe both edges: unit index 0 and 9 are kept while -1, 10 and the Int32 minimum fall
// back; projection 0 and 8 are kept and -1 and 9 are not; scales must be finite and above zero, so
// 1e-9 is kept while 0, -2, NaN and infinity are not.
INSTANTIATE_TEST_SUITE_P(
    Values, PresetRangeTest,
    ::testing::Values(RangeCase{"unit_index_10", 12409, host::Value(host::Int32{10}), false},
                      RangeCase{"unit_index_negative", 12409, host::Value(host::Int32{-1}), false},
                      RangeCase{"unit_index_9", 12409, host::Value(host::Int32{9}), true},
                      RangeCase{"unit_index_0", 12409, host::Value(host::Int32{0}), true},
                      RangeCase{"unit_index_int_min", 12409, host::Value(std::numeric_limits<host::Int32>::min()),
                                false},
                      RangeCase{"placement_2", 12107, host::Value(host::Int32{2}), false},
                      RangeCase{"placement_negative", 12107, host::Value(host::Int32{-1}), false},
                      RangeCase{"placement_1", 12107, host::Value(host::Int32{1}), true},
                      RangeCase{"projection_9", 12206, host::Value(host::Int32{9}), false},
                      RangeCase{"projection_negative", 12206, host::Value(host::Int32{-1}), false},
                      RangeCase{"projection_8", 12206, host::Value(host::Int32{8}), true},
                      RangeCase{"projection_0", 12206, host::Value(host::Int32{0}), true},
                      RangeCase{"scale_zero", 12405, host::Value(0.0), false},
                      RangeCase{"scale_negative", 12405, host::Value(-2.0), false},
                      RangeCase{"scale_nan", 12405, host::Value(kNaN), false},
                      RangeCase{"scale_infinite", 12405, host::Value(kInf), false},
                      RangeCase{"scale_tiny", 12405, host::Value(1e-9), true},
                      RangeCase{"unit_amount_zero", 12408, host::Value(0.0), false},
                      RangeCase{"unit_amount_nan", 12408, host::Value(kNaN), false},
                      RangeCase{"unit_amount_positive", 12408, host::Value(0.5), true},
                      RangeCase{"texture_scale_negative", 12381, host::Value(-1.0), false},
                      RangeCase{"texture_scale_infinite", 12381, host::Value(kInf), false},
                      RangeCase{"texture_scale_positive", 12381, host::Value(0.001), true},
                      // A value of another type than the option's is no value for it.
                      RangeCase{"scale_as_integer", 12405, host::Value(host::Int32{3}), false},
                      RangeCase{"unit_index_as_real", 12409, host::Value(3.0), false},
                      RangeCase{"separator_as_integer", 12112, host::Value(host::Int32{1}), false},
                      RangeCase{"flag_as_string", 12101, host::Value(host::String("yes")), false}),
    [](const auto& tc) { return std::string(tc.param.name); });

}  // namespace
