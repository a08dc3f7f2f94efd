// The instance dialog and its tree: rows from the usage list, the users' clicks, the popups,
// sorting, OK and Cancel, and the index of mirror records.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstddef>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "build_fixture.h"
#include "host/listnode.h"
#include "host/testing.h"
#include "host/treeview.h"
#include "import_c4d_DlgInstance.h"
#include "import_c4d_Ids.h"
#include "import_c4d_ObjNode.h"
#include "kelvo_symbols.h"
#include "temp_resources.h"

namespace {

using host::Int32;
using kelvo_test::BuildFixture;

class InstanceDialog : public BuildFixture {
 protected:
  void SetUp() override {
    BuildFixture::SetUp();
    resources_ = std::make_unique<kelvo_test::TempResources>(std::map<Int32, std::string>{
        {IDS_COLUMN_OBJECT, "O"}, {IDS_COLUMN_INSTANCE, "I"}, {IDS_COLUMN_UPDATE, "U"},
        {IDS_COLUMN_NAME, "Name"}, {IDS_COLUMN_TYPE, "T"}, {IDS_COLUMN_COUNT, "Count"}},
        std::map<std::string, std::string>{}, std::map<std::string, std::string>{{"dlg_kelvo_instance", DialogResource()}});
    ASSERT_TRUE(resources_->Loaded());
    ASSERT_TRUE(RegisterObjNode());
  }
  void TearDown() override {
    BuildFixture::TearDown();
    resources_.reset();
  }

