#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <iterator>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/testing.h"
#include "import_c4d_Ids.h"
#include "import_c4d_Loader.h"
#include "import_c4d_Settings.h"
#include "import_c4d_Tag_Kelvo.h"
#include "import_c4d_Tag_NoSort.h"
#include "import_c4d_Tag_NoUpdate.h"
#include "import_c4d_Tag_Null.h"
#include "kelvo_symbols.h"
#include "settings_values.h"
#include "temp_resources.h"

namespace {

using kelvo_test::AlterEveryOption;
using kelvo_test::OptionDifferences;

// Names for the four tag types; the registration test compares each record's name with this map.
const std::map<host::Int32, std::string> kTagNames = {
    {IDS_TAG_KELVO, "Kelvo Tag"},
    {IDS_TAG_NEWNULL, "Kelvo NewNull"},
    {IDS_TAG_SORT, "Kelvo No Sort"},
    {IDS_TAG_UPDATE, "Kelvo No Update"}};
// A cut-down description holding only two parameters: Scale, and Unit with two drop-down entries.
const char* kKelvoDescription =
    R"({"id": 1027290, "parameters": [{"id": 30507, "type": "real", "name": "Scale"},
        {"id": 30511, "type": "int32", "name": "Unit", "cycle": [{"id": 30580, "text": "km"}, {"id": 30581, "text": "m"}]}]})";
const char* kSortDescription = R"({"id": 15002, "parameters": [{"id": 1000, "type": "bool", "name": "Keep order"}]})";

// A tag made through the host (its data object and parameter initialisation included).
struct TagDeleter {
  // Tags are released through host::Tag::Free, never by delete, since Tag::Alloc made them.
  void operator()(host::Tag* tag) const { host::Tag::Free(tag); }
};
using TagPtr = std::unique_ptr<host::Tag, TagDeleter>;

class TagsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::test::Reset();
    resources_ = std::make_unique<kelvo_test::TempResources>(
        kTagNames, std::map<std::string, std::string>{{"tkelvotag", kKelvoDescription}, {"tsorttag", kSortDescription}});
    ASSERT_TRUE(resources_->Loaded());
  }
  void TearDown() override { host::test::Reset(); }

  static TagPtr MakeTag(host::Int32 type) { return TagPtr(host::Tag::Alloc(type)); }
  static TagPtr MakeKelvoTag() {
    // Registration must come first, or Tag::Alloc has no record to build the tag from.
    EXPECT_TRUE(RegisterKelvoTag());
    return MakeTag(ID_KELVO_TAG);
  }

  std::unique_ptr<kelvo_test::TempResources> resources_;
};

// ---- registration ----

struct RegistrationCase {
  const char* name;
  // The function under test: it registers one tag type and reports success.
  bool (*registration)();
  host::Int32 id;
  host::Int32 nameId;
  // The info value each registration must store, compared exactly with the record.
  host::Int32 info;
  const char* description;
};
void PrintTo(const RegistrationCase& c, std::ostream* os) { *os << c.name; }

const RegistrationCase kRegistrations[] = {
    {"kelvo", RegisterKelvoTag, ID_KELVO_TAG, IDS_TAG_KELVO, 1, "tkelvotag"},
    {"newnull", RegisterNewNullTag, ID_NEWNULL_TAG, IDS_TAG_NEWNULL, 0x30000000, "tnewnulltag"},
    {"sort", RegisterSortTag, ID_SORT_TAG, IDS_TAG_SORT, 1, "tsorttag"},
    {"update", RegisterUpdateTag, ID_UPDATE_TAG, IDS_TAG_UPDATE, 1, "tupdatetag"},
};

class TagRegistrationTest : public TagsTest, public ::testing::WithParamInterface<RegistrationCase> {};

