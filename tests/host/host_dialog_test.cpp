// The stand-in host's dialog framework: dialog resources, gadget values and enabling, user areas,
// list views, the rename dialog, and the scripted user driving gadgets by id.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/dialog.h"
#include "host/host.h"
#include "host/testing.h"
#include "temp_resources.h"

namespace {

using host::GADGET;
using host::Int32;
using host::Value;

// Column id under which list view rows keep the text that FindRowByText and the scripted user
// match.
constexpr Int32 kNameColumn = 0x6E616D65;  // kNameColumn
// π/2, the radian value a 90 degree entry must become.
constexpr double kHalfPi = 1.5707963267948966;

// One dialog with a gadget of every kind the dialogs use.
constexpr const char* kEveryKind = R"({"id": 500, "symbol": "DLG_PROBE", "title": "Probe", "gadgets": [
  {"id": 10, "symbol": "IDC_GROUP", "kind": "group", "text": "Options"},
  {"id": 11, "kind": "bool", "text": "Flag", "parent": 10},
  {"id": 12, "kind": "int32", "min": 0, "max": 9, "step": 1, "parent": 10},
  {"id": 13, "kind": "real", "min": 0.001, "max": 1000, "step": 0.1},
  {"id": 14, "kind": "angle", "min": 0, "max": 180, "step": 1},
  {"id": 15, "kind": "length"},
  {"id": 16, "kind": "string"},
  {"id": 17, "kind": "filename"},
  {"id": 18, "kind": "popup", "children": [{"id": 0, "text": "zero"}, {"id": -1, "text": ""}, {"id": 1, "text": "one"}]},
  {"id": 19, "kind": "dropdown"},
  {"id": 20, "kind": "radiogroup"},
  {"id": 21, "kind": "radio", "text": "first", "parent": 20},
  {"id": 22, "kind": "radio", "text": "second", "parent": 20, "enabled": false},
  {"id": 23, "kind": "radio", "text": "third", "parent": 20},
  {"id": 24, "kind": "listview"},
  {"id": 25, "kind": "userarea"},
  {"id": 26, "kind": "statictext", "text": "label"},
  {"id": 27, "kind": "hyperlink"},
  {"id": 28, "kind": "separator"},
  {"id": 29, "kind": "button", "text": "Go"},
  {"id": 30, "kind": "treeview"}]})";

// Notes every use that reaches the dialog; OK and Cancel close it.
class Probe : public host::GeModalDialog {
 public:
  std::vector<std::pair<Int32, Value>> uses;  // gadget id, the message's action value
  // Only uses whose message carries a list view item id add a row, so rows can be shorter than
  // uses.
  std::vector<Int32> rows;                    // list views: the row of each use
  // Attached to gadget 24 in BuildLayout, so FillGadgets can fill it.
  host::SimpleListView list;
  // Run from FillGadgets, so a test can set values before the scripted user acts; unset, nothing
  // is filled.
  std::function<void(Probe&)> fill;

  // A missing resource 500 makes BuildLayout fail and so the whole Open.
  bool BuildLayout() override {
    if (!LoadDialogResource(500)) return false;
    list.AttachListView(this, 24);
    return true;
  }
  bool FillGadgets() override {
    if (fill) fill(*this);
    return true;
  }
  // Each use is noted with its action value, or an empty Value when the message has none; OK and
  // Cancel close with true and false, which Open returns.
  bool OnGadget(Int32 id, const host::Container& message) override {
    const Value* v = message.GetData(host::DIALOG_ACTION_VALUE);
    uses.emplace_back(id, v != nullptr ? *v : Value());
    if (const Value* row = message.GetData(host::LV_SIMPLE_ITEM_ID)) rows.push_back(row->GetInt32());
    if (id == host::DIALOG_OK) Close(true);
    if (id == host::DIALOG_CANCEL) Close(false);
    return true;
  }
};

