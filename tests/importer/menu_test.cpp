// The plug-in's sub-menu in the host's Pipeline menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/testing.h"
#include "import_c4d_Ids.h"
#include "import_c4d_Menu.h"
#include "plugin_folder.h"

namespace {

using kelvo_test::InitPlugin;
using kelvo_test::SendPluginMessage;
using kelvo_test::StartPlugin;
using kelvo_test::TempPluginFolder;
using kelvo_test::UnloadPlugin;

// Folder the plug-in is initialised from; MissingLogoDropsOnlyTheIcon copies it.
const std::string kPluginDir = KELVO_PLUGIN_DIR;

// One menu entry flattened for comparison: kind is its id in the container, text its string value
// and number its value only when that is an int32, else 0; the defaulted equality compares all
// three.
struct Entry {
  host::Int32 kind;
  std::string text;     // string entries
  host::Int32 number;   // integer entries
  friend bool operator==(const Entry&, const Entry&) = default;
};

// Lets gtest print entries in failure messages.
std::ostream& operator<<(std::ostream& out, const Entry& e) {
  return out << "{" << e.kind << ", \"" << e.text << "\", " << e.number << "}";
}

// Reads only the given level; sub-menu entries are not descended into.
std::vector<Entry> Entries(const host::Container& menu) {
  std::vector<Entry> entries;
  for (host::Int32 i = 0; i < menu.GetCount(); ++i) {
    const host::Value* value = menu.GetIndexData(i);
    entries.push_back({menu.GetIndexId(i), value->GetString().Utf8(),
                       value->GetType() == host::DA::INT32 ? value->GetInt32() : 0});
  }
  return entries;
}

// Four commands of kind 3, with a kind-2 entry of value 1 after the first and the third.
const std::vector<Entry> kCommandEntries = {
    {3, "PLUGIN_CMD_1027288", 0}, {2, "", 1}, {3, "PLUGIN_CMD_1027293", 0},
    {3, "PLUGIN_CMD_1027292", 0}, {2, "", 1}, {3, "PLUGIN_CMD_1028635", 0},
};

// The title entry "Kelvo" comes first; the kind-7 entry holding ID_ICON_MENU follows it only when
// the icon could be registered.
std::vector<Entry> ExpectedSubmenu(bool withIcon) {
  std::vector<Entry> entries = {{4, "Kelvo", 0}};
  if (withIcon) entries.push_back({7, "", ID_ICON_MENU});
  entries.insert(entries.end(), kCommandEntries.begin(), kCommandEntries.end());
  return entries;
}

// Printed to the console once per insertion; a build that inserts nothing prints neither.
const std::vector<std::string> kMenuLines = {"! Kelvo use enhanced menus", "! -------------------------------------"};

// Null when there is no main menu or no sub-menu titled IDS_EDITOR_PIPELINE.
host::Container* Pipeline() {
  host::Value* entry = FindMenuByTitle("IDS_EDITOR_PIPELINE");
  return entry != nullptr ? entry->GetContainer() : nullptr;
}

// Indexes of the inserted sub-menus titled "Kelvo".
std::vector<host::Int32> PluginSubmenus(const host::Container& menu) {
  std::vector<host::Int32> found;
  for (host::Int32 i = 0; i < menu.GetCount(); ++i) {
    const host::Container* sub = menu.GetIndexData(i)->GetContainer();
    // An entry counts only as a kind-5 container whose first entry is a kind-4 title equal to
    // "Kelvo" in exact case; a bare title entry does not.
    if (menu.GetIndexId(i) == 5 && sub != nullptr && sub->GetCount() > 0 && sub->GetIndexId(0) == 4 &&
        sub->GetIndexData(0)->GetString().Utf8() == "Kelvo") {
      found.push_back(i);
    }
  }
  return found;
}

// Index of the entry whose value is at the address, -1 when the menu holds none.
host::Int32 IndexOf(const host::Container& menu, const host::Value* value) {
  for (host::Int32 i = 0; i < menu.GetCount(); ++i) {
    // Compares addresses, so it finds the very entry the host returned as insertion point, not one
    // with equal contents.
    if (menu.GetIndexData(i) == value) return i;
  }
  return -1;
}

host::Int32 IndexOfCommand(const host::Container& menu, const std::string& text) {
  for (host::Int32 i = 0; i < menu.GetCount(); ++i) {
    // First kind-3 entry whose text matches exactly.
    if (menu.GetIndexId(i) == 3 && menu.GetIndexData(i)->GetString().Utf8() == text) return i;
  }
  return -1;
}

size_t CountLine(const std::string& line) {
  // Counts exact matches over every console line so far, to tell one print from several.
  const auto& lines = host::test::ConsoleLines();
  return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
}

class MenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Resets host state and unloads any plug-in left loaded before initialising; TearDown undoes
    // this in reverse order.
    host::test::Reset();
    UnloadPlugin();
    ASSERT_EQ(InitPlugin(kPluginDir), host::ENTRY_OK);
  }
  void TearDown() override {
    UnloadPlugin();
    host::test::Reset();
  }
};