TEST_P(TagRegistrationTest, RegistersWithItsRowValues) {
  const RegistrationCase& c = GetParam();
  // The row values are checked against the record that the host keeps for the id.
  ASSERT_TRUE(c.registration());
  const host::PluginRecord* record = host::FindPlugin(c.id);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->type, host::PLUGINTYPE::TAG);
  EXPECT_EQ(record->name.Utf8(), kTagNames.at(c.nameId));
  EXPECT_EQ(record->info, c.info);
  EXPECT_EQ(record->description.Utf8(), c.description);
  EXPECT_EQ(record->diskLevel, 0);
  // The test resources hold no images, so the record must have no icon and registration must still
  // succeed.
  EXPECT_EQ(record->icon, nullptr);  // the test's resources hold no images: no icon, no failure
  TagPtr tag = MakeTag(c.id);
  ASSERT_NE(tag, nullptr);
  ASSERT_NE(tag->GetNodeData(), nullptr);
  // The tag's data object must exist after Alloc, and Evaluate returns 0 for it with no document
  // or object given.
  EXPECT_EQ(static_cast<host::TagData*>(tag->GetNodeData())->Evaluate(tag.get(), nullptr, nullptr), 0);
}

TEST_P(TagRegistrationTest, AnEmptyNameFailsSilently) {
  const RegistrationCase& c = GetParam();
  // Blanking the name string must make registration fail with no record left behind and no console
  // line.
  host::test::BlankString(c.nameId);
  EXPECT_FALSE(c.registration());
  EXPECT_EQ(host::FindPlugin(c.id), nullptr);
  EXPECT_TRUE(host::test::ConsoleLines().empty());
}

TEST_P(TagRegistrationTest, AHostRefusalFails) {
  // When the host refuses the id, the registration function must report failure.
  host::test::RefuseRegistration(GetParam().id);
  EXPECT_FALSE(GetParam().registration());
}

INSTANTIATE_TEST_SUITE_P(Tags, TagRegistrationTest, ::testing::ValuesIn(kRegistrations),
                         [](const auto& tc) { return std::string(tc.param.name); });

// ---- parameter initialisation ----

TEST_F(TagsTest, AHandMadeSettingsTagShowsTheInitValues) {
  TagPtr tag = MakeKelvoTag();
  ASSERT_NE(tag, nullptr);
  const host::Container& data = tag->GetData();
  struct Init {
    host::Int32 key;
    host::Value value;
  };
  // Each value the tag must hold after its parameter initialisation; the two angles are π/6 and
  // π/1800 in radians, and entry values are checked as the tag's entry ids, not as plain indices.
  const Init expected[] = {
      {KELVOTAG_GROUPBYSTORY, false}, {KELVOTAG_GROUPBYCLASS, false}, {KELVOTAG_GROUPBYLAYER, true},
      {KELVOTAG_GROUPBYMATERIAL, true}, {KELVOTAG_INSTANCES, true},
      {KELVOTAG_MATERIALPLACEMENT, KELVOTAG_MATERIALPLACEMENT_GROUPS}, {KELVOTAG_ASSIGNMATERIALS, true},
      {KELVOTAG_TEXTUREPROJECTION, KELVOTAG_TEXTUREPROJECTION_UVW}, {KELVOTAG_COLOURTEXTURES, true},
      {KELVOTAG_TEXTUREFOLDER, host::FileName("tex")}, {KELVOTAG_LIGHTS, true}, {KELVOTAG_CAMERAS, true},
      {KELVOTAG_USECOMMAND217, true}, {KELVOTAG_PHONGTAG, true}, {KELVOTAG_PHONGANGLE, 0.5235987755982988},
      {KELVOTAG_UVWS, true}, {KELVOTAG_TEXTURESCALE, 1.0}, {KELVOTAG_SCALE, 1.0}, {KELVOTAG_USEUNITS, false},
      {KELVOTAG_UNITAMOUNT, 1.0}, {KELVOTAG_UNITINDEX, KELVOTAG_UNITINDEX_CM}, {KELVOTAG_USECOMMAND227, true},
      {KELVOTAG_COMMAND227OPT2078, true}, {KELVOTAG_COMMAND227OPT2079, true}, {KELVOTAG_COMMAND227OPT2077, true},
      {KELVOTAG_COMMAND227TOLERANCE, 0.01}, {KELVOTAG_USECOMMAND222, true}, {KELVOTAG_COMMAND222OPT2121, true},
      {KELVOTAG_COMMAND222OPT2143, false}, {KELVOTAG_COMMAND222ANGLE, 0.0017453292519943296}, {KELVOTAG_UNDO, true},
      {KELVOTAG_SORT, true}, {KELVOTAG_SORTONLYNEW, true}, {KELVOTAG_MOVETOORIGIN, false}, {KELVOTAG_ORIGINX, 0.0},
      {KELVOTAG_ORIGINY, 0.0}, {KELVOTAG_ORIGINZ, 0.0}, {KELVOTAG_CLEANAFTERUPDATE, false},
  };
  for (const Init& e : expected) {
    const host::Value* v = data.GetData(e.key);
    ASSERT_NE(v, nullptr) << e.key;
    ASSERT_EQ(v->GetType(), e.value.GetType()) << e.key;
    // Integer-typed values compare as Int32 and floating ones as Float; any other type falls to
    // the file-name comparison, which the texture folder uses.
    switch (e.value.GetType()) {
      case host::DA::INT32: EXPECT_EQ(v->GetInt32(), e.value.GetInt32()) << e.key; break;
      case host::DA::FLOAT: EXPECT_EQ(v->GetFloat(), e.value.GetFloat()) << e.key; break;
      default: EXPECT_EQ(v->GetFileName(), e.value.GetFileName()) << e.key; break;
    }
  }
  // The file information and the three naming options stay unset until an import stores them.
  for (host::Int32 key : {KELVOTAG_VERSIONTEXT, KELVOTAG_FILEFOLDER, KELVOTAG_FILENAME, KELVOTAG_HEADERTEXT,
                          KELVOTAG_GROUPBYELEMENT, KELVOTAG_NAMESEPARATOR, KELVOTAG_SPACEAROUNDSEPARATOR}) {
    EXPECT_EQ(data.GetData(key), nullptr) << key;
  }
  // The container holds only the listed entries, 35 options and the three origin coordinates, so
  // an extra initial parameter would break the count.
  EXPECT_EQ(data.GetCount(), static_cast<host::Int32>(std::size(expected)));
}