class HostDialogFramework : public ::testing::Test {
 protected:
  // Writes a resource folder with string 1 and the dialog file "dlg_probe"; the test stops here if
  // the folder does not load.
  void SetUp() override {
    host::test::Reset();
    res_ = std::make_unique<kelvo_test::TempResources>(std::map<Int32, std::string>{{1, "one"}},
                                                       std::map<std::string, std::string>{},
                                                       std::map<std::string, std::string>{{"dlg_probe", kEveryKind}});
    ASSERT_TRUE(res_->Loaded());
  }
  // Drops the resource folder, then resets the host so nothing from this test remains.
  void TearDown() override {
    res_.reset();
    host::test::Reset();
  }
  std::unique_ptr<kelvo_test::TempResources> res_;
};

TEST_F(HostDialogFramework, AResourceBuildsEveryGadgetWithItsKindRangeChildrenAndEnabling) {
  Probe dialog;
  ASSERT_TRUE(dialog.LoadDialogResource(500));
  EXPECT_EQ(dialog.GetTitle().Utf8(), "Probe");
  // Ids 10 to 30 make 21 gadgets; the popup's entries are its children, not gadgets of the dialog.
  ASSERT_EQ(dialog.GetGadgets().size(), 21u);
  const host::Gadget* range = dialog.FindGadget(13);
  ASSERT_NE(range, nullptr);
  EXPECT_EQ(range->kind, GADGET::REAL);
  EXPECT_TRUE(range->hasRange);
  EXPECT_DOUBLE_EQ(range->min, 0.001);
  EXPECT_DOUBLE_EQ(range->max, 1000.0);
  // The angle kind gets the degree format and the length kind the meter format from the kind
  // alone.
  EXPECT_EQ(dialog.FindGadget(14)->format, host::FORMAT_DEGREE);
  EXPECT_EQ(dialog.FindGadget(15)->format, host::FORMAT_METER);
  EXPECT_EQ(dialog.FindGadget(18)->children.size(), 3u);
  EXPECT_EQ(dialog.FindGadget(11)->parent, 10);
  EXPECT_FALSE(dialog.IsEnabled(22));
  EXPECT_TRUE(dialog.IsEnabled(21));
  // The hyperlink and tree view kinds each come with a custom gadget of their own type.
  EXPECT_NE(dialog.FindCustomGui(27, host::CUSTOMGUI_HYPERLINK), nullptr) << "the hyperlink's custom gadget";
  EXPECT_NE(dialog.FindCustomGui(30, host::CUSTOMGUI_TREEVIEW), nullptr) << "the tree view's custom gadget";
  EXPECT_FALSE(dialog.LoadDialogResource(501));
  EXPECT_EQ(dialog.GetGadgets().size(), 21u) << "a missing resource leaves the gadgets";
}