// Where the sub-menu goes: after "IDM_PLUGINS" when the Pipeline menu has it, else after the
// host's insertion point, else nowhere.
struct PlaceCase {
  const char* what;
  bool withPluginsEntry;
  bool withInsertionPoint;
  bool inserted;
};
void PrintTo(const PlaceCase& c, std::ostream* out) { *out << c.what; }

class MenuPlaceTest : public MenuTest, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(MenuPlaceTest, InsertsTheSubmenuOnce) {
  const PlaceCase& c = GetParam();
  // Builds a main menu with a Pipeline sub-menu that has the IDM_PLUGINS command and the insertion
  // point as the case asks.
  host::test::SetUpMainMenu(true, c.withPluginsEntry, c.withInsertionPoint);
  host::Container* pipeline = Pipeline();
  ASSERT_NE(pipeline, nullptr);
  const host::Int32 countBefore = pipeline->GetCount();
  const host::Int32 pluginsEntry = IndexOfCommand(*pipeline, "IDM_PLUGINS");
  ASSERT_EQ(pluginsEntry >= 0, c.withPluginsEntry);
  // Looked up before any build, so the later search by address finds this same entry.
  const host::Value* insertionPoint = host::SearchPluginMenuResource("IDS_EDITOR_PIPELINE");

  // Three builds: the first inserts, the later ones must find the sub-menu already present, so
  // entry count, console lines and menu updates stay at one insertion.
  for (int build = 1; build <= 3; ++build) {
    SCOPED_TRACE(build);
    BuildPluginMenu();
    pipeline = Pipeline();
    ASSERT_NE(pipeline, nullptr);
    if (!c.inserted) {
      EXPECT_EQ(pipeline->GetCount(), countBefore);
      EXPECT_TRUE(host::test::ConsoleLines().empty());
      EXPECT_EQ(host::test::MenuUpdates(), 0);
      continue;
    }
    EXPECT_EQ(pipeline->GetCount(), countBefore + 1);
    const std::vector<host::Int32> submenus = PluginSubmenus(*pipeline);
    ASSERT_EQ(submenus.size(), 1u);
    // With both present the sub-menu goes after IDM_PLUGINS; with only the insertion point it goes
    // right after that entry.
    const host::Int32 after = c.withPluginsEntry ? pluginsEntry : IndexOf(*pipeline, insertionPoint);
    ASSERT_GE(after, 0);
    EXPECT_EQ(submenus[0], after + 1);
    EXPECT_EQ(Entries(*pipeline->GetIndexData(submenus[0])->GetContainer()), ExpectedSubmenu(true));
    EXPECT_EQ(CountLine(kMenuLines[0]), 1u);
    EXPECT_EQ(CountLine(kMenuLines[1]), 1u);
    EXPECT_EQ(host::test::MenuUpdates(), 1);
  }
  if (c.inserted) {
    // After an insertion the menu icon is registered at 50 by 50.
    const host::Bitmap* icon = host::GetIcon(ID_ICON_MENU);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->GetWidth(), 50);
    EXPECT_EQ(icon->GetHeight(), 50);
  }
}