TEST_F(TagsTest, TheSortTagStartsKeepingTheChildrenInOrder) {
  ASSERT_TRUE(RegisterSortTag());
  TagPtr tag = MakeTag(ID_SORT_TAG);
  ASSERT_NE(tag, nullptr);
  const host::Value* keep = tag->GetData().GetData(SORTTAG_KEEPCHILDREN);
  ASSERT_NE(keep, nullptr);
  // A new sort tag starts with its keep-children flag set.
  EXPECT_TRUE(keep->GetBool());
}

TEST_F(TagsTest, InitParamsWithoutANodeFails) {
  cTagKelvoPlugin kelvo;
  cTagSortPlugin sort;
  // Plugin objects made directly, not through the host, must refuse to initialise without a node.
  EXPECT_FALSE(kelvo.InitParams(nullptr));
  EXPECT_FALSE(sort.InitParams(nullptr));
}

// ---- store and load ----

TEST_F(TagsTest, SettingsSurviveAStoreAndLoad) {
  TagPtr tag = MakeKelvoTag();
  ASSERT_NE(tag, nullptr);
  cSettings stored;
  // Every option is moved off its default, so a value lost on the way back would show up as a
  // difference rather than as a matching default.
  AlterEveryOption(stored);
  stored.origin = {1.5, -2.0, 300.25};
  stored.sceneFile = host::FileName("/projects/house/house.kelvo");
  // The loader supplies the file texts that StoreSettings writes; no document is needed for that.
  cLoader loader(nullptr, stored);
  ASSERT_TRUE(cTagKelvoPlugin::StoreSettings(tag.get(), stored, loader));

  cSettings loaded;
  // Options the tag does not keep hold their values through a load.
  loaded.importMaterials = false;
  loaded.singleObject = true;
  loaded.useCommand255 = false;
  loaded.fileNormals = false;
  loaded.presetFlag12106 = true;
  loaded.presetFlag12602 = false;
  ASSERT_TRUE(cTagKelvoPlugin::LoadSettings(tag.get(), loaded));
  // OptionDifferences returns the options that differ as text; with tagOnly it compares only the
  // options the tag keeps, and an empty result means all came back.
  EXPECT_EQ(OptionDifferences(stored, loaded, /*tagOnly=*/true), "");
  EXPECT_EQ(loaded.origin, stored.origin);
  EXPECT_FALSE(loaded.importMaterials);
  EXPECT_TRUE(loaded.singleObject);
  EXPECT_FALSE(loaded.useCommand255);
  EXPECT_FALSE(loaded.fileNormals);
  EXPECT_TRUE(loaded.presetFlag12106);
  EXPECT_FALSE(loaded.presetFlag12602);
}