// Each malformed file makes the whole temporary folder fail to load, not just its one dialog.
TEST_F(HostDialogFramework, AMalformedDialogResourceFailsTheWholeResourceFolder) {
  const struct {
    const char* why;
    const char* json;
  } cases[] = {
      {"not JSON", "{"},
      {"no id", R"({"gadgets": []})"},
      {"unknown kind", R"({"id": 1, "gadgets": [{"id": 5, "kind": "slider"}]})"},
      {"parent not made before", R"({"id": 1, "gadgets": [{"id": 5, "kind": "bool", "parent": 6}, {"id": 6, "kind": "group"}]})"},
      {"parent is no group", R"({"id": 1, "gadgets": [{"id": 6, "kind": "bool"}, {"id": 5, "kind": "bool", "parent": 6}]})"},
      {"radio outside a radio group", R"({"id": 1, "gadgets": [{"id": 6, "kind": "group"}, {"id": 5, "kind": "radio", "parent": 6}]})"},
      {"one id twice", R"({"id": 1, "gadgets": [{"id": 5, "kind": "bool"}, {"id": 5, "kind": "int32"}]})"},
      {"children on a number", R"({"id": 1, "gadgets": [{"id": 5, "kind": "int32", "children": []}]})"},
      {"a range that is no number", R"({"id": 1, "gadgets": [{"id": 5, "kind": "real", "min": "low"}]})"},
      {"an id past 32 bits", R"({"id": 4294967296})"},
      {"enabled that is no bool", R"({"id": 1, "gadgets": [{"id": 5, "kind": "bool", "enabled": 1}]})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    kelvo_test::TempResources bad({{1, "one"}}, {}, {{"dlg_bad", c.json}});
    EXPECT_FALSE(bad.Loaded());
  }
  // The same dialog id in two files fails the folder too.
  kelvo_test::TempResources twice({{1, "one"}}, {}, {{"a", R"({"id": 7})"}, {"b", R"({"id": 7})"}});
  EXPECT_FALSE(twice.Loaded()) << "two dialogs with one id";
  // A failed load keeps what was loaded earlier: the fixture's dialog 500 is still found.
  EXPECT_NE(host::FindDialogResource(500), nullptr) << "the earlier resources stay";
}

TEST_F(HostDialogFramework, ValuesAreKeptAsGivenWithTheirRangeAndOnlyByTheirKind) {
  Probe dialog;
  ASSERT_TRUE(dialog.LoadDialogResource(500));
  // The set succeeds with a value above its range; the range arguments are recorded but not
  // enforced.
  EXPECT_TRUE(dialog.SetInt32(12, 42, 0, 9, 1)) << "above its range";
  Int32 i = 0;
  EXPECT_TRUE(dialog.GetInt32(12, i));
  EXPECT_EQ(i, 42) << "not clamped";
  EXPECT_TRUE(dialog.SetFloat(13, -5.0, 0.0001, 1000.0, 0.1));
  double f = 0.0;
  EXPECT_TRUE(dialog.GetFloat(13, f));
  EXPECT_EQ(f, -5.0);
  EXPECT_DOUBLE_EQ(dialog.FindGadget(13)->min, 0.0001) << "the range is recorded";
  // With FORMAT_DEGREE the value is still given in radians: 0.5 goes in and 0.5 comes out.
  EXPECT_TRUE(dialog.SetFloat(14, 0.5, 0.0, 3.0, 0.1, host::FORMAT_DEGREE));
  EXPECT_TRUE(dialog.GetFloat(14, f));
  EXPECT_EQ(f, 0.5) << "angles are set and read in radians";

  host::GeUserArea area;
  // Each kind takes only its own values; a refused call leaves the out value alone.
  const struct {
    const char* what;
    bool ok;
  } calls[] = {
      {"bool on an int32", dialog.SetBool(12, true)},
      {"int32 on a bool", dialog.SetInt32(11, 1)},
      {"float on a string", dialog.SetFloat(16, 1.0)},
      {"string on a real", dialog.SetString(13, "x")},
      {"file name on a string", dialog.SetFilename(16, host::FileName("a"))},
      {"a missing gadget", dialog.SetBool(999, true)},
      {"children on a bool", dialog.AddChild(11, 1, "x")},
      {"a user area on a list view", dialog.AttachUserArea(area, 24, 0)},
  };
  for (const auto& c : calls) EXPECT_FALSE(c.ok) << c.what;
  // b starts true so the check below shows a refused GetBool leaves it untouched.
  bool b = true;
  EXPECT_FALSE(dialog.GetBool(999, b));
  EXPECT_TRUE(b);

  // A static text takes SetString like a string field.
  EXPECT_TRUE(dialog.SetString(26, "shown"));
  host::String s;
  EXPECT_TRUE(dialog.GetString(26, s));
  EXPECT_EQ(s.Utf8(), "shown");
  EXPECT_TRUE(dialog.SetFilename(17, host::FileName("/tmp/tex")));
  host::FileName fn;
  EXPECT_TRUE(dialog.GetFilename(17, fn));
  EXPECT_EQ(fn.Native(), "/tmp/tex");
  // FreeChildren empties the popup's three entries; AddChild on the dropdown adds its first.
  EXPECT_TRUE(dialog.FreeChildren(18));
  EXPECT_TRUE(dialog.AddChild(19, 4, "four"));
  EXPECT_TRUE(dialog.FindGadget(18)->children.empty());
  EXPECT_EQ(dialog.FindGadget(19)->children.size(), 1u);
}

// Turning on radio 23 turns 21 off; the group's integer value is the id of the radio that is on,
// and setting the group to a radio id switches to that radio.
TEST_F(HostDialogFramework, ARadioSetOnTurnsItsSiblingsOffAndIsItsGroupsValue) {
  Probe dialog;
  ASSERT_TRUE(dialog.LoadDialogResource(500));
  EXPECT_TRUE(dialog.SetBool(21, true));
  EXPECT_TRUE(dialog.SetBool(23, true));
  bool first = true;
  bool third = false;
  dialog.GetBool(21, first);
  dialog.GetBool(23, third);
  EXPECT_FALSE(first);
  EXPECT_TRUE(third);
  Int32 group = 0;
  EXPECT_TRUE(dialog.GetInt32(20, group));
  EXPECT_EQ(group, 23);
  EXPECT_TRUE(dialog.SetInt32(20, 21));
  dialog.GetBool(23, third);
  EXPECT_FALSE(third);
  EXPECT_FALSE(dialog.SetInt32(20, 11)) << "a gadget that is no radio of the group";
}

// A gadget counts as disabled when its group is; an unknown id reports disabled and Enable refuses
// it.
TEST_F(HostDialogFramework, AGadgetInsideADisabledGroupIsDisabled) {
  Probe dialog;
  ASSERT_TRUE(dialog.LoadDialogResource(500));
  EXPECT_TRUE(dialog.IsEnabled(11));
  EXPECT_TRUE(dialog.Enable(10, false));
  EXPECT_FALSE(dialog.IsEnabled(11));
  EXPECT_FALSE(dialog.IsEnabled(999));
  EXPECT_FALSE(dialog.Enable(999, true));
}

TEST_F(HostDialogFramework, TheUserSetsEachKindAsItIsShownAndOnlyHisUsesReachTheDialog) {
  Probe dialog;
  dialog.fill = [](Probe& d) {
    // Existing comment covers the sets; the two rows get ids 0 and 1, with "Wall 2" as row 1.
    d.SetBool(11, false);  // the dialog's own sets are no use of a gadget
    d.SetInt32(12, 3);
    host::Container row;
    row.SetString(kNameColumn, "Wall 1");
    d.list.SetItem(0, row);
    row.SetString(kNameColumn, "Wall 2");
    d.list.SetItem(1, row);
  };
  // Each pair is one use by the scripted user, applied in order with the value as typed, then the
  // closing button; only uses that go through reach OnGadget.
  host::test::QueueDialogAnswer({{{11, Value(true)},
                                  {12, Value(7)},
                                  {13, Value(2)},
                                  {14, Value(90.0)},
                                  {15, Value(1.5)},
                                  {16, Value("typed")},
                                  {17, Value("/tmp/tex")},
                                  {18, Value("one")},
                                  {18, Value(0)},
                                  {20, Value("third")},
                                  {21, Value(true)},
                                  {24, Value("Wall 2")},
                                  {24, Value(0)},
                                  {29, Value()}},
                                 host::DIALOG_OK});
  EXPECT_TRUE(dialog.Open());
  std::vector<Int32> ids;
  for (const auto& [id, value] : dialog.uses) ids.push_back(id);
  // 14 scripted uses plus OK give 15; 20 appears twice because choosing radio 21 is reported by
  // its group.
  EXPECT_EQ(ids, (std::vector<Int32>{11, 12, 13, 14, 15, 16, 17, 18, 18, 20, 20, 24, 24, 29, host::DIALOG_OK}));
  // Each use's message carries the value the gadget took.
  EXPECT_TRUE(dialog.uses[0].second.GetBool(false)) << "check box";
  EXPECT_EQ(dialog.uses[1].second.GetInt32(-1), 7) << "integer field";
  EXPECT_EQ(dialog.uses[2].second.GetFloat(), 2.0) << "real field";
  // 90 typed in degrees arrives as π/2.
  EXPECT_NEAR(dialog.uses[3].second.GetFloat(), kHalfPi, 1e-12) << "angle field";
  EXPECT_EQ(dialog.uses[4].second.GetFloat(), 1.5) << "length field";
  EXPECT_EQ(dialog.uses[5].second.GetString().Utf8(), "typed") << "string field";
  EXPECT_EQ(dialog.uses[6].second.GetFileName().Native(), "/tmp/tex") << "file name field";
  // The text "one" picks the entry with id 1; the next use picks id 0 directly.
  EXPECT_EQ(dialog.uses[7].second.GetInt32(-1), 1) << "a popup entry picked by its text";
  EXPECT_EQ(dialog.uses[8].second.GetInt32(-1), 0) << "a popup entry picked by its id";
  // The text "third" picks radio 23, reported as the group's value.
  EXPECT_EQ(dialog.uses[9].second.GetInt32(), 23) << "a radio group reports the radio chosen";
  EXPECT_EQ(dialog.uses[10].second.GetInt32(), 21) << "choosing a radio is reported by its group";
  // A list view use carries LV_SIMPLE_SELECTIONCHANGED; "Wall 2" is row 1 and the later Value(0)
  // picks row 0.
  EXPECT_EQ(dialog.uses[11].second.GetInt32(), host::LV_SIMPLE_SELECTIONCHANGED);
  EXPECT_EQ(dialog.rows, (std::vector<Int32>{1, 0}));

  double f = 0.0;
  dialog.GetFloat(13, f);
  EXPECT_EQ(f, 2.0) << "a whole number in a real field";
  dialog.GetFloat(14, f);
  EXPECT_NEAR(f, kHalfPi, 1e-12) << "an angle is typed in degrees and kept in radians";
  Int32 popup = -1;
  dialog.GetInt32(18, popup);
  // The later of the two popup uses, id 0, is what stays.
  EXPECT_EQ(popup, 0);
  host::FileName fn;
  dialog.GetFilename(17, fn);
  EXPECT_EQ(fn.Native(), "/tmp/tex");
  EXPECT_EQ(dialog.list.GetSelectedId(), 0);
  ASSERT_EQ(host::test::Dialogs().size(), 1u);
  // Every scripted use was accepted, so nothing is recorded as refused.
  EXPECT_TRUE(host::test::Dialogs()[0].refused.empty());
}

TEST_F(HostDialogFramework, UsesTheGadgetCannotTakeAreRefusedAndRecorded) {
  Probe dialog;
  dialog.fill = [](Probe& d) {
    d.Enable(16, false);
    d.AddChild(19, 1, "entry");
    d.AddChild(19, -1, "----");  // a separator, though it has a text
  };
  // Each of these 13 uses is refused and recorded with a reason; the second, the disabled string
  // field, must name "disabled".
  host::test::QueueDialogAnswer({{{999, Value(1)},      // no such gadget
                                  {16, Value("x")},     // disabled
                                  {22, Value(true)},    // a disabled radio
                                  {20, Value(22)},      // the same, through its group
                                  {21, Value(false)},   // a radio cannot be switched off
                                  {11, Value("yes")},   // a text in a check box
                                  {13, Value("big")},   // a text in a number field
                                  {18, Value(-1)},      // the separator
                                  {18, Value("two")},   // no such entry
                                  {19, Value("----")},  // a separator with a text
                                  {24, Value("nowhere")},  // no such row
                                  {26, Value("x")},     // a static text
                                  {12, Value(2.5)}},    // a fraction in an integer field
                                 host::DIALOG_CANCEL});
  EXPECT_FALSE(dialog.Open());
  // Refused uses never reach OnGadget, so only the closing Cancel is noted.
  EXPECT_EQ(dialog.uses.size(), 1u) << "only Cancel reached the dialog";
  ASSERT_EQ(host::test::Dialogs().size(), 1u);
  EXPECT_EQ(host::test::Dialogs()[0].refused.size(), 13u);
  EXPECT_NE(host::test::Dialogs()[0].refused[1].find("disabled"), std::string::npos);
}

// The record keeps each gadget's value and enabling both when the dialog opened and when it
// closed.
TEST_F(HostDialogFramework, TheRecordHoldsTheGadgetsAtOpeningAndAtClosing) {
  Probe dialog;
  dialog.fill = [](Probe& d) { d.Enable(12, false); };
  host::test::QueueDialogAnswer({{{11, Value(true)}}, host::DIALOG_OK});
  EXPECT_TRUE(dialog.Open());
  const host::test::DialogRecord& record = host::test::Dialogs().at(0);
  const host::test::GadgetState* atOpen = host::test::FindState(record.atOpen, 11);
  const host::test::GadgetState* atClose = host::test::FindState(record.atClose, 11);
  ASSERT_NE(atOpen, nullptr);
  ASSERT_NE(atClose, nullptr);
  // The check box had no value yet at opening, so its value is NIL.
  EXPECT_EQ(atOpen->value.GetType(), host::DA::NIL);
  EXPECT_TRUE(atClose->value.GetBool());
  // Disabling in FillGadgets already shows in the opening state.
  EXPECT_FALSE(host::test::FindState(record.atOpen, 12)->enabled);
  EXPECT_EQ(host::test::FindState(record.atOpen, 999), nullptr);
}

// The record applies the same group rule as IsEnabled, in both snapshots.
TEST_F(HostDialogFramework, TheRecordShowsAGadgetInsideADisabledGroupAsDisabled) {
  Probe dialog;
  dialog.fill = [](Probe& d) { d.Enable(10, false); };
  host::test::QueueDialogAnswer({{}, host::DIALOG_OK});
  EXPECT_TRUE(dialog.Open());
  const host::test::DialogRecord& record = host::test::Dialogs().at(0);
  for (const auto* states : {&record.atOpen, &record.atClose}) {
    EXPECT_FALSE(host::test::FindState(*states, 10)->enabled) << "the group";
    EXPECT_FALSE(host::test::FindState(*states, 11)->enabled) << "the check box inside it";
    EXPECT_TRUE(host::test::FindState(*states, 13)->enabled) << "a gadget outside it";
  }
}

// Adding a string gadget under id 12 inside group 10 replaces the integer field, so the count
// stays 21.
TEST_F(HostDialogFramework, AGadgetAddedInCodeReplacesTheOneWithItsId) {
  Probe dialog;
  ASSERT_TRUE(dialog.LoadDialogResource(500));
  ASSERT_TRUE(dialog.AddGadget(GADGET::STRING, 12, "", 10));
  EXPECT_EQ(dialog.GetGadgets().size(), 21u);
  EXPECT_EQ(dialog.FindGadget(12)->kind, GADGET::STRING);
  EXPECT_TRUE(dialog.SetString(12, "now text"));
  Int32 i = 0;
  EXPECT_FALSE(dialog.GetInt32(12, i)) << "the integer field is gone";
  // A check box cannot be a parent, so the add is refused and no gadget 40 exists.
  EXPECT_FALSE(dialog.AddGadget(GADGET::BOOL, 40, "", 11)) << "a check box encloses nothing";
  EXPECT_EQ(dialog.FindGadget(40), nullptr);
}

// An area that asks for 40 x 20 and paints a rectangle over the area it got.
class Area : public host::GeUserArea {
 public:
  Int32 sizedW = -1;
  bool GetMinSize(Int32& w, Int32& h) override {
    w = 40;
    h = 20;
    return true;
  }
  // Keeps the width the dialog gave, to check it equals the minimum of 40.
  void Sized(Int32 w, Int32) override { sizedW = w; }
  void DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const host::Container&) override {
    OffScreenOn();
    DrawSetPen(host::COLOR_BG);
    DrawRectangle(x1, y1, x2, y2);
    // A null bitmap is still recorded, with a bitmap width of -1.
    DrawBitmap(nullptr, 1, 2, 3, 4, 0, 0, 3, 4, host::BMP_ALLOWALPHA);
  }
};

