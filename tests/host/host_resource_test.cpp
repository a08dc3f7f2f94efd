// String tables and description resources.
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
#include "temp_resources.h"

namespace {

using kelvo_test::TempResources;

// Resets the host's test state before and after each test, so resources loaded by one test never
// reach the next.
class HostResources : public ::testing::Test {
 protected:
  void SetUp() override { host::test::Reset(); }
  void TearDown() override { host::test::Reset(); }
};

TEST_F(HostResources, StringsBySymbolAndText) {
  // Id 0 is a usable string id and reads back like any other.
  TempResources res({{16001, "Import"}, {16003, "Imports a file"}, {0, "Kilometer"}});
  ASSERT_TRUE(res.Loaded());
  EXPECT_EQ(host::GetResString(16001), host::String("Import"));
  EXPECT_EQ(host::GetResString(0), host::String("Kilometer"));
  EXPECT_EQ(host::GetResSymbol(16003), host::String("IDS_TEST_16003"));
  // An id missing from the table gives both an empty text and an empty symbol.
  EXPECT_TRUE(host::GetResString(16002).IsEmpty());
  EXPECT_TRUE(host::GetResSymbol(16002).IsEmpty());

  // A blanked string reads empty while its symbol stays known, for the failure line.
  host::test::BlankString(16003);
  EXPECT_TRUE(host::GetResString(16003).IsEmpty());
  EXPECT_EQ(host::GetResSymbol(16003), host::String("IDS_TEST_16003"));

  // FreeResources drops every table, texts and symbols alike.
  host::FreeResources();
  EXPECT_TRUE(host::GetResString(16001).IsEmpty());
  EXPECT_TRUE(host::GetResSymbol(16001).IsEmpty());
}

// A broken file anywhere refuses the whole folder and keeps what was loaded before.
TEST_F(HostResources, BrokenFilesRefuseTheFolder) {
  // Loaded first, so every broken case can show that the earlier string 5 survives.
  TempResources earlier({{5, "earlier"}});
  ASSERT_TRUE(earlier.Loaded());

  const std::string goodDesc = R"({"id": 7, "parameters": []})";
  struct Case {
    const char* what;
    std::map<host::Int32, std::string> strings;
    std::map<std::string, std::string> descriptions;
  };
  // Each case pairs a valid string table with one broken description. The refusal must therefore
  // come from the description alone, and the good string 5 "later" must not be taken either.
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
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempResources res(c.strings, c.descriptions);
    EXPECT_FALSE(res.Loaded());
    EXPECT_EQ(host::GetResString(5), host::String("earlier"));
    host::Description d;
    // No description 7 is loaded either, which shows the folder was refused as a whole.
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
    // The process id keeps folders of parallel runs apart. The table goes under strings_en-US,
    // where the loader reads string files.
    const auto dir = std::filesystem::temp_directory_path() / ("kelvo-badtable-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "strings_en-US");
    std::ofstream(dir / "strings_en-US" / "strings.json") << json;
    // InitResources is called directly so that the JSON can be written by hand.
    EXPECT_FALSE(host::InitResources(host::FileName(host::String(dir.string()))));
    EXPECT_EQ(host::GetResString(5), host::String("earlier"));
    std::filesystem::remove_all(dir);
  }
  {
    SCOPED_TRACE("one id in two tables");
    const auto dir = std::filesystem::temp_directory_path() / ("kelvo-twotables-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "strings_en-US");
    std::ofstream(dir / "strings_en-US" / "a.json") << R"({"5": {"symbol": "A", "text": "from a"}})";
    std::ofstream(dir / "strings_en-US" / "b.json") << R"({"5": {"symbol": "B", "text": "from b"}})";
    // The same id in two files of one folder is refused rather than letting one file win.
    EXPECT_FALSE(host::InitResources(host::FileName(host::String(dir.string()))));
    EXPECT_EQ(host::GetResString(5), host::String("earlier"));
    std::filesystem::remove_all(dir);
  }
  // A missing folder also returns false and leaves the earlier strings in place.
  EXPECT_FALSE(host::InitResources(host::FileName("/no/such/folder")));
  EXPECT_EQ(host::GetResString(5), host::String("earlier"));
}

// When both folders load, ids present in the later folder replace the earlier ones and ids only in
// the earlier folder stay. Dialog resources follow the same rule.
TEST_F(HostResources, ALaterFolderJoinsTheEarlierOneAndItsIdsWin) {
  TempResources first({{5, "first"}, {6, "only first"}}, {}, {{"dlg", R"({"id": 70, "title": "First"})"}});
  TempResources second({{5, "second"}}, {}, {{"dlg", R"({"id": 70, "title": "Second"})"}});
  ASSERT_TRUE(first.Loaded());
  ASSERT_TRUE(second.Loaded());
  EXPECT_EQ(host::GetResString(5), host::String("second"));
  EXPECT_EQ(host::GetResString(6), host::String("only first"));
  const host::DialogResource* dialog = host::FindDialogResource(70);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->title.Utf8(), "Second");
}

// A description file named tprobe with id 4711 is found both by its name and by its id. Its
// parameters keep their group, type, name and drop-down entries.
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
  // A failed load leaves the loaded id at 0.
  EXPECT_EQ(none.GetLoadedId(), 0);
  EXPECT_EQ(byName.GetLoadedId(), 4711);
  ASSERT_EQ(byId.GetParameters().size(), 4u);