TEST_F(TagsTest, StoreWritesTheFileInformationAndEntryIds) {
  TagPtr tag = MakeKelvoTag();
  ASSERT_NE(tag, nullptr);
  cSettings s;
  s.sceneFile = host::FileName("/projects/house/house.kelvo");
  // Settings values are stored as the description's entry ids: placement kOnPolygonObjects becomes
  // the POLYGONS entry, projection 3 the CUBIC entry, unit 7 the YD entry.
  s.materialPlacement = MaterialPlacement::kOnPolygonObjects;
  s.textureProjection = 3;
  s.unitIndex = 7;
  s.command227Opt2077 = false;
  s.command227Opt2079 = true;
  s.command227Opt2078 = false;
  cLoader loader(nullptr, s);
  loader.versionText = host::String("2.50");
  loader.headerText2 = host::String("Exported by the plan editor");
  ASSERT_TRUE(cTagKelvoPlugin::StoreSettings(tag.get(), s, loader));

  const host::Container& data = tag->GetData();
  EXPECT_EQ(data.GetString(KELVOTAG_VERSIONTEXT).Utf8(), "2.50");
  // The scene path is split into its folder and its file name, each stored as its own text.
  EXPECT_EQ(data.GetString(KELVOTAG_FILEFOLDER).Utf8(), "/projects/house");
  EXPECT_EQ(data.GetString(KELVOTAG_FILENAME).Utf8(), "house.kelvo");
  EXPECT_EQ(data.GetString(KELVOTAG_HEADERTEXT).Utf8(), "Exported by the plan editor");
  EXPECT_EQ(data.GetInt32(KELVOTAG_MATERIALPLACEMENT), KELVOTAG_MATERIALPLACEMENT_POLYGONS);
  EXPECT_EQ(data.GetInt32(KELVOTAG_TEXTUREPROJECTION), KELVOTAG_TEXTUREPROJECTION_CUBIC);
  EXPECT_EQ(data.GetInt32(KELVOTAG_UNITINDEX), KELVOTAG_UNITINDEX_YD);
  // Each flag is read with a fallback opposite to the value expected, so a missing key fails the
  // check.
  EXPECT_FALSE(data.GetBool(KELVOTAG_COMMAND227OPT2077, true));
  EXPECT_TRUE(data.GetBool(KELVOTAG_COMMAND227OPT2079, false));
  EXPECT_FALSE(data.GetBool(KELVOTAG_COMMAND227OPT2078, true));
  ASSERT_NE(data.GetData(KELVOTAG_NAMESEPARATOR), nullptr);
  // The separator is written as a string and the texture folder as a file name, even where the
  // same key has a different type in other settings.
  EXPECT_EQ(data.GetData(KELVOTAG_NAMESEPARATOR)->GetType(), host::DA::STRING);
  EXPECT_EQ(data.GetData(KELVOTAG_TEXTUREFOLDER)->GetType(), host::DA::FILENAME);
  // Four file texts, 38 options and the origin; nothing of the options the tag does not keep.
  EXPECT_EQ(data.GetCount(), 45);
}

TEST_F(TagsTest, StoreAndLoadWithoutATagFail) {
  cSettings s;
  cLoader loader(nullptr, s);
  // Both functions must reject a null tag rather than fail later.
  EXPECT_FALSE(cTagKelvoPlugin::StoreSettings(nullptr, s, loader));
  EXPECT_FALSE(cTagKelvoPlugin::LoadSettings(nullptr, s));
}