// The area is attached during FillGadgets, sized to its 40 by 20 minimum, and its first paint is
// kept in the opening record as four draw entries.
TEST_F(HostDialogFramework, AUserAreaIsSizedToItsMinimumAndItsPaintingIsRecorded) {
  Area area;
  Probe dialog;
  dialog.fill = [&area](Probe& d) { EXPECT_TRUE(d.AttachUserArea(area, 25, host::USERAREA_COREMESSAGE)); };
  EXPECT_TRUE(dialog.Open());
  EXPECT_EQ(area.sizedW, 40);
  EXPECT_EQ(area.GetHeight(), 20);
  const auto& drawn = host::test::FindState(host::test::Dialogs().at(0).atOpen, 25)->displayList;
  ASSERT_EQ(drawn.size(), 4u);
  EXPECT_EQ(drawn[0].kind, host::DrawRecord::Kind::OFFSCREEN);
  EXPECT_EQ(drawn[1].colour, host::COLOR_BG);
  EXPECT_EQ(drawn[2].x2, 40);
  EXPECT_EQ(drawn[2].y2, 20);
  EXPECT_EQ(drawn[3].mode, host::BMP_ALLOWALPHA);
  EXPECT_EQ(drawn[3].bitmapWidth, -1) << "no bitmap given";
  // Repainting replaces the display list, so it still has four entries rather than eight.
  area.HostRedraw();
  EXPECT_EQ(area.GetDisplayList().size(), 4u) << "a new paint replaces the old one";
}

