// The host's main menu resource and its plug-in insertion point.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/testing.h"

namespace {

namespace MR = host::MENURESOURCE;

// The fixture resets the host's test state before and after each test, so menus built in one test
// and the update count never carry into the next.
class HostMenus : public ::testing::Test {
 protected:
  void SetUp() override { host::test::Reset(); }
  void TearDown() override { host::test::Reset(); }
};

// Walks only the top-level entries of "M_EDITOR" and returns the container of the first SUBMENU
// whose SUBTITLE is "IDS_EDITOR_PIPELINE". It returns null when the main menu is missing or
// nothing matches.
host::Container* Pipeline() {
  host::Container* main = host::GetMenuResource("M_EDITOR");
  if (main == nullptr) return nullptr;
  for (host::Int32 i = 0; i < main->GetCount(); ++i) {
    host::Container* sub = main->GetIndexData(i)->GetContainer();
    if (main->GetIndexId(i) == MR::SUBMENU && sub != nullptr &&
        sub->GetString(MR::SUBTITLE) == host::String("IDS_EDITOR_PIPELINE")) {
      return sub;
    }
  }
  return nullptr;
}

// Gathers the strings of the COMMAND entries directly in this menu, in order; entries inside
// nested submenus are not visited.
std::vector<std::string> Commands(const host::Container& menu) {
  std::vector<std::string> out;
  for (host::Int32 i = 0; i < menu.GetCount(); ++i) {
    if (menu.GetIndexId(i) == MR::COMMAND) out.push_back(menu.GetIndexData(i)->GetString().Utf8());
  }
  return out;
}

// Matches by pointer identity, not by value, so it returns -1 for a Value that is not one of this
// menu's own entries.
host::Int32 IndexOf(const host::Container& menu, const host::Value* entry) {
  for (host::Int32 i = 0; i < menu.GetCount(); ++i) {
    if (menu.GetIndexData(i) == entry) return i;
  }
  return -1;
}

// Before SetUpMainMenu, both lookups give null; UpdateMenus still counts each call, so two calls
// give 2.
TEST_F(HostMenus, NoMenusUntilTheHostBuildsThem) {
  EXPECT_EQ(host::GetMenuResource("M_EDITOR"), nullptr);
  EXPECT_EQ(host::SearchPluginMenuResource("IDS_EDITOR_PIPELINE"), nullptr);
  EXPECT_EQ(host::test::MenuUpdates(), 0);
  host::UpdateMenus();
  host::UpdateMenus();
  EXPECT_EQ(host::test::MenuUpdates(), 2);
}

// Each flag tells SetUpMainMenu whether to build that part of the main menu, and the test checks
// the built menu against the same flags.
struct Layout {
  bool pipeline, pluginsEntry, insertionPoint;
};

class HostMenuLayouts : public HostMenus, public ::testing::WithParamInterface<Layout> {};

TEST_P(HostMenuLayouts, MainMenuHoldsWhatWasAskedFor) {
  const Layout layout = GetParam();
  host::test::SetUpMainMenu(layout.pipeline, layout.pluginsEntry, layout.insertionPoint);
  host::Container* main = host::GetMenuResource("M_EDITOR");
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(host::GetMenuResource("M_OTHER"), nullptr);
  for (host::Int32 i = 0; i < main->GetCount(); ++i) {
    EXPECT_EQ(main->GetIndexId(i), MR::SUBMENU);
    ASSERT_NE(main->GetIndexData(i)->GetContainer(), nullptr);
  }

  host::Container* pipeline = Pipeline();
  ASSERT_EQ(pipeline != nullptr, layout.pipeline);
  host::Value* point = host::SearchPluginMenuResource("IDS_EDITOR_PIPELINE");
  EXPECT_EQ(host::SearchPluginMenuResource("IDS_EDITOR_NOSUCH"), nullptr);
  if (!layout.pipeline) {
    EXPECT_EQ(point, nullptr);
    return;
  }
  const auto commands = Commands(*pipeline);
  const bool hasPlugins = std::find(commands.begin(), commands.end(), "IDM_PLUGINS") != commands.end();
  EXPECT_EQ(hasPlugins, layout.pluginsEntry);
  ASSERT_EQ(point != nullptr, layout.insertionPoint);
  if (point == nullptr) return;

  // The insertion point is an entry of the Pipeline menu itself, apart from "IDM_PLUGINS",
  // so that an entry put after it lands in that menu.
  const host::Int32 at = IndexOf(*pipeline, point);
  ASSERT_GE(at, 0);
  EXPECT_NE(point->GetString(), host::String("IDM_PLUGINS"));
  host::Container sub;
  sub.SetString(MR::SUBTITLE, "Sub");
  pipeline->InsDataAfter(MR::SUBMENU_INSERTED, host::Value(sub), point);
  // The new entry sits at at + 1, right after the insertion point, so it landed inside the
  // Pipeline menu.
  EXPECT_EQ(pipeline->GetIndexId(at + 1), MR::SUBMENU_INSERTED);
}

// Four layouts cover every flag pair with the Pipeline menu present; the fifth drops it, where the
// other two flags cannot show because the test stops once the menu is missing.
INSTANTIATE_TEST_SUITE_P(Layouts, HostMenuLayouts,
                         ::testing::Values(Layout{true, true, true}, Layout{true, false, true},
                                           Layout{true, true, false}, Layout{true, false, false},
                                           Layout{false, true, true}));

// Reset must drop both the built menus and the UpdateMenus counter.
TEST_F(HostMenus, ResetDropsTheMenusAndTheCount) {
  host::test::SetUpMainMenu();
  host::UpdateMenus();
  host::test::Reset();
  EXPECT_EQ(host::GetMenuResource("M_EDITOR"), nullptr);
  EXPECT_EQ(host::test::MenuUpdates(), 0);
}

}  // namespace