TEST_F(TagsTest, MissingParametersGiveTheDefaults) {
  TagPtr tag = MakeKelvoTag();
  ASSERT_NE(tag, nullptr);
  // Empties the tag's container so every key is missing at load time.
  tag->GetDataInstance()->FlushAll();
  cSettings s;
  AlterEveryOption(s);
  s.origin = {4, 5, 6};
  ASSERT_TRUE(cTagKelvoPlugin::LoadSettings(tag.get(), s));
  // The load must reset every option the tag keeps to its default, even though AlterEveryOption
  // changed them beforehand, since missing means default, not "leave as it was".
  EXPECT_EQ(OptionDifferences(cSettings(), s, /*tagOnly=*/true), "");
  EXPECT_EQ(s.origin, host::Vector{});
  EXPECT_EQ(s.nameSeparator.Utf8(), "::");
  // A missing unit gives index 2, the same unit as the CM entry the tag starts with.
  EXPECT_EQ(s.unitIndex, 2);
}

TEST_F(TagsTest, AMissingSeparatorOrUnitAloneGivesItsDefault) {
  TagPtr tag = MakeKelvoTag();
  ASSERT_NE(tag, nullptr);
  cSettings stored;
  AlterEveryOption(stored);
  cLoader loader(nullptr, stored);
  ASSERT_TRUE(cTagKelvoPlugin::StoreSettings(tag.get(), stored, loader));
  // Only these two keys are removed; every other option must still load as stored.
  tag->GetDataInstance()->RemoveData(KELVOTAG_NAMESEPARATOR);
  tag->GetDataInstance()->RemoveData(KELVOTAG_UNITINDEX);
  cSettings loaded;
  ASSERT_TRUE(cTagKelvoPlugin::LoadSettings(tag.get(), loaded));
  EXPECT_EQ(loaded.nameSeparator.Utf8(), "::");
  EXPECT_EQ(loaded.unitIndex, 2);
  // Copying the two defaulted values back shows that every other option loaded as stored.
  loaded.nameSeparator = stored.nameSeparator;
  loaded.unitIndex = stored.unitIndex;
  EXPECT_EQ(OptionDifferences(stored, loaded, /*tagOnly=*/true), "");
}

// Values a hand-edited or damaged tag may hold; only valid ones are taken.
struct TagValueCase {
  const char* name;
  host::Int32 key;
  host::Value stored;
  bool kept;
};
void PrintTo(const TagValueCase& c, std::ostream* os) { *os << c.name; }

class SettingsTagValueTest : public TagsTest, public ::testing::WithParamInterface<TagValueCase> {};