TEST_F(HostDialogFramework, AListViewSelectsOneRowAtMostAndForgetsARemovedOne) {
  Probe dialog;
  ASSERT_TRUE(dialog.LoadDialogResource(500));
  host::SimpleListView list;
  // Attaching to a gadget that is no list view fails.
  EXPECT_FALSE(list.AttachListView(&dialog, 16)) << "a string gadget is no list view";
  EXPECT_TRUE(list.AttachListView(&dialog, 24));
  host::Container row;
  // Rows are made with ids 3, 1, 2, out of id order.
  for (Int32 id : {3, 1, 2}) {
    row.SetString(kNameColumn, host::String("row ") + host::String::FromInt(id));
    list.SetItem(id, row);
  }
  EXPECT_EQ(list.GetItemCount(), 3);
  host::BaseSelect pick;
  pick.Select(2);
  pick.Select(3);
  pick.Select(7);  // no such row
  // Of rows 2, 3 and the missing 7, one row is kept selected: row 2.
  EXPECT_EQ(list.SetSelection(&pick), 1);
  host::BaseSelect got;
  EXPECT_EQ(list.GetSelection(&got), 1);
  EXPECT_TRUE(got.IsSelected(2));
  EXPECT_FALSE(got.IsSelected(3));
  EXPECT_EQ(list.FindRowByText("row 1"), 1);
  // Removing the selected row clears the selection; removing it again fails.
  EXPECT_TRUE(list.RemoveItem(2));
  EXPECT_EQ(list.GetSelection(&got), 0);
  EXPECT_FALSE(list.RemoveItem(2));
  Int32 id = 0;
  EXPECT_TRUE(list.GetItemLine(0, &id, nullptr));
  EXPECT_EQ(id, 3) << "rows keep the order they were made in";
  EXPECT_FALSE(list.GetItemLine(2, &id, nullptr));
}