  // The plug-in's own resource of the dialog.
  static std::string DialogResource() {
    std::ifstream in(std::string(KELVO_SOURCE_DIR) + "/res/dialogs/dlg_kelvo_instance.json");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // Parts in file order: "Window 120x150" three times (class 6), "Door 90", "Chair" twice,
  // "Window 80x100", "Window 9x100" (a shorter digit run than the other windows).
  static testscene::SceneDesc Scene() {
    testscene::SceneDesc s = testscene::EmptyScene();
    s.classes = {{4, "Walls"}, {4, "a"}, {4, "b"}, {4, "c"}, {4, "d"}, {4, "e"}, {4, "Windows"}};
    s.stories = {{0, "Ground", 0.0, 3.0}};
    s.layers = {{"Ground"}};
    const auto part = [](const std::string& name, int32_t cls) {
      testscene::Element e;
      e.isLibraryPart = true;
      e.partName = name;
      e.classIndex = cls;
      return e;
    };
    s.elements = {part("Window 120x150", 6), part("Door 90", 0), part("Window 120x150", 6), part("Chair", 1),
                  part("Window 80x100", 6),  part("Chair", 1),   part("Window 120x150", 6), part("Window 9x100", 6)};
    return s;
  }

  void Load(const std::function<void(AcObjUsage&)>& start = {}) {
    ASSERT_EQ(Prepare(Scene()), 0);
    ASSERT_EQ(memory->BuildLibraryObjects(), 0);
    if (start) {
      for (Int32 u = 0; u < memory->usageCount; ++u) start(memory->usages[u]);
    }
  }

  // Opens the dialog with the user's actions (gadget, value), then the button.
  bool Open(const std::vector<std::pair<Int32, host::Value>>& actions, Int32 button = host::DIALOG_OK) {
    host::test::QueueDialogAnswer({actions, button});
    dialog = std::make_unique<cDlgInstance>(memory.get());
    return dialog->Open();
  }
  static std::pair<Int32, host::Value> Tree(const std::string& action) {
    return {IDC_INSTANCE_TREE, host::Value(host::String(action))};
  }
  static std::pair<Int32, host::Value> Popup(Int32 id, Int32 entry) { return {id, host::Value(entry)}; }

  std::vector<std::string> RowNames() const {
    std::vector<std::string> names;
    for (void* row : dialog->treeView->ShownRows()) names.push_back(static_cast<AcObjNode*>(row)->name.Utf8());
    return names;
  }
  // Per usage: "O" objects, "I" instances, "IU" instances with update, "-" none.
  std::map<std::string, std::string> Choices() const {
    std::map<std::string, std::string> out;
    for (Int32 u = 0; u < memory->usageCount; ++u) {
      const AcObjUsage& usage = memory->usages[u];
      out[usage.partName.Utf8()] = usage.asObjects ? (usage.asInstances ? "OI" : "O")
                                                   : (usage.asInstances ? (usage.update ? "IU" : "I") : "-");
    }
    return out;
  }

  std::unique_ptr<kelvo_test::TempResources> resources_;
  std::unique_ptr<cDlgInstance> dialog;
};

TEST_F(InstanceDialog, ShowsOneRowPerLibraryPartWithItsIconsAndCount) {
  // The first type icon registered with the host's own copy: drawn with 512 added.
  host::Bitmap cells;
  ASSERT_TRUE(cells.Init(32, 16));
  ASSERT_TRUE(host::RegisterIcon(ID_ICON_TYPE_0, &cells, 0, 0, 16, 16, host::ICONFLAG::COPY));
  Load([](AcObjUsage& u) {
    u.asInstances = u.partName.Utf8() == "Chair";
    u.update = u.partName.Utf8() == "Chair" || u.partName.Utf8() == "Door 90";
    if (u.partName.Utf8() == "Chair") u.classIndex = 7;  // only class 6 shows the first type icon
  });
  ASSERT_TRUE(Open({}));
  EXPECT_EQ(RowNames(),
            (std::vector<std::string>{"Window 120x150", "Door 90", "Chair", "Window 80x100", "Window 9x100"}));
  // The warning area beside the tree is attached and painted (its image needs the plug-in folder,
  // which this fixture does not load: the area paints its background).
  const host::test::GadgetState* warning =
      host::test::FindState(host::test::Dialogs().back().atOpen, IDC_INSTANCE_WARNING);
  ASSERT_NE(warning, nullptr);
  EXPECT_FALSE(warning->displayList.empty());
  // Six columns in order with their widths.
  std::vector<std::pair<Int32, Int32>> columns;
  for (const auto& c : dialog->treeView->Columns()) columns.push_back({c.id, c.width});
  EXPECT_EQ(columns, (std::vector<std::pair<Int32, Int32>>{
                         {COL_OBJECT, 20}, {COL_INSTANCE, 20}, {COL_UPDATE, 20}, {COL_NAME, 170}, {COL_TYPE, 20},
                         {COL_COUNT, 50}}));
  const std::vector<std::string>& list = dialog->treeView->DisplayList();
  const auto has = [&](const std::string& line) { return std::find(list.begin(), list.end(), line) != list.end(); };
  EXPECT_TRUE(has("text \" Name\" 64 0")) << "the name header: a blank and the title, 4 pixels in";
  EXPECT_TRUE(has("text \"3\" 250 17")) << "the first row's count";
  // First row (y 17, height 13): the window of class 6 shows the first type icon; nothing is on.
  EXPECT_TRUE(has("icon 5140 2 17 16 13 259"));
  EXPECT_TRUE(has("icon 5126 22 17 16 13 259"));
  EXPECT_TRUE(has("icon 1028680 42 17 16 13 259 missing"));
  EXPECT_TRUE(has("icon 1033710 232 17 16 13 769"));
  // The chair (third row, y 43): instances and update on, so neither icon is dimmed; class 7.
  EXPECT_TRUE(has("icon 5126 22 43 16 13 257"));
  EXPECT_TRUE(has("icon 1028680 42 43 16 13 257 missing"));
  EXPECT_TRUE(has("icon 1033711 232 43 16 13 257 missing"));
  // The door asks for update without instances: its update state counts as off.
  EXPECT_TRUE(has("icon 1028680 42 30 16 13 259 missing"));
  EXPECT_EQ(Choices().at("Door 90"), "-") << "OK reads the update state 2 as off";
}

// What the user does in the dialog, and what OK writes into the usage list.
TEST_F(InstanceDialog, TheUsersClicksAndPopupsDecideTheChoices) {
  struct Case {
    std::string name;
    std::vector<std::pair<Int32, host::Value>> actions;
    std::map<std::string, std::string> choices;
    Int32 groupCount;
  };
  const std::string w = "Window 120x150";
  const std::vector<Case> cases{
      {"nothing", {}, {{w, "-"}, {"Door 90", "-"}, {"Chair", "-"}, {"Window 80x100", "-"}, {"Window 9x100", "-"}}, 0},
      {"all parts as instances",
       {Popup(IDC_INSTANCE_INSTANCES, 1)},
       {{w, "I"}, {"Door 90", "I"}, {"Chair", "I"}, {"Window 80x100", "I"}, {"Window 9x100", "I"}},
       5},
      {"all as objects, one window as instances",
       {Popup(IDC_INSTANCE_OBJECTS, 1), Tree("click:cins:" + w)},
       {{w, "I"}, {"Door 90", "O"}, {"Chair", "O"}, {"Window 80x100", "O"}, {"Window 9x100", "O"}},
       5},
      {"one window as copies, then invert the objects",
       {Tree("click:cobj:" + w), Popup(IDC_INSTANCE_OBJECTS, 3)},
       {{w, "-"}, {"Door 90", "O"}, {"Chair", "O"}, {"Window 80x100", "O"}, {"Window 9x100", "O"}},
       4},
      {"instances on, then none", {Popup(IDC_INSTANCE_INSTANCES, 1), Popup(IDC_INSTANCE_INSTANCES, 2)},
       {{w, "-"}, {"Door 90", "-"}, {"Chair", "-"}, {"Window 80x100", "-"}, {"Window 9x100", "-"}}, 0},
      {"a double click makes instances with update, a second one objects",
       {Tree("double:Chair"), Tree("double:Door 90"), Tree("double:Door 90")},
       {{w, "-"}, {"Door 90", "O"}, {"Chair", "IU"}, {"Window 80x100", "-"}, {"Window 9x100", "-"}},
       2},
      {"update is clicked off, and on a row without instances changes nothing",
       {Tree("double:Chair"), Tree("click:cupd:Chair"), Tree("click:cupd:Door 90")},
       {{w, "-"}, {"Door 90", "-"}, {"Chair", "I"}, {"Window 80x100", "-"}, {"Window 9x100", "-"}},
       1},
      {"instances switched on keep an update state of 3",
       {Tree("double:Chair"), Tree("click:cins:Chair"), Tree("click:cins:Chair")},
       {{w, "-"}, {"Door 90", "-"}, {"Chair", "I"}, {"Window 80x100", "-"}, {"Window 9x100", "-"}},
       1},
      {"a click changes every selected sibling",
       {Tree("select:Door 90"), Tree("add:Chair"), Tree("add:Window 9x100"), Tree("sub:Window 9x100"),
        Tree("click:cins:" + w)},
       {{w, "I"}, {"Door 90", "I"}, {"Chair", "I"}, {"Window 80x100", "-"}, {"Window 9x100", "-"}},
       3},
      {"a row chosen as objects, then as instances", {Tree("click:cobj:Chair"), Tree("click:cins:Chair")},
       {{w, "-"}, {"Door 90", "-"}, {"Chair", "I"}, {"Window 80x100", "-"}, {"Window 9x100", "-"}}, 1},
      {"all as instances, then all as objects",
       {Popup(IDC_INSTANCE_INSTANCES, 1), Popup(IDC_INSTANCE_OBJECTS, 1)},
       {{w, "O"}, {"Door 90", "O"}, {"Chair", "O"}, {"Window 80x100", "O"}, {"Window 9x100", "O"}},
       5},
      {"all as instances, then invert the objects",
       {Popup(IDC_INSTANCE_INSTANCES, 1), Popup(IDC_INSTANCE_OBJECTS, 3)},
       {{w, "O"}, {"Door 90", "O"}, {"Chair", "O"}, {"Window 80x100", "O"}, {"Window 9x100", "O"}},
       5},
      {"one row as copies, then all as objects", {Tree("click:cobj:Chair"), Popup(IDC_INSTANCE_OBJECTS, 1)},
       {{w, "O"}, {"Door 90", "O"}, {"Chair", "O"}, {"Window 80x100", "O"}, {"Window 9x100", "O"}},
       5},
      {"objects on, then none", {Popup(IDC_INSTANCE_OBJECTS, 1), Popup(IDC_INSTANCE_OBJECTS, 2)},
       {{w, "-"}, {"Door 90", "-"}, {"Chair", "-"}, {"Window 80x100", "-"}, {"Window 9x100", "-"}}, 0},
      {"the popups leave the update state alone",
       {Tree("double:Chair"), Popup(IDC_INSTANCE_INSTANCES, 2), Popup(IDC_INSTANCE_INSTANCES, 1)},
       {{w, "I"}, {"Door 90", "I"}, {"Chair", "IU"}, {"Window 80x100", "I"}, {"Window 9x100", "I"}},
       5},
      {"objects switched off leave the instance and update states as they were",
       {Tree("double:Chair"), Popup(IDC_INSTANCE_OBJECTS, 1), Tree("click:cobj:Chair"),
        Popup(IDC_INSTANCE_INSTANCES, 1)},
       {{w, "I"}, {"Door 90", "I"}, {"Chair", "IU"}, {"Window 80x100", "I"}, {"Window 9x100", "I"}},
       5},
      {"update clicked on a row whose update state was not applicable switches it on",
       {Tree("click:cobj:Chair"), Popup(IDC_INSTANCE_INSTANCES, 1), Tree("click:cupd:Chair")},
       {{w, "I"}, {"Door 90", "I"}, {"Chair", "IU"}, {"Window 80x100", "I"}, {"Window 9x100", "I"}},
       5},
      {"a click changes the selected rows before the clicked one too",
       {Tree("select:" + w), Tree("add:Door 90"), Tree("click:cins:Chair")},
       {{w, "I"}, {"Door 90", "I"}, {"Chair", "I"}, {"Window 80x100", "-"}, {"Window 9x100", "-"}},
       3},
      {"a new selection replaces the old one",
       {Tree("select:Door 90"), Tree("select:Chair"), Tree("click:cins:" + w)},
       {{w, "I"}, {"Door 90", "-"}, {"Chair", "I"}, {"Window 80x100", "-"}, {"Window 9x100", "-"}},
       2},
      {"a row added to the selection twice stays selected",
       {Tree("add:Chair"), Tree("add:Chair"), Tree("click:cins:" + w)},
       {{w, "I"}, {"Door 90", "-"}, {"Chair", "I"}, {"Window 80x100", "-"}, {"Window 9x100", "-"}},
       2},
      {"a right click changes nothing, and a click in the type column selects the row",
       {Tree("rclick:cins:Door 90"), Tree("click:type:Chair"), Tree("click:cins:" + w)},
       {{w, "I"}, {"Door 90", "-"}, {"Chair", "I"}, {"Window 80x100", "-"}, {"Window 9x100", "-"}},
       2},
      {"instances switched off leave a selected row's objects on",
       {Tree("double:Chair"), Tree("click:cobj:Door 90"), Tree("select:Door 90"), Tree("click:cins:Chair")},
       {{w, "-"}, {"Door 90", "O"}, {"Chair", "-"}, {"Window 80x100", "-"}, {"Window 9x100", "-"}},
       1},
      {"instances switched on give a selected row the clicked row's update state",
       {Tree("double:Chair"), Popup(IDC_INSTANCE_INSTANCES, 2), Tree("select:Door 90"), Tree("click:cins:Chair")},
       {{w, "-"}, {"Door 90", "IU"}, {"Chair", "IU"}, {"Window 80x100", "-"}, {"Window 9x100", "-"}},
       2},
      {"update clicked leaves a selected row without instances alone",
       {Tree("double:Chair"), Tree("click:cupd:Chair"), Tree("select:Door 90"), Tree("click:cupd:Chair"),
        Popup(IDC_INSTANCE_INSTANCES, 1)},
       {{w, "I"}, {"Door 90", "I"}, {"Chair", "IU"}, {"Window 80x100", "I"}, {"Window 9x100", "I"}},
       5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host::test::Reset();
    SetUp();
    Load();
    ASSERT_TRUE(Open(c.actions));
    EXPECT_EQ(Choices(), c.choices);
    EXPECT_EQ(memory->groupCount, c.groupCount);
    for (void* row : dialog->treeView->ShownRows()) {
      EXPECT_FALSE(static_cast<AcObjNode*>(row)->rowNode->GetNBit(ROW_SELECTED_BIT) &&
                   c.name == "a click changes every selected sibling")
          << "no sibling stays selected";
    }
    dialog.reset();
    TearDown();
  }
}

TEST_F(InstanceDialog, CancelLeavesTheUsageListAndTheGroupCountAlone) {
  for (Int32 button : {host::DIALOG_CANCEL, IDC_INSTANCE_CANCEL}) {
    SCOPED_TRACE(button);
    host::test::Reset();
    SetUp();
    Load([](AcObjUsage& u) { u.asObjects = true; });
    memory->groupCount = 7;
    EXPECT_FALSE(Open({Popup(IDC_INSTANCE_INSTANCES, 1)}, button));
    EXPECT_TRUE(dialog->Shown()) << "the user saw it and cancelled";
    EXPECT_EQ(Choices().at("Chair"), "O");
    EXPECT_EQ(memory->groupCount, 7);
    dialog.reset();
    TearDown();
  }
}

// Header clicks choose the sort column and direction; each later event re-sorts. Values sort
// with equal values by name ascending; names ascending compare digit runs as numbers, descending
// by character codes. The rows' states and selection move with their names.
TEST_F(InstanceDialog, HeaderClicksSortTheRowsByEachColumnBothWays) {
  struct Case {
    std::string name;
    std::vector<std::pair<Int32, host::Value>> actions;
    std::vector<std::string> rows;
    std::map<std::string, std::string> chosen;  // the parts chosen; every other one is "-"
  };
  const std::string w = "Window 120x150";
  const std::vector<Case> cases{
      {"unsorted: clicks move no row", {Tree("click:cins:Chair")},
       {w, "Door 90", "Chair", "Window 80x100", "Window 9x100"}, {{"Chair", "I"}}},
      {"name ascending", {Tree("header:name")}, {"Chair", "Door 90", "Window 9x100", "Window 80x100", w}, {}},
      {"name descending", {Tree("header:name"), Tree("header:name")},
       {"Window 9x100", "Window 80x100", w, "Door 90", "Chair"}, {}},
      {"count ascending, ties by name", {Tree("header:cnt0")},
       {"Door 90", "Window 9x100", "Window 80x100", "Chair", w}, {}},
      {"count descending, ties by name", {Tree("header:cnt0"), Tree("header:cnt0")},
       {w, "Chair", "Door 90", "Window 9x100", "Window 80x100"}, {}},
      {"a new column keeps the direction", {Tree("header:cnt0"), Tree("header:cnt0"), Tree("header:type")},
       {"Window 9x100", "Window 80x100", w, "Chair", "Door 90"}, {}},
      {"instances ascending, re-sorted after a click",
       {Tree("header:cins"), Tree("click:cins:Window 80x100")},
       {"Chair", "Door 90", "Window 9x100", w, "Window 80x100"}, {{"Window 80x100", "I"}}},
      {"objects descending", {Tree("header:cobj"), Tree("header:cobj"), Tree("click:cobj:Door 90")},
       {"Door 90", "Chair", "Window 9x100", "Window 80x100", w}, {{"Door 90", "O"}}},
      {"update ascending", {Tree("double:Chair"), Tree("header:cupd")},
       {"Door 90", "Window 9x100", "Window 80x100", w, "Chair"}, {{"Chair", "IU"}}},
      {"update ascending follows the update state, not the instances",
       {Tree("double:Door 90"), Popup(IDC_INSTANCE_INSTANCES, 2), Tree("double:Chair"), Tree("click:cupd:Chair"),
        Tree("header:cupd")},
       {"Window 9x100", "Window 80x100", w, "Chair", "Door 90"}, {{"Chair", "I"}}},
      {"a double click does not re-sort", {Tree("header:cins"), Tree("double:Door 90")},
       {"Chair", "Door 90", "Window 9x100", "Window 80x100", w}, {{"Door 90", "IU"}}},
      {"a selected row stays selected when the rows move",
       {Tree("select:Chair"), Tree("header:name"), Tree("click:cins:" + w)},
       {"Chair", "Door 90", "Window 9x100", "Window 80x100", w}, {{"Chair", "I"}, {w, "I"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host::test::Reset();
    SetUp();
    Load();
    ASSERT_TRUE(Open(c.actions));
    EXPECT_EQ(RowNames(), c.rows);
    // The rows' contents moved with their names.
    for (void* row : dialog->treeView->ShownRows()) {
      const AcObjNode* record = static_cast<AcObjNode*>(row);
      const Int32 usage = RowValue(record->rowNode, ROW_USAGE);
      EXPECT_EQ(memory->usages[usage].partName, record->name);
      EXPECT_EQ(RowName(record->rowNode), record->name);
    }
    std::map<std::string, std::string> chosen;
    for (const auto& [part, choice] : Choices()) {
      if (choice != "-") chosen[part] = choice;
    }
    EXPECT_EQ(chosen, c.chosen);
    dialog.reset();
    TearDown();
  }
}

// Only the tree's own event re-sorts the rows; the popups post none.
TEST_F(InstanceDialog, OnlyTheTreesEventReSortsTheRows) {
  const std::string w = "Window 120x150";
  Load();
  ASSERT_TRUE(Open({Tree("double:Door 90"), Tree("header:cins"), Popup(IDC_INSTANCE_INSTANCES, 3)}));
  const std::vector<std::string> kept{"Chair", "Window 9x100", "Window 80x100", w, "Door 90"};
  EXPECT_EQ(RowNames(), kept);
  EXPECT_TRUE(dialog->OnCoreEvent(host::EVMSG_CHANGE_TREE + 1, host::Container()));
  EXPECT_EQ(RowNames(), kept);
  EXPECT_TRUE(dialog->OnCoreEvent(host::EVMSG_CHANGE_TREE, host::Container()));
  EXPECT_EQ(RowNames(), (std::vector<std::string>{"Door 90", "Chair", "Window 9x100", "Window 80x100", w}));
}

// Only a single click with the left button on a header chooses the sort.
TEST_F(InstanceDialog, OnlyASingleLeftClickOnAHeaderSortsTheRows) {
  Load();
  ASSERT_TRUE(Open({}));
  EXPECT_FALSE(dialog->treeView->UserClickHeader(COL_NAME, /*doubleClick=*/true));
  EXPECT_FALSE(dialog->treeView->UserClickHeader(COL_NAME, false, /*channel=*/2));
  EXPECT_EQ(TreeFunctions().SortDirectionOf(&dialog->rootRecord, nullptr, COL_NAME), 0);
  EXPECT_TRUE(dialog->treeView->UserClickHeader(COL_NAME));
  EXPECT_EQ(TreeFunctions().SortDirectionOf(&dialog->rootRecord, nullptr, COL_NAME), 1);
}

// Each header cell: its background, its title 4 pixels in, a light edge top and left and a dark
// one right and bottom; the sort column alone carries the direction's mark.
TEST_F(InstanceDialog, EachHeaderCellIsFramedAndTitledAndOnlyTheSortColumnIsMarked) {
  Load();
  ASSERT_TRUE(Open({Tree("header:cnt0"), Tree("header:cnt0")}));
  const std::vector<std::string>& list = dialog->treeView->DisplayList();
  struct Column {
    Int32 x, width;
    std::string title;
  };
  const std::vector<Column> columns{{0, 20, "O"},     {20, 20, "I"},  {40, 20, "U"},
                                    {60, 170, " Name"}, {230, 20, "T"}, {250, 50, "Count"}};
  auto at = list.begin();
  for (const Column& c : columns) {
    SCOPED_TRACE(c.title);
    const std::string x = std::to_string(c.x), right = std::to_string(c.x + c.width - 1);
    const std::vector<std::string> cell{"pen 1000",
                                        "fill " + x + " 0 " + right + " 16",
                                        "font 1",
                                        "textcolour 1003 1000",
                                        "text \"" + c.title + "\" " + std::to_string(c.x + 4) + " 0",
                                        "pen 1006",
                                        "opacity 1.000000",
                                        "line " + x + " 0 " + right + " 0",
                                        "line " + x + " 0 " + x + " 16",
                                        "pen 1007",
                                        "line " + right + " 0 " + right + " 16",
                                        "line " + x + " 16 " + right + " 16"};
    ASSERT_GE(list.end() - at, static_cast<std::ptrdiff_t>(cell.size() + 1));
    EXPECT_EQ(std::vector<std::string>(at, at + static_cast<std::ptrdiff_t>(cell.size())), cell);
    at += static_cast<std::ptrdiff_t>(cell.size());
    if (c.title == "Count") {
      EXPECT_EQ(*at, "text \"v\" 293 0") << "descending";
      ++at;
    }
  }
  EXPECT_EQ(at->rfind("pen ", 0), 0u) << "the first row follows the headers: " << *at;
}

// The update icon is lit only together with instances (a popup that switches the instances off
// leaves the update state on), and a selected row's count is drawn in the focus colour.
TEST_F(InstanceDialog, TheUpdateIconNeedsInstancesAndASelectedRowsCountStandsOut) {
  Load();
  ASSERT_TRUE(Open({Tree("double:Chair"), Popup(IDC_INSTANCE_INSTANCES, 2), Tree("select:Chair"),
                    Popup(IDC_INSTANCE_OBJECTS, 2)}));
  const std::vector<std::string>& list = dialog->treeView->DisplayList();
  const auto followedBy = [&](const std::string& first, const std::string& then) {
    const auto it = std::find(list.begin(), list.end(), first);
    return it != list.end() && it + 1 != list.end() && *(it + 1) == then;
  };
  const auto has = [&](const std::string& line) { return std::find(list.begin(), list.end(), line) != list.end(); };
  EXPECT_TRUE(has("icon 1028680 42 43 16 13 259 missing")) << "the chair's update icon is dimmed";
  EXPECT_TRUE(has("text \"*Chair\" 60 43"));
  EXPECT_TRUE(followedBy("textcolour 1157 999", "text \"2\" 250 43")) << "the chair's count";
  EXPECT_TRUE(followedBy("textcolour 1003 999", "text \"3\" 250 17")) << "the first row's count";
  EXPECT_EQ(std::count(list.begin(), list.end(), "textcolour 1157 999"), 1);
}

// Every popup paints the tree anew with the states it set: each row's objects and instances icons
// show on (flags 257) or off (259) at once, before anything else is done in the dialog.
TEST_F(InstanceDialog, EachPopupShowsTheStatesItSetOnEveryRow) {
  struct Case {
    std::string name;
    std::vector<std::pair<Int32, host::Value>> actions;
    Int32 objects;
    Int32 instances;
  };
  const std::vector<Case> cases{
      {"all as objects", {Popup(IDC_INSTANCE_OBJECTS, 1)}, 257, 259},
      {"all as instances", {Popup(IDC_INSTANCE_INSTANCES, 1)}, 259, 257},
      {"all as objects, then the instances inverted",
       {Popup(IDC_INSTANCE_OBJECTS, 1), Popup(IDC_INSTANCE_INSTANCES, 3)}, 259, 257},
      {"all as instances, then no objects", {Popup(IDC_INSTANCE_INSTANCES, 1), Popup(IDC_INSTANCE_OBJECTS, 2)}, 259,
       257},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host::test::Reset();
    SetUp();
    Load();
    ASSERT_TRUE(Open(c.actions));
    const std::vector<std::string>& list = dialog->treeView->DisplayList();
    const auto has = [&](const std::string& line) { return std::find(list.begin(), list.end(), line) != list.end(); };
    for (int row = 0; row < 5; ++row) {
      SCOPED_TRACE(row);
      const std::string y = std::to_string(17 + 13 * row);
      EXPECT_TRUE(has("icon 5140 2 " + y + " 16 13 " + std::to_string(c.objects)));
      EXPECT_TRUE(has("icon 5126 22 " + y + " 16 13 " + std::to_string(c.instances)));
    }
    dialog.reset();
    TearDown();
  }
}

// An icon is drawn 16 by 16 pixels, centred in a larger cell; a smaller cell gets it at its own
// size from its corner. The pen takes the background that the tree passes first.
TEST_F(InstanceDialog, AnIconIsCentredInALargerCellAndFillsASmallerOne) {
  Load();
  ASSERT_TRUE(Open({}));
  void* chair = dialog->treeView->FindRow("Chair");
  struct Case {
    Int32 width, height;
    std::string icon;
  };
  const std::vector<Case> cases{{20, 20, "icon 5140 12 7 16 16 259"},
                                {31, 17, "icon 5140 17 5 16 16 259"},
                                {16, 16, "icon 5140 10 5 16 16 259"},
                                {10, 13, "icon 5140 10 5 10 13 259"},
                                {12, 40, "icon 5140 10 17 12 16 259"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    host::TreeViewArea area;
    host::TreeDrawInfo info{&area, 10, 5, c.width, c.height};
    TreeFunctions().PaintCell(&dialog->rootRecord, nullptr, chair, COL_OBJECT, &info, host::Vector{0.5, 0.25, 0});
    EXPECT_EQ(area.DisplayList(), (std::vector<std::string>{"pen 0.500000 0.250000 0.000000", c.icon}));
  }
}

// What the tree asks the callbacks besides the drawing: the widths of cells and headers, the row
// before a row, a key of each row, the expanded state it set.
TEST_F(InstanceDialog, TheCallbacksAnswerTheTreesQuestionsOfWidthsAndNeighbours) {
  Load();
  ASSERT_TRUE(Open({}));
  FunctionObj& f = TreeFunctions();
  void* tree = &dialog->rootRecord;
  const std::vector<void*> rows = dialog->treeView->ShownRows();
  ASSERT_EQ(rows.size(), 5u);
  host::TreeViewArea area;
  struct Width {
    Int32 column, cell, header;
  };
  // The font is 13 pixels high; "8888" is 28 pixels wide.
  for (const Width& c : {Width{COL_OBJECT, 13, 32}, Width{COL_INSTANCE, 13, 32}, Width{COL_UPDATE, 13, 32},
                         Width{COL_NAME, 28, 32}, Width{COL_TYPE, 13, 32}, Width{COL_COUNT, 28, 32}, Width{0, 0, 32}}) {
    SCOPED_TRACE(c.column);
    EXPECT_EQ(f.CellWidth(tree, nullptr, rows[1], c.column, &area), c.cell);
    EXPECT_EQ(f.HeaderCellWidth(tree, nullptr, c.column, &area), c.header);
    EXPECT_EQ(f.CellWidth(tree, nullptr, rows[1], c.column, nullptr), 0);
    EXPECT_EQ(f.HeaderCellWidth(tree, nullptr, c.column, nullptr), 0);
  }
  EXPECT_EQ(f.PrevRow(tree, nullptr, rows[0]), nullptr);
  EXPECT_EQ(f.PrevRow(tree, nullptr, rows[3]), rows[2]);
  EXPECT_NE(f.RowKey(tree, nullptr, rows[0]), f.RowKey(tree, nullptr, rows[1]));
  dialog->treeView->UserExpand(rows[2], false);
  EXPECT_FALSE(f.RowExpanded(tree, nullptr, rows[2]));
  dialog->treeView->UserExpand(rows[2], true);
  EXPECT_TRUE(f.RowExpanded(tree, nullptr, rows[2]));
}

// Each change of the selection asks the host for a redraw; a mode the tree does not know changes
// nothing.
TEST_F(InstanceDialog, EachChangeOfTheSelectionAsksTheHostToRedraw) {
  Load();
  ASSERT_TRUE(Open({}));
  void* chair = dialog->treeView->FindRow("Chair");
  const size_t before = host::test::Events().size();
  dialog->treeView->UserSelect(chair, host::SELECTION_NEW);
  dialog->treeView->UserSelect(chair, host::SELECTION_SUB);
  dialog->treeView->UserSelect(chair, host::SELECTION_ADD);
  EXPECT_EQ(host::test::Events().size(), before + 3);
  dialog->treeView->UserSelect(chair, 3);
  EXPECT_EQ(host::test::Events().size(), before + 3);
  EXPECT_TRUE(TreeFunctions().RowSelected(&dialog->rootRecord, nullptr, chair));
}

// The rows start from the usage list; an update asked for without instances counts as off, also
// once a popup has switched the instances on.
TEST_F(InstanceDialog, TheRowsStartFromTheUsageList) {
  struct Case {
    std::string name;
    std::vector<std::pair<Int32, host::Value>> actions;
    std::map<std::string, std::string> choices;
    Int32 groupCount;
    Int32 button;
  };
  const std::string w = "Window 120x150";
  const std::vector<Case> cases{
      {"as the list has them", {},
       {{w, "-"}, {"Door 90", "-"}, {"Chair", "IU"}, {"Window 80x100", "O"}, {"Window 9x100", "-"}}, 2,
       host::DIALOG_OK},
      {"every part as instances, confirmed with the dialog's own OK", {Popup(IDC_INSTANCE_INSTANCES, 1)},
       {{w, "I"}, {"Door 90", "I"}, {"Chair", "IU"}, {"Window 80x100", "I"}, {"Window 9x100", "I"}}, 5,
       IDC_INSTANCE_OK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host::test::Reset();
    SetUp();
    Load([](AcObjUsage& u) {
      const std::string part = u.partName.Utf8();
      u.asObjects = part == "Window 80x100";
      u.asInstances = part == "Chair";
      u.update = part == "Chair" || part == "Door 90";
    });
    ASSERT_TRUE(Open(c.actions, c.button));
    EXPECT_EQ(Choices(), c.choices);
    EXPECT_EQ(memory->groupCount, c.groupCount);
    dialog.reset();
    TearDown();
  }
}

// Without its dialog resource the dialog is never shown: the modal call returns false and the
// driver learns that the user chose nothing.
TEST_F(InstanceDialog, WithoutItsResourceTheDialogIsNeverShown) {
  TearDown();
  host::test::Reset();
  BuildFixture::SetUp();
  resources_ = std::make_unique<kelvo_test::TempResources>(std::map<Int32, std::string>{{IDS_COLUMN_OBJECT, "O"}});
  ASSERT_TRUE(resources_->Loaded());
  ASSERT_TRUE(RegisterObjNode());
  Load();
  EXPECT_FALSE(Open({Popup(IDC_INSTANCE_INSTANCES, 1)}));
  EXPECT_FALSE(host::test::Dialogs().back().opened);
  EXPECT_FALSE(dialog->Shown());
  EXPECT_EQ(memory->groupCount, 0);
}

// Many rows with digit runs, leading zeros, other characters and repeated counts: every sort
// leaves the rows exactly as passes of neighbour swaps by the same rule do (the oracle below).
TEST_F(InstanceDialog, SortingManyRowsGivesTheOrderOfNeighbourSwaps) {
  const char* stems[] = {"Part ", "Part 0", "part-", "Part 1x", "P", "Window 0", "Window ", "Part"};
  testscene::SceneDesc scene = Scene();
  scene.elements.clear();
  constexpr int kKinds = 90;
  for (int placement = 0; placement < 3; ++placement) {
    for (int k = 0; k < kKinds; ++k) {
      const int kind = (k * 37) % kKinds;  // the kinds first met out of order
      if (placement > kind % 3) continue;  // one to three placements each: many equal counts
      testscene::Element e;
      e.isLibraryPart = true;
      e.partName = std::string(stems[kind % std::size(stems)]) + std::to_string((kind * 53) % 29);
      if (kind % 5 == 0) e.partName += "x" + std::to_string(kind % 4);
      scene.elements.push_back(e);
    }
  }
  ASSERT_EQ(Prepare(scene), 0);
  ASSERT_EQ(memory->BuildLibraryObjects(), 0);
  struct Row {
    std::string name;
    Int32 count;
  };
  std::vector<Row> unsorted;
  for (Int32 u = 0; u < memory->usageCount; ++u) {
    unsorted.push_back({memory->usages[u].partName.Utf8(), memory->usages[u].count});
  }
  const auto natural = [](const std::string& a, const std::string& b) {
    return host::String(a).Compare(host::String(b), host::STRINGCOMPARE_NATURAL);
  };
  using Rule = std::function<bool(const Row&, const Row&)>;  // true: b goes before a
  const Rule nameUp = [&](const Row& a, const Row& b) { return natural(b.name, a.name) < 0; };
  const Rule nameDown = [](const Row& a, const Row& b) { return a.name < b.name; };
  const auto byCount = [&](bool up) {
    return Rule([&natural, up](const Row& a, const Row& b) {
      if (a.count == b.count) return natural(b.name, a.name) < 0;
      return up ? b.count < a.count : a.count < b.count;
    });
  };
  struct Case {
    std::string name;
    std::vector<std::pair<Int32, host::Value>> actions;
    Rule rule;
  };
  const std::vector<Case> cases{{"name ascending", {Tree("header:name")}, nameUp},
                                {"name descending", {Tree("header:name"), Tree("header:name")}, nameDown},
                                {"count ascending", {Tree("header:cnt0")}, byCount(true)},
                                {"count descending", {Tree("header:cnt0"), Tree("header:cnt0")}, byCount(false)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Row> expected = unsorted;
    for (bool swapped = true; swapped;) {
      swapped = false;
      for (size_t i = 0; i + 1 < expected.size(); ++i) {
        if (c.rule(expected[i], expected[i + 1])) {
          std::swap(expected[i], expected[i + 1]);
          swapped = true;
        }
      }
    }
    std::vector<std::string> names;
    for (const Row& row : expected) names.push_back(row.name);
    ASSERT_TRUE(Open(c.actions));
    EXPECT_EQ(RowNames(), names);
    for (void* row : dialog->treeView->ShownRows()) {
      const AcObjNode* record = static_cast<AcObjNode*>(row);
      EXPECT_EQ(memory->usages[RowValue(record->rowNode, ROW_USAGE)].partName, record->name);
    }
    dialog.reset();
  }
}

TEST_F(InstanceDialog, TheContextMenuLosesTheHostsDefaultEntriesAndRowsCannotBeDragged) {
  Load();
  ASSERT_TRUE(Open({}));
  void* row = dialog->treeView->FindRow("Chair");
  const host::Container menu = dialog->treeView->UserContextMenu(row, COL_NAME);
  EXPECT_EQ(menu.GetCount(), 0);
  EXPECT_EQ(TreeFunctions().DragKind(&dialog->rootRecord, nullptr, row), -1);
}

// Every allocation of opening the dialog failing in turn: it either opens or does not, and the
// sanitizer build sees nothing leak (mirror records linked before a failure are freed).
TEST_F(InstanceDialog, AnAllocationFailureWhileFillingTheRowsKeepsTheDialogShut) {
  bool sawShut = false;
  for (Int32 skip = 0;; ++skip) {
    SCOPED_TRACE(skip);
    host::test::Reset();
    SetUp();
    Load();
    host::test::FailAllocations(skip, 1);
    const bool opened = Open({Popup(IDC_INSTANCE_INSTANCES, 1)});
    const bool failed = host::test::OutOfMemoryReports() > 0;
    host::test::FailAllocations(0, 0);
    if (!opened) {
      sawShut = true;
      EXPECT_EQ(memory->groupCount, 0);
    }
    EXPECT_EQ(dialog->Shown(), opened) << "a dialog that could not be filled was never shown";
    dialog.reset();
    TearDown();
    if (!failed) {
      EXPECT_TRUE(opened);
      break;
    }
  }
  EXPECT_TRUE(sawShut);
}

// A row whose usage index lies outside the list (below it, at its end or beyond) is not written back.
TEST_F(InstanceDialog, ARowWithAUsageIndexOutsideTheListIsIgnoredOnOk) {
  Load();
  host::test::QueueDialogAnswer({{Popup(IDC_INSTANCE_INSTANCES, 1)}, 99});
  dialog = std::make_unique<cDlgInstance>(memory.get());
  ASSERT_FALSE(dialog->Open()) << "the user closes it";
  SetRowValue(dialog->rootNode->GetDown(), ROW_USAGE, 40);
  SetRowValue(dialog->rootNode->GetDownLast(), ROW_USAGE, -1);
  SetRowValue(dialog->rootNode->GetDown()->GetNext(), ROW_USAGE, memory->usageCount);
  dialog->OnGadget(host::DIALOG_OK, host::Container());
  EXPECT_EQ(memory->groupCount, 2);
}

// The index of mirror records: growth by the rule, lookup by row node, and an append that
// cannot grow leaves the index as it was.
TEST(AcObjIndexRules, ReserveGrowsByHalfAgainInStepsOfSixteen) {
  struct Case {
    host::Int64 capacity, count, extra;
    bool exact;
    host::Int64 grown;
  };
  const std::vector<Case> cases{{0, 0, 1, false, 16},  {0, 0, 17, false, 32}, {16, 16, 1, false, 32},
                                {32, 32, 1, false, 64}, {0, 0, 5, true, 5},    {16, 10, 4, false, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.capacity << " " << c.count << " " << c.extra << " " << c.exact);
    AcObjIndex index;
    if (c.capacity > 0) {
      ASSERT_EQ(index.Reserve(c.capacity, true), 0);
    }
    index.count = c.count;  // plain entries: never read
    EXPECT_EQ(index.Reserve(c.extra, c.exact), c.count);
    EXPECT_EQ(index.capacity, c.grown);
    index.count = 0;
  }
  host::test::Reset();
  AcObjIndex index;
  host::test::FailAllocations(0, 1);
  AcObjNode record;
  EXPECT_FALSE(index.Append(&record));
  host::test::FailAllocations(0, 0);
  EXPECT_EQ(index.count, 0);
  EXPECT_EQ(index.capacity, 0);
}

// Records appended in any order are found by their row node; of two with one row node, the first
// that came; a row node below, between or above the keys is not found.
TEST(AcObjIndexRules, FindsTheRecordOfARowNodeWhateverOrderTheRecordsCameIn) {
  host::test::Reset();
  char nodes[8] = {};
  const auto node = [&](int i) { return reinterpret_cast<host::ListNode*>(&nodes[i]); };
  AcObjNode records[5];
  const int keys[5] = {6, 2, 4, 2, 1};
  AcObjIndex index;
  for (int i = 0; i < 5; ++i) {
    records[i].rowNode = node(keys[i]);
    ASSERT_TRUE(index.Append(&records[i]));
  }
  for (int i : {0, 1, 2, 4}) {
    SCOPED_TRACE(keys[i]);
    const host::Int64 found = index.Find(node(keys[i]));
    ASSERT_NE(found, AcObjIndex::kNone);
    EXPECT_EQ(index.At(found), &records[i]);
  }
  for (int missing : {0, 3, 5, 7}) EXPECT_EQ(index.Find(node(missing)), AcObjIndex::kNone) << missing;
}

}  // namespace