TEST_P(SettingsTagValueTest, OutOfRangeGivesTheDefault) {
  const TagValueCase& c = GetParam();
  TagPtr tag = MakeKelvoTag();
  ASSERT_NE(tag, nullptr);
  // Writes one value over the initialised key; LoadSettings then has to judge it.
  tag->GetDataInstance()->SetData(c.key, c.stored);
  cSettings s;
  // AlterEveryOption first moves every option off its default, so a refused value must reset the
  // option to the default, not keep the altered one.
  AlterEveryOption(s);
  ASSERT_TRUE(cTagKelvoPlugin::LoadSettings(tag.get(), s));
  const cSettings defaults;
  for (const OptionDescriptor& option : OptionTable()) {
    // Only the options kept under this case's key are checked.
    if (option.tagKey != c.key) continue;
    if (c.kept) {
      // A valid stored value must differ from the default, since each such case uses a non-default
      // entry or amount.
      EXPECT_NE(kelvo_test::OptionText(s, option), kelvo_test::OptionText(defaults, option));
    } else {
      EXPECT_EQ(kelvo_test::OptionText(s, option), kelvo_test::OptionText(defaults, option));
    }
  }
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Values, SettingsTagValueTest,
    ::testing::Values(TagValueCase{"unit_entry_10", KELVOTAG_UNITINDEX,
                                   host::Value(host::Int32{KELVOTAG_UNITINDEX_IN + 1}), false},
                      TagValueCase{"unit_below_base", KELVOTAG_UNITINDEX,
                                   host::Value(host::Int32{KELVOTAG_UNITINDEX_KM - 1}), false},
                      TagValueCase{"unit_plain_index", KELVOTAG_UNITINDEX, host::Value(host::Int32{5}), false},
                      TagValueCase{"unit_int_min", KELVOTAG_UNITINDEX,
                                   host::Value(std::numeric_limits<host::Int32>::min()), false},
                      TagValueCase{"unit_int_max", KELVOTAG_UNITINDEX,
                                   host::Value(std::numeric_limits<host::Int32>::max()), false},
                      TagValueCase{"unit_entry_9", KELVOTAG_UNITINDEX, host::Value(host::Int32{KELVOTAG_UNITINDEX_IN}),
                                   true},
                      TagValueCase{"unit_entry_0", KELVOTAG_UNITINDEX, host::Value(host::Int32{KELVOTAG_UNITINDEX_KM}),
                                   true},
                      TagValueCase{"placement_entry_2", KELVOTAG_MATERIALPLACEMENT,
                                   host::Value(host::Int32{KELVOTAG_MATERIALPLACEMENT_POLYGONS + 1}), false},
                      TagValueCase{"placement_below_base", KELVOTAG_MATERIALPLACEMENT,
                                   host::Value(host::Int32{KELVOTAG_MATERIALPLACEMENT_GROUPS - 1}), false},
                      TagValueCase{"placement_entry_1", KELVOTAG_MATERIALPLACEMENT,
                                   host::Value(host::Int32{KELVOTAG_MATERIALPLACEMENT_POLYGONS}), true},
                      TagValueCase{"projection_entry_9", KELVOTAG_TEXTUREPROJECTION,
                                   host::Value(host::Int32{KELVOTAG_TEXTUREPROJECTION_CAMERA + 1}), false},
                      TagValueCase{"projection_below_base", KELVOTAG_TEXTUREPROJECTION,
                                   host::Value(host::Int32{KELVOTAG_TEXTUREPROJECTION_SPHERICAL - 1}), false},
                      TagValueCase{"projection_entry_8", KELVOTAG_TEXTUREPROJECTION,
                                   host::Value(host::Int32{KELVOTAG_TEXTUREPROJECTION_CAMERA}), true},
                      TagValueCase{"projection_entry_0", KELVOTAG_TEXTUREPROJECTION,
                                   host::Value(host::Int32{KELVOTAG_TEXTUREPROJECTION_SPHERICAL}), true},
                      TagValueCase{"scale_zero", KELVOTAG_SCALE, host::Value(0.0), false},
                      TagValueCase{"scale_nan", KELVOTAG_SCALE, host::Value(kNaN), false},
                      TagValueCase{"scale_negative", KELVOTAG_SCALE, host::Value(-1.0), false},
                      TagValueCase{"scale_half", KELVOTAG_SCALE, host::Value(0.5), true},
                      TagValueCase{"unit_amount_infinite", KELVOTAG_UNITAMOUNT, host::Value(kInf), false},
                      TagValueCase{"unit_amount_negative", KELVOTAG_UNITAMOUNT, host::Value(-3.0), false},
                      TagValueCase{"texture_scale_negative", KELVOTAG_TEXTURESCALE, host::Value(-0.5), false},
                      TagValueCase{"texture_scale_nan", KELVOTAG_TEXTURESCALE, host::Value(kNaN), false},
                      TagValueCase{"texture_scale_two", KELVOTAG_TEXTURESCALE, host::Value(2.0), true},
                      TagValueCase{"folder_as_integer", KELVOTAG_TEXTUREFOLDER, host::Value(host::Int32{7}), false}),
    [](const auto& tc) { return std::string(tc.param.name); });

// ---- description ----

struct DescriptionCase {
  const char* name;
  // Any other id asks for just that parameter.
  host::Int32 single;  // -1: the whole description
  // Whether the static text with id 2 must be in the result.
  bool title;
  // Whether the static text with id 3 must be in the result.
  bool note;
};
void PrintTo(const DescriptionCase& c, std::ostream* os) { *os << c.name; }

class KelvoDescriptionTest : public TagsTest, public ::testing::WithParamInterface<DescriptionCase> {};