TEST_F(HostDialogFramework, TheRenameDialogEditsTheTextOnlyWhenConfirmed) {
  host::String text("New preset");
  // Two dialogs are scripted: the first confirms "Mine", the second types "Other" and cancels.
  host::test::QueueDialogAnswer({{{host::RENAMEDIALOG_TEXT, Value("Mine")}}, host::DIALOG_OK});
  host::test::QueueDialogAnswer({{{host::RENAMEDIALOG_TEXT, Value("Other")}}, host::DIALOG_CANCEL});
  EXPECT_TRUE(host::RenameDialog(&text));
  EXPECT_EQ(text.Utf8(), "Mine");
  EXPECT_FALSE(host::RenameDialog(&text));
  EXPECT_EQ(text.Utf8(), "Mine");
  // A null text is refused without opening a dialog, so only two dialogs are recorded.
  EXPECT_FALSE(host::RenameDialog(nullptr));
  ASSERT_EQ(host::test::Dialogs().size(), 2u);
  // The opening state shows the text passed in.
  EXPECT_EQ(host::test::FindState(host::test::Dialogs()[0].atOpen, host::RENAMEDIALOG_TEXT)->value.GetString().Utf8(),
            "New preset");
}

TEST_F(HostDialogFramework, OpeningAFileIsRecordedAndStartsNothing) {
  // ExecuteFile returns true and only records the path.
  EXPECT_TRUE(host::ExecuteFile(host::FileName("/plugins/manual.htm")));
  EXPECT_EQ(host::test::ExecutedFiles(), (std::vector<std::string>{"/plugins/manual.htm"}));
}

}  // namespace