  const host::DescParameter* choice = byName.Find(102);
  ASSERT_NE(choice, nullptr);
  EXPECT_EQ(choice->group, 100);
  EXPECT_EQ(choice->settings.GetInt32(host::DESC_TYPE), host::DTYPE_INT32);
  EXPECT_EQ(choice->settings.GetString(host::DESC_NAME), host::String("Choice"));
  const host::Container* entries = choice->settings.GetContainerInstance(host::DESC_CYCLE);
  ASSERT_NE(entries, nullptr);
  // The entries keep the file's order 30, 31, 29 rather than being sorted by id.
  ASSERT_EQ(entries->GetCount(), 3);  // in the file's order
  EXPECT_EQ(entries->GetIndexId(0), 30);
  EXPECT_EQ(entries->GetIndexId(2), 29);
  // Entries are keyed by their id, so 31 finds "One" whatever its position.
  EXPECT_EQ(entries->GetString(31), host::String("One"));
  EXPECT_EQ(byName.Find(100)->settings.GetInt32(host::DESC_TYPE), host::DTYPE_GROUP);
  EXPECT_EQ(byName.Find(101)->settings.GetInt32(host::DESC_TYPE), host::DTYPE_BOOL);
  // A parameter without a "group" gets group 0.
  EXPECT_EQ(byName.Find(103)->group, 0);
  EXPECT_EQ(byName.Find(999), nullptr);
}

// SetParameter on an existing id replaces its settings and group instead of adding a second entry.
// The test hook makes additions fail from a chosen call on.
TEST_F(HostResources, SetParameterAddsReplacesAndFailsWhenTold) {
  host::Description d;
  host::Container text = host::GetCustomDataTypeDefault(host::DTYPE_STATICTEXT);
  text.SetString(host::DESC_NAME, "first");
  ASSERT_TRUE(d.SetParameter(2, text, 0));
  text.SetString(host::DESC_NAME, "second");
  // Same id 2, now with group 5, so this replaces the entry. The count stays at 2 after id 3 is
  // added.
  ASSERT_TRUE(d.SetParameter(2, text, 5));
  ASSERT_TRUE(d.SetParameter(3, text, 0));
  ASSERT_EQ(d.GetParameters().size(), 2u);
  EXPECT_EQ(d.Find(2)->settings.GetString(host::DESC_NAME), host::String("second"));
  EXPECT_EQ(d.Find(2)->group, 5);
  EXPECT_EQ(d.Find(2)->settings.GetInt32(host::DESC_TYPE), host::DTYPE_STATICTEXT);

  // From the second call on every addition fails.
  host::test::FailDescriptionSetParameter(2);
  host::Description f;
  EXPECT_TRUE(f.SetParameter(2, text, 0));
  EXPECT_FALSE(f.SetParameter(3, text, 0));
  EXPECT_FALSE(f.SetParameter(4, text, 0));
  EXPECT_EQ(f.GetParameters().size(), 1u);
  // -1 turns the hook off, so the next addition succeeds again.
  host::test::FailDescriptionSetParameter(-1);
  EXPECT_TRUE(f.SetParameter(3, text, 0));

  // A new description has no single id and reads -1.
  EXPECT_EQ(f.GetSingleDescId(), -1);
  f.SetSingleDescId(30208);
  EXPECT_EQ(f.GetSingleDescId(), 30208);
}

}  // namespace