TEST_P(KelvoDescriptionTest, AddsTheStaticTextsAskedFor) {
  const DescriptionCase& c = GetParam();
  TagPtr tag = MakeKelvoTag();
  ASSERT_NE(tag, nullptr);
  host::Description description;
  description.SetSingleDescId(c.single);
  host::DESCFLAGS_DESC flags = host::DESCFLAGS_DESC::NONE;
  auto* data = static_cast<cTagKelvoPlugin*>(tag->GetNodeData());
  // BuildDescription must load the tag's resource description, mark it loaded through flags and
  // add only the static texts that the request asks for.
  ASSERT_TRUE(data->BuildDescription(tag.get(), &description, flags));
  EXPECT_TRUE(host::HasFlag(flags, host::DESCFLAGS_DESC::LOADED));
  EXPECT_EQ(description.GetLoadedId(), ID_KELVO_TAG);
  // The resource's parameters are still there after the static texts are added.
  EXPECT_NE(description.Find(KELVOTAG_SCALE), nullptr);  // the resource's own parameters stay

  const host::DescParameter* title = description.Find(2);
  const host::DescParameter* note = description.Find(3);
  EXPECT_EQ(title != nullptr, c.title);
  EXPECT_EQ(note != nullptr, c.note);
  if (title != nullptr) {
    EXPECT_EQ(title->settings.GetInt32(host::DESC_TYPE), host::DTYPE_STATICTEXT);
    EXPECT_EQ(title->settings.GetString(host::DESC_NAME).Utf8(), "Kelvo importer for Cinema4D v2.60");
  }
  if (note != nullptr) {
    EXPECT_EQ(note->settings.GetInt32(host::DESC_TYPE), host::DTYPE_STATICTEXT);
    // The note's text is only checked to be non-empty, not compared word for word.
    EXPECT_FALSE(note->settings.GetString(host::DESC_NAME).IsEmpty());
  }
}