INSTANTIATE_TEST_SUITE_P(Menus, MenuPlaceTest,
                         ::testing::Values(PlaceCase{"plugins_entry_and_insertion_point", true, true, true},
                                           PlaceCase{"plugins_entry_only", true, false, true},
                                           PlaceCase{"insertion_point_only", false, true, true},
                                           PlaceCase{"neither", false, false, false}),
                         [](const ::testing::TestParamInfo<PlaceCase>& p) { return std::string(p.param.what); });

TEST_F(MenuTest, WithoutPipelineMenuNothingHappens) {
  // The main menu exists without a Pipeline sub-menu; its top level must keep its entry count.
  host::test::SetUpMainMenu(false);
  EXPECT_EQ(Pipeline(), nullptr);
  const host::Int32 topCount = host::GetMenuResource("M_EDITOR")->GetCount();
  BuildPluginMenu();
  EXPECT_EQ(host::GetMenuResource("M_EDITOR")->GetCount(), topCount);
  EXPECT_TRUE(host::test::ConsoleLines().empty());
  EXPECT_EQ(host::test::MenuUpdates(), 0);
}

TEST_F(MenuTest, WithoutMainMenuNothingHappens) {
  // Nothing set up a main menu after the reset, so the lookup finds nothing and the build does
  // nothing.
  EXPECT_EQ(FindMenuByTitle("IDS_EDITOR_PIPELINE"), nullptr);
  BuildPluginMenu();
  EXPECT_TRUE(host::test::ConsoleLines().empty());
  EXPECT_EQ(host::test::MenuUpdates(), 0);
}

TEST_F(MenuTest, FindsSubmenusByTheirTitleOnly) {
  host::test::SetUpMainMenu();
  const host::Value* pipeline = FindMenuByTitle("IDS_EDITOR_PIPELINE");
  ASSERT_NE(pipeline, nullptr);
  ASSERT_NE(pipeline->GetContainer(), nullptr);
  // The found container's kind-4 entry holds the title.
  EXPECT_EQ(pipeline->GetContainer()->GetString(4).Utf8(), "IDS_EDITOR_PIPELINE");
  // The whole title must match in exact case: a shortened or lowercased title misses, and "Kelvo"
  // misses because no build has run yet.
  EXPECT_EQ(FindMenuByTitle("IDS_EDITOR_PIPELIN"), nullptr);
  EXPECT_EQ(FindMenuByTitle("ids_editor_pipeline"), nullptr);
  EXPECT_EQ(FindMenuByTitle("Kelvo"), nullptr);
}

// A Pipeline menu that already holds the sub-menu, in either form, is left as it is.
struct PresentCase {
  const char* what;
  host::Int32 kind;   // entry added to the Pipeline menu
  const char* title;  // its title (kind 4) or the title of its container (kind 5)
  bool inserted;
};
void PrintTo(const PresentCase& c, std::ostream* out) { *out << c.what; }

class MenuPresentTest : public MenuTest, public ::testing::WithParamInterface<PresentCase> {};

