// String tables and description resources, and the plug-in's own "res" folder.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "host/host.h"
#include "host/testing.h"
#include "kelvo_symbols.h"
#include "temp_resources.h"

namespace {

using kelvo_test::TempResources;

// Resets on both sides, so each test starts from the same host state.
class HostResources : public ::testing::Test {
 protected:
  void SetUp() override { host::test::Reset(); }
  void TearDown() override { host::test::Reset(); }
};

// TempResources writes the given id-to-text pairs as a resource folder and loads it. Each symbol
// is IDS_TEST_ followed by its id, as 16003 shows, and an id that was not given reads empty for
// both text and symbol.
TEST_F(HostResources, StringsBySymbolAndText) {
  TempResources res({{16001, "Import"}, {16003, "Imports a file"}, {0, "Kilometer"}});
  ASSERT_TRUE(res.Loaded());
  EXPECT_EQ(host::GetResString(16001), host::String("Import"));
  // Id 0 is looked up like any other id.
  EXPECT_EQ(host::GetResString(0), host::String("Kilometer"));
  EXPECT_EQ(host::GetResSymbol(16003), host::String("IDS_TEST_16003"));
  EXPECT_TRUE(host::GetResString(16002).IsEmpty());
  EXPECT_TRUE(host::GetResSymbol(16002).IsEmpty());

  // A blanked string reads empty while its symbol stays known, for the failure line.
  host::test::BlankString(16003);
  EXPECT_TRUE(host::GetResString(16003).IsEmpty());
  EXPECT_EQ(host::GetResSymbol(16003), host::String("IDS_TEST_16003"));

  // Freeing the resources empties both lookups.
  host::FreeResources();
  EXPECT_TRUE(host::GetResString(16001).IsEmpty());
  EXPECT_TRUE(host::GetResSymbol(16001).IsEmpty());
}

// A broken file anywhere refuses the whole folder and keeps what was loaded before.
TEST_F(HostResources, BrokenFilesRefuseTheFolder) {
  // Loaded first so that every broken case below can show id 5 still reads earlier, not the later
  // text each case carries.
  TempResources earlier({{5, "earlier"}});
  ASSERT_TRUE(earlier.Loaded());

  const std::string goodDesc = R"({"id": 7, "parameters": []})";
  struct Case {
    const char* what;
    std::map<host::Int32, std::string> strings;
    std::map<std::string, std::string> descriptions;
  };
  // Each case breaks the folder in one way only. 4294967296 is one past the largest 32-bit
  // unsigned value. Two descriptions that are each valid still fail when they share id 7.
  const std::vector<Case> cases = {
      {"description without id", {{5, "later"}}, {{"d", R"({"parameters": []})"}}},
      {"description id out of range", {{5, "later"}}, {{"d", R"({"id": 4294967296})"}}},
      {"not JSON", {{5, "later"}}, {{"d", R"({"id": 7,)"}}},
      {"unknown parameter type", {{5, "later"}}, {{"d", R"({"id": 7, "parameters": [{"id": 1, "type": "colour"}]})"}}},
      {"parameter without id", {{5, "later"}}, {{"d", R"({"id": 7, "parameters": [{"type": "bool"}]})"}}},
      {"parameter twice", {{5, "later"}}, {{"d", R"({"id": 7, "parameters": [{"id": 1, "type": "bool"}, {"id": 1, "type": "real"}]})"}}},
      {"drop-down on a bool", {{5, "later"}}, {{"d", R"({"id": 7, "parameters": [{"id": 1, "type": "bool", "cycle": []}]})"}}},
      {"drop-down entry twice", {{5, "later"}}, {{"d", R"({"id": 7, "parameters": [{"id": 1, "type": "int32", "cycle": [{"id": 3, "text": "a"}, {"id": 3, "text": "b"}]}]})"}}},
      {"drop-down entry without text", {{5, "later"}}, {{"d", R"({"id": 7, "parameters": [{"id": 1, "type": "int32", "cycle": [{"id": 3}]}]})"}}},
      {"two descriptions with one id", {{5, "later"}}, {{"a", goodDesc}, {"b", goodDesc}}},
      {"description symbol not a string", {{5, "later"}}, {{"d", R"({"id": 7, "symbol": 7})"}}},
      {"parameter symbol not a string", {{5, "later"}}, {{"d", R"({"id": 7, "parameters": [{"id": 1, "symbol": 1, "type": "bool"}]})"}}},
      {"drop-down entry symbol not a string", {{5, "later"}}, {{"d", R"({"id": 7, "parameters": [{"id": 1, "type": "int32", "cycle": [{"id": 3, "symbol": null, "text": "a"}]}]})"}}},
  };
  // Each case ships a valid string 5 beside the broken description. Reading earlier therefore
  // shows that nothing from the refused folder was kept, and description 7 never becomes loadable.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempResources res(c.strings, c.descriptions);
    EXPECT_FALSE(res.Loaded());
    EXPECT_EQ(host::GetResString(5), host::String("earlier"));
    host::Description d;
    EXPECT_FALSE(d.LoadDescription(7));
  }