INSTANTIATE_TEST_SUITE_P(Requests, KelvoDescriptionTest,
                         ::testing::Values(DescriptionCase{"all", -1, true, true},
                                           DescriptionCase{"title_only", 2, true, false},
                                           DescriptionCase{"note_only", 3, false, true},
                                           DescriptionCase{"other_parameter", KELVOTAG_SCALE, false, false}),
                         [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(TagsTest, AFailingStaticTextFailsTheDescription) {
  TagPtr tag = MakeKelvoTag();
  ASSERT_NE(tag, nullptr);
  auto* data = static_cast<cTagKelvoPlugin*>(tag->GetNodeData());
  // The first or the second call to set a parameter fails in turn; either failure fails the whole
  // build and leaves the loaded flag clear.
  for (host::Int32 failingCall : {1, 2}) {
    SCOPED_TRACE(failingCall);
    host::test::FailDescriptionSetParameter(failingCall);
    host::Description description;
    host::DESCFLAGS_DESC flags = host::DESCFLAGS_DESC::NONE;
    EXPECT_FALSE(data->BuildDescription(tag.get(), &description, flags));
    EXPECT_FALSE(host::HasFlag(flags, host::DESCFLAGS_DESC::LOADED));
  }
}

TEST_F(TagsTest, DescriptionsFailWithoutTheirResource) {
  TagPtr kelvo = MakeKelvoTag();
  ASSERT_TRUE(RegisterSortTag());
  TagPtr sort = MakeTag(ID_SORT_TAG);
  ASSERT_NE(kelvo, nullptr);
  ASSERT_NE(sort, nullptr);
  // With the resources freed, neither tag can load its description, and the shared flags stay
  // clear.
  host::FreeResources();
  host::Description description;
  host::DESCFLAGS_DESC flags = host::DESCFLAGS_DESC::NONE;
  EXPECT_FALSE(static_cast<host::TagData*>(kelvo->GetNodeData())->BuildDescription(kelvo.get(), &description, flags));
  EXPECT_FALSE(static_cast<host::TagData*>(sort->GetNodeData())->BuildDescription(sort.get(), &description, flags));
  EXPECT_FALSE(host::HasFlag(flags, host::DESCFLAGS_DESC::LOADED));
}

TEST_F(TagsTest, TheSortTagLoadsTheDescriptionOfItsNameString) {
  ASSERT_TRUE(RegisterSortTag());
  TagPtr tag = MakeTag(ID_SORT_TAG);
  ASSERT_NE(tag, nullptr);
  host::Description description;
  host::DESCFLAGS_DESC flags = host::DESCFLAGS_DESC::NONE;
  EXPECT_TRUE(static_cast<host::TagData*>(tag->GetNodeData())->BuildDescription(tag.get(), &description, flags));
  EXPECT_TRUE(host::HasFlag(flags, host::DESCFLAGS_DESC::LOADED));
  // The sort tag loads the description stored under its name-string id, not under its plugin id,
  // and its keep-children parameter comes from it.
  EXPECT_EQ(description.GetLoadedId(), IDS_TAG_SORT);
  EXPECT_NE(description.Find(SORTTAG_KEEPCHILDREN), nullptr);
}

// The tag's own description must offer exactly the drop-down entries that a load accepts, and a
// parameter for every option the tag keeps.
TEST_F(TagsTest, ThePluginDescriptionMatchesTheOptionTable) {
  host::FreeResources();
  // Replaces the test resources with the source tree's real resource folder, so this test checks
  // the description shipped with the plugin.
  ASSERT_TRUE(host::InitResources(host::FileName(KELVO_SOURCE_DIR "/res")));
  host::Description description;
  ASSERT_TRUE(description.LoadDescription(host::String("tkelvotag")));
  EXPECT_EQ(description.GetLoadedId(), ID_KELVO_TAG);
  for (const OptionDescriptor& option : OptionTable()) {
    // Options with no tag key are not kept by the tag and need no parameter.
    if (option.tagKey == 0) continue;
    const host::DescParameter* parameter = description.Find(option.tagKey);
    ASSERT_NE(parameter, nullptr) << option.tagKey;
    // Only drop-down options have a nonzero entry base; the other options need just the parameter.
    if (option.tagEntryBase == 0) continue;
    const host::Container* entries = parameter->settings.GetContainerInstance(host::DESC_CYCLE);
    ASSERT_NE(entries, nullptr) << option.tagKey;
    std::vector<host::Int32> ids;
    for (host::Int32 i = 0; i < entries->GetCount(); ++i) ids.push_back(entries->GetIndexId(i));
    std::vector<host::Int32> expected;
    // The drop-down must list base plus every value from minValue to maxValue, in order; a base of
    // 30580 with range 0 to 1 expects 30580 and 30581.
    for (host::Int32 v = option.minValue; v <= option.maxValue; ++v) expected.push_back(option.tagEntryBase + v);
    EXPECT_EQ(ids, expected) << option.tagKey;
  }
  // The file texts and the origin coordinates are not in the option table but must still have
  // parameters.
  for (host::Int32 key : {KELVOTAG_VERSIONTEXT, KELVOTAG_FILEFOLDER, KELVOTAG_FILENAME, KELVOTAG_HEADERTEXT,
                          KELVOTAG_ORIGINX, KELVOTAG_ORIGINY, KELVOTAG_ORIGINZ}) {
    EXPECT_NE(description.Find(key), nullptr) << key;
  }
}

TEST_F(TagsTest, EveryParameterOfTheSettingsTagIsDisabled) {
  TagPtr tag = MakeKelvoTag();
  ASSERT_NE(tag, nullptr);
  auto* data = static_cast<host::TagData*>(tag->GetNodeData());
  // The list mixes static texts, file texts, options, an origin coordinate and the ids 0 and -1;
  // ParamEnabled must return false for each.
  for (host::Int32 id : {2, 3, KELVOTAG_VERSIONTEXT, KELVOTAG_FILEFOLDER, KELVOTAG_FILENAME, KELVOTAG_HEADERTEXT,
                         KELVOTAG_MATERIALPLACEMENT, KELVOTAG_NAMESEPARATOR, KELVOTAG_SCALE, KELVOTAG_ORIGINX,
                         KELVOTAG_CLEANAFTERUPDATE, 0, -1}) {
    EXPECT_FALSE(data->ParamEnabled(tag.get(), id)) << id;
  }
}

}  // namespace