TEST_P(MenuPresentTest, InsertsOnlyWhenNoKelvoMenuIsThere) {
  const PresentCase& c = GetParam();
  host::test::SetUpMainMenu();
  host::Container* pipeline = Pipeline();
  ASSERT_NE(pipeline, nullptr);
  // Kind 4 puts a bare title entry straight into the Pipeline menu; kind 5 adds a sub-menu holding
  // a title and one command.
  if (c.kind == 4) {
    pipeline->InsData(4, host::String(c.title));
  } else {
    host::Container other;
    other.InsData(4, host::String(c.title));
    other.InsData(3, host::String("PLUGIN_CMD_1"));
    pipeline->InsData(c.kind, other);
  }
  const host::Int32 countBefore = pipeline->GetCount();
  BuildPluginMenu();
  // A "Kelvo" title in either form counts as present; another title, or "kelvo" in lower case,
  // lets exactly one sub-menu in, with one menu update.
  EXPECT_EQ(Pipeline()->GetCount(), countBefore + (c.inserted ? 1 : 0));
  EXPECT_EQ(host::test::MenuUpdates(), c.inserted ? 1 : 0);
  EXPECT_EQ(CountLine(kMenuLines[0]), c.inserted ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Entries, MenuPresentTest,
                         ::testing::Values(PresentCase{"title_entry", 4, "Kelvo", false},
                                           PresentCase{"inserted_submenu", 5, "Kelvo", false},
                                           PresentCase{"other_title", 4, "Kelvo2", true},
                                           PresentCase{"other_submenu", 5, "Other", true},
                                           PresentCase{"title_in_other_case", 4, "kelvo", true}),
                         [](const ::testing::TestParamInfo<PresentCase>& p) { return std::string(p.param.what); });

TEST_F(MenuTest, MissingLogoDropsOnlyTheIcon) {
  // Copies the plug-in folder without the logo image and restarts the plug-in from the copy.
  TempPluginFolder folder(kPluginDir);
  folder.RemoveResource("Kelvo_logo.tif");
  UnloadPlugin();
  ASSERT_EQ(InitPlugin(folder.Path()), host::ENTRY_OK);
  host::test::SetUpMainMenu();
  BuildPluginMenu();
  const host::Container* pipeline = Pipeline();
  const std::vector<host::Int32> submenus = PluginSubmenus(*pipeline);
  ASSERT_EQ(submenus.size(), 1u);
  EXPECT_EQ(Entries(*pipeline->GetIndexData(submenus[0])->GetContainer()), ExpectedSubmenu(false));
  // The load failure is printed before the two menu lines, and the sub-menu is still built, only
  // without its icon entry.
  EXPECT_EQ(host::test::ConsoleLines(), (std::vector<std::string>{"Kelvo failed to load image: Kelvo_logo.tif",
                                                                  kMenuLines[0], kMenuLines[1]}));
  EXPECT_EQ(host::GetIcon(ID_ICON_MENU), nullptr);
}

TEST_F(MenuTest, RefusedIconDropsOnlyTheIcon) {
  // The host refuses to register the icon: the sub-menu loses only the icon entry and, unlike a
  // missing file, nothing extra is printed.
  host::test::RefuseIcon(ID_ICON_MENU);
  host::test::SetUpMainMenu();
  BuildPluginMenu();
  const host::Container* pipeline = Pipeline();
  const std::vector<host::Int32> submenus = PluginSubmenus(*pipeline);
  ASSERT_EQ(submenus.size(), 1u);
  EXPECT_EQ(Entries(*pipeline->GetIndexData(submenus[0])->GetContainer()), ExpectedSubmenu(false));
  EXPECT_EQ(host::test::ConsoleLines(), kMenuLines);
}

TEST_F(MenuTest, NoMenuOrInsertionPointDoesNothing) {
  host::test::SetUpMainMenu();
  host::Container* pipeline = Pipeline();
  const host::Int32 countBefore = pipeline->GetCount();
  // Each of the three calls does nothing when given a null menu or a null insertion point.
  InsertPluginMenu(nullptr);
  AddPluginSubmenu(pipeline, nullptr);
  AddPluginSubmenu(nullptr, pipeline->GetIndexData(0));
  EXPECT_EQ(pipeline->GetCount(), countBefore);
  EXPECT_TRUE(host::test::ConsoleLines().empty());
  EXPECT_EQ(host::test::MenuUpdates(), 0);
}

// The menu message builds the sub-menu also where only the tags were registered.
TEST_F(MenuTest, MenuMessageBuildsTheSubmenuInEveryHostKind) {
  UnloadPlugin();
  // A command-line host kind, started through StartPlugin instead of InitPlugin; the build-menu
  // message still returns 1 and inserts the full sub-menu with its icon.
  host::test::SetVersionType(host::VERSIONTYPE::COMMANDLINE);
  ASSERT_EQ(StartPlugin(kPluginDir), host::ENTRY_OK);
  host::test::SetUpMainMenu();
  EXPECT_EQ(SendPluginMessage(host::MSG_BUILDMENU, nullptr), 1);
  const std::vector<host::Int32> submenus = PluginSubmenus(*Pipeline());
  ASSERT_EQ(submenus.size(), 1u);
  EXPECT_EQ(Entries(*Pipeline()->GetIndexData(submenus[0])->GetContainer()), ExpectedSubmenu(true));
}

}  // namespace