  // Broken string tables, written by hand.
  const std::vector<std::pair<const char*, std::string>> tables = {
      {"id not a number", R"({"16x": {"symbol": "A", "text": "t"}})"},
      {"id with a tail", R"({"12 ": {"symbol": "A", "text": "t"}})"},
      {"missing text", R"({"1": {"symbol": "A"}})"},
      {"text not a string", R"({"1": {"symbol": "A", "text": 3}})"},
      {"not an object", R"(["1", "t"])"},
  };
  for (const auto& [what, json] : tables) {
    SCOPED_TRACE(what);
    // A fresh folder named with the process id holds the table in strings_en-US/strings.json. A
    // key must be a whole decimal number, so a trailing space fails just as a letter does.
    const auto dir = std::filesystem::temp_directory_path() / ("kelvo-badtable-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "strings_en-US");
    std::ofstream(dir / "strings_en-US" / "strings.json") << json;
    EXPECT_FALSE(host::InitResources(host::FileName(host::String(dir.string()))));
    EXPECT_EQ(host::GetResString(5), host::String("earlier"));
    std::filesystem::remove_all(dir);
  }
  // A folder that does not exist fails the same way and also keeps the earlier strings.
  EXPECT_FALSE(host::InitResources(host::FileName("/no/such/folder")));
  EXPECT_EQ(host::GetResString(5), host::String("earlier"));
}

// A description loads by its file's name or by its id, and after a failed load GetLoadedId reads
// 0. Parameters keep their type, name and group, and a parameter without a group reads group 0.
TEST_F(HostResources, DescriptionsLoadByIdOrNameWithTheirParameters) {
  TempResources res({{1, "x"}}, {{"tprobe", R"({"id": 4711, "symbol": "TPROBE", "parameters": [
      {"id": 100, "type": "group", "name": "Main"},
      {"id": 101, "symbol": "PROBE_SWITCH", "type": "bool", "name": "Switch", "group": 100},
      {"id": 102, "type": "int32", "name": "Choice", "group": 100,
       "cycle": [{"id": 30, "symbol": "PROBE_CHOICE_ZERO", "text": "Zero"}, {"id": 31, "text": "One"}, {"id": 29, "text": "Last"}]},
      {"id": 103, "type": "filename"}]})"}});
  ASSERT_TRUE(res.Loaded());

  host::Description byName, byId, none;
  ASSERT_TRUE(byName.LoadDescription(host::String("tprobe")));
  ASSERT_TRUE(byId.LoadDescription(4711));
  EXPECT_FALSE(none.LoadDescription(host::String("tother")));
  EXPECT_FALSE(none.LoadDescription(4712));
  EXPECT_EQ(none.GetLoadedId(), 0);
  EXPECT_EQ(byName.GetLoadedId(), 4711);
  ASSERT_EQ(byId.GetParameters().size(), 4u);

  const host::DescParameter* choice = byName.Find(102);
  ASSERT_NE(choice, nullptr);
  EXPECT_EQ(choice->group, 100);
  EXPECT_EQ(choice->settings.GetInt32(host::DESC_TYPE), host::DTYPE_INT32);
  EXPECT_EQ(choice->settings.GetString(host::DESC_NAME), host::String("Choice"));
  // Drop-down entries sit in a nested container under DESC_CYCLE, keyed by entry id with the text
  // as value. They are not sorted, so index 2 holds 29, the lowest id.
  const host::Container* entries = choice->settings.GetContainerInstance(host::DESC_CYCLE);
  ASSERT_NE(entries, nullptr);
  ASSERT_EQ(entries->GetCount(), 3);  // in the file's order
  EXPECT_EQ(entries->GetIndexId(0), 30);
  EXPECT_EQ(entries->GetIndexId(2), 29);
  EXPECT_EQ(entries->GetString(31), host::String("One"));
  EXPECT_EQ(byName.Find(100)->settings.GetInt32(host::DESC_TYPE), host::DTYPE_GROUP);
  EXPECT_EQ(byName.Find(101)->settings.GetInt32(host::DESC_TYPE), host::DTYPE_BOOL);
  EXPECT_EQ(byName.Find(103)->group, 0);
  EXPECT_EQ(byName.Find(999), nullptr);
}

// Setting an id that is already present replaces its settings and group rather than adding a
// parameter. Calls with ids 2, 2 and 3 leave two parameters, with id 2 holding second in group 5.
TEST_F(HostResources, SetParameterAddsReplacesAndFailsWhenTold) {
  host::Description d;
  host::Container text = host::GetCustomDataTypeDefault(host::DTYPE_STATICTEXT);
  text.SetString(host::DESC_NAME, "first");
  ASSERT_TRUE(d.SetParameter(2, text, 0));
  text.SetString(host::DESC_NAME, "second");
  ASSERT_TRUE(d.SetParameter(2, text, 5));
  ASSERT_TRUE(d.SetParameter(3, text, 0));
  ASSERT_EQ(d.GetParameters().size(), 2u);
  EXPECT_EQ(d.Find(2)->settings.GetString(host::DESC_NAME), host::String("second"));
  EXPECT_EQ(d.Find(2)->group, 5);
  EXPECT_EQ(d.Find(2)->settings.GetInt32(host::DESC_TYPE), host::DTYPE_STATICTEXT);

  // From the second call on every addition fails.
  host::test::FailDescriptionSetParameter(2);
  host::Description f;
  // The first call still succeeds, and the count of 1 afterwards shows the failed calls added
  // nothing.
  EXPECT_TRUE(f.SetParameter(2, text, 0));
  EXPECT_FALSE(f.SetParameter(3, text, 0));
  EXPECT_FALSE(f.SetParameter(4, text, 0));
  EXPECT_EQ(f.GetParameters().size(), 1u);
  // -1 switches the failure off again.
  host::test::FailDescriptionSetParameter(-1);
  EXPECT_TRUE(f.SetParameter(3, text, 0));

  // A fresh description reads -1 until a single id is set.
  EXPECT_EQ(f.GetSingleDescId(), -1);
  f.SetSingleDescId(30208);
  EXPECT_EQ(f.GetSingleDescId(), 30208);
}

// The plug-in's own resources: every text its code looks up is there.
class PluginResources : public HostResources {
 protected:
  // Loads the res folder under KELVO_SOURCE_DIR. Because an ASSERT in SetUp fails, a failed load
  // ends each test before its body runs.
  void SetUp() override {
    HostResources::SetUp();
    ASSERT_TRUE(host::InitResources(host::FileName(KELVO_SOURCE_DIR "/res")));
  }
};

TEST_F(PluginResources, EveryStringIdHasAText) {
  // The ranges that the result codes and the other lookups rely on, without gaps.
  const std::vector<std::pair<host::Int32, host::Int32>> ranges = {
      {0, 9},         {10002, 10043}, {10059, 10059}, {10800, 10812}, {10900, 10910}, {11202, 11213},
      {13000, 13008}, {14000, 14001}, {14900, 14904}, {15000, 15003}, {16001, 16004}, {17002, 17002},
      {18000, 18001}, {19000, 19001}, {20101, 20106}, {21000, 21003}, {42000, 42000},
  };
  // Both ends of each range are inclusive. Every id in a range needs a text and a symbol starting
  // with IDS_.
  for (const auto& [first, last] : ranges) {
    for (host::Int32 id = first; id <= last; ++id) {
      EXPECT_FALSE(host::GetResString(id).IsEmpty()) << id;
      EXPECT_EQ(host::GetResSymbol(id).Left(4), host::String("IDS_")) << id;
    }
  }
  // Every symbol of the code's header names its string in the table.
#define KELVO_ROW(symbol, id)                                      \
  EXPECT_FALSE(host::GetResString(symbol).IsEmpty()) << #symbol; \
  EXPECT_EQ(host::GetResSymbol(symbol), host::String(#symbol)) << id;
  KELVO_STRING_SYMBOLS(KELVO_ROW)
#undef KELVO_ROW
}

TEST_F(PluginResources, TheTagDescriptionsHoldTheirParameters) {
  struct Desc {
    const char* name;
    host::Int32 id;
  };
  // An id of 0 marks a description that is checked only by its name.
  for (const Desc& d :
       {Desc{"tkelvotag", TKELVOTAG}, Desc{"tsorttag", TSORTTAG}, Desc{"tupdatetag", 0}, Desc{"tnewnulltag", 0}}) {
    host::Description description;
    ASSERT_TRUE(description.LoadDescription(host::String(d.name))) << d.name;
    if (d.id != 0) {
      EXPECT_EQ(description.GetLoadedId(), d.id) << d.name;
    }
  }

  host::Description sort;
  ASSERT_TRUE(sort.LoadDescription(TSORTTAG));
  ASSERT_NE(sort.Find(SORTTAG_KEEPCHILDREN), nullptr);
  EXPECT_EQ(sort.Find(SORTTAG_KEEPCHILDREN)->settings.GetInt32(host::DESC_TYPE), host::DTYPE_BOOL);

  // The settings tag: every stored option with the type it is stored as.
  host::Description kelvo;
  ASSERT_TRUE(kelvo.LoadDescription(TKELVOTAG));
  // Pairs each stored option with the type it must have. The loops below then check every option
  // once, in id order.
  std::map<host::Int32, host::Int32> types;
  for (host::Int32 id :
       {KELVOTAG_VERSIONTEXT, KELVOTAG_FILEFOLDER, KELVOTAG_FILENAME, KELVOTAG_HEADERTEXT, KELVOTAG_NAMESEPARATOR})
    types[id] = host::DTYPE_STRING;
  for (host::Int32 id : {KELVOTAG_GROUPBYSTORY, KELVOTAG_GROUPBYCLASS, KELVOTAG_GROUPBYLAYER, KELVOTAG_GROUPBYMATERIAL,
                         KELVOTAG_INSTANCES, KELVOTAG_GROUPBYELEMENT, KELVOTAG_SPACEAROUNDSEPARATOR,
                         KELVOTAG_ASSIGNMATERIALS, KELVOTAG_COLOURTEXTURES, KELVOTAG_LIGHTS, KELVOTAG_CAMERAS,
                         KELVOTAG_USECOMMAND217, KELVOTAG_PHONGTAG, KELVOTAG_UVWS, KELVOTAG_USEUNITS,
                         KELVOTAG_USECOMMAND227, KELVOTAG_COMMAND227OPT2078, KELVOTAG_COMMAND227OPT2079,
                         KELVOTAG_COMMAND227OPT2077, KELVOTAG_USECOMMAND222, KELVOTAG_COMMAND222OPT2121,
                         KELVOTAG_COMMAND222OPT2143, KELVOTAG_UNDO, KELVOTAG_SORT, KELVOTAG_SORTONLYNEW,
                         KELVOTAG_MOVETOORIGIN, KELVOTAG_CLEANAFTERUPDATE}) {
    types[id] = host::DTYPE_BOOL;
  }
  for (host::Int32 id : {KELVOTAG_MATERIALPLACEMENT, KELVOTAG_TEXTUREPROJECTION, KELVOTAG_UNITINDEX})
    types[id] = host::DTYPE_INT32;
  for (host::Int32 id :
       {KELVOTAG_PHONGANGLE, KELVOTAG_TEXTURESCALE, KELVOTAG_SCALE, KELVOTAG_UNITAMOUNT, KELVOTAG_COMMAND227TOLERANCE,
        KELVOTAG_COMMAND222ANGLE, KELVOTAG_ORIGINX, KELVOTAG_ORIGINY, KELVOTAG_ORIGINZ})
    types[id] = host::DTYPE_REAL;
  types[KELVOTAG_TEXTUREFOLDER] = host::DTYPE_FILENAME;
  // Every option also needs a name, and it must sit in a group whose own type is DTYPE_GROUP.
  for (const auto& [id, type] : types) {
    const host::DescParameter* p = kelvo.Find(id);
    ASSERT_NE(p, nullptr) << id;
    EXPECT_EQ(p->settings.GetInt32(host::DESC_TYPE), type) << id;
    EXPECT_FALSE(p->settings.GetString(host::DESC_NAME).IsEmpty()) << id;
    const host::DescParameter* group = kelvo.Find(p->group);
    ASSERT_NE(group, nullptr) << id;
    EXPECT_EQ(group->settings.GetInt32(host::DESC_TYPE), host::DTYPE_GROUP) << id;
  }

  // Each drop-down needs count entries, each with a text, whose ids run consecutively from first.
  // The unit list, for example, runs from KELVOTAG_UNITINDEX_KM to KELVOTAG_UNITINDEX_KM plus 9.
  struct Cycle {
    host::Int32 id, first, count;
  };
  for (const Cycle& c : {Cycle{KELVOTAG_MATERIALPLACEMENT, KELVOTAG_MATERIALPLACEMENT_GROUPS, 2},
                         Cycle{KELVOTAG_TEXTUREPROJECTION, KELVOTAG_TEXTUREPROJECTION_SPHERICAL, 9},
                         Cycle{KELVOTAG_UNITINDEX, KELVOTAG_UNITINDEX_KM, 10}}) {
    const host::Container* entries = kelvo.Find(c.id)->settings.GetContainerInstance(host::DESC_CYCLE);
    ASSERT_NE(entries, nullptr) << c.id;
    ASSERT_EQ(entries->GetCount(), c.count) << c.id;
    for (host::Int32 i = 0; i < c.count; ++i) {
      EXPECT_EQ(entries->GetIndexId(i), c.first + i) << c.id;
      EXPECT_FALSE(entries->GetIndexData(i)->GetString().IsEmpty()) << c.id;
    }
  }
  // The unit drop-down names the units as the unit strings do.
  const host::Container* units = kelvo.Find(KELVOTAG_UNITINDEX)->settings.GetContainerInstance(host::DESC_CYCLE);
  // Entry KELVOTAG_UNITINDEX_KM plus i must show string i. The ten entries therefore match string
  // ids 0 to 9, the first range checked above.
  for (host::Int32 i = 0; i < 10; ++i)
    EXPECT_EQ(units->GetString(KELVOTAG_UNITINDEX_KM + i), host::GetResString(i)) << i;
}

}  // namespace
