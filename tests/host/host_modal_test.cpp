// The stand-in host's modal dialogs and file dialog, answered by the scripted user.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/dialog.h"
#include "host/host.h"
#include "host/testing.h"

namespace {

// A dialog that notes every gadget use; OK and Cancel close it, gadget 50 closes it with true.
class Probe : public host::GeModalDialog {
 public:
  // BuildLayout and FillGadgets return these, so setting either to false makes Open fail before
  // any gadget use.
  bool layout = true;
  bool gadgets = true;
  std::vector<std::pair<host::Int32, host::Int32>> uses;  // gadget id, int value of the message

  bool BuildLayout() override {
    SetTitle("probe");
    return layout;
  }
  bool FillGadgets() override { return gadgets; }
  bool OnGadget(host::Int32 id, const host::Container& message) override {
    // -1 marks a message without DIALOG_ACTION_VALUE, as for the plain OK and Cancel presses
    // below.
    uses.emplace_back(id, message.GetInt32(host::DIALOG_ACTION_VALUE, -1));
    // Close(true) makes Open return true and Close(false) makes it return false; any other id
    // leaves the dialog open.
    if (id == host::DIALOG_OK || id == 50) Close(true);
    if (id == host::DIALOG_CANCEL) Close(false);
    return true;
  }
};

class HostDialogs : public ::testing::Test {
 protected:
  void SetUp() override { host::test::Reset(); }
  void TearDown() override { host::test::Reset(); }
};

// With nothing queued, the scripted user presses OK alone, giving the single use {DIALOG_OK, -1}.
// The host records the title, that the dialog opened, and its true result.
TEST_F(HostDialogs, WithoutAnAnswerTheUserPressesOk) {
  Probe dialog;
  EXPECT_TRUE(dialog.Open());
  EXPECT_FALSE(dialog.IsOpen());
  EXPECT_EQ(dialog.uses, (std::vector<std::pair<host::Int32, host::Int32>>{{host::DIALOG_OK, -1}}));
  ASSERT_EQ(host::test::Dialogs().size(), 1u);
  EXPECT_EQ(host::test::Dialogs()[0].title, "probe");
  EXPECT_TRUE(host::test::Dialogs()[0].opened);
  EXPECT_TRUE(host::test::Dialogs()[0].result);
}

// The queued values reach OnGadget in listed order and the button comes last; the dialog then
// keeps each value, while a gadget never set (1) gives null.
TEST_F(HostDialogs, AnAnswerSetsItsValuesInOrderThenPressesItsButton) {
  host::test::QueueDialogAnswer({{{12104, host::Value(0)}, {12409, host::Value(3)}}, host::DIALOG_CANCEL});
  Probe dialog;
  EXPECT_FALSE(dialog.Open());
  EXPECT_EQ(dialog.uses,
            (std::vector<std::pair<host::Int32, host::Int32>>{{12104, 0}, {12409, 3}, {host::DIALOG_CANCEL, -1}}));
  ASSERT_NE(dialog.GetGadgetValue(12409), nullptr);
  EXPECT_EQ(dialog.GetGadgetValue(12409)->GetInt32(), 3);
  EXPECT_EQ(dialog.GetGadgetValue(1), nullptr);
}

// Gadget 50 calls Close(true) at once, so the value for 60 and the queued Cancel are never
// delivered, and Open returns true.
TEST_F(HostDialogs, ADialogThatClosesItselfGetsNothingMore) {
  host::test::QueueDialogAnswer({{{50, host::Value(1)}, {60, host::Value(2)}}, host::DIALOG_CANCEL});
  Probe dialog;
  EXPECT_TRUE(dialog.Open());
  EXPECT_EQ(dialog.uses, (std::vector<std::pair<host::Int32, host::Int32>>{{50, 1}}));
}

// Probe ignores button 99 and stays open, so the user closes it with a false result; a second
// Close returns false.
TEST_F(HostDialogs, ADialogLeftOpenIsClosedByTheUserWithoutResult) {
  host::test::QueueDialogAnswer({{}, 99});
  Probe dialog;
  EXPECT_FALSE(dialog.Open());
  EXPECT_FALSE(dialog.IsOpen());
  EXPECT_FALSE(dialog.Close(true)) << "closing a closed dialog does nothing";
}

// Dialogs that fail to build leave the queued answer in place for the third dialog. All three are
// recorded, but only that one as opened.
TEST_F(HostDialogs, ADialogThatCannotBuildDoesNotOpenNorTakeAnAnswer) {
  host::test::QueueDialogAnswer({{}, host::DIALOG_CANCEL});
  Probe noLayout;
  noLayout.layout = false;
  EXPECT_FALSE(noLayout.Open());
  Probe noGadgets;
  noGadgets.gadgets = false;
  EXPECT_FALSE(noGadgets.Open());
  EXPECT_TRUE(noLayout.uses.empty());
  EXPECT_TRUE(noGadgets.uses.empty());

  Probe next;
  EXPECT_FALSE(next.Open()) << "the queued Cancel is still there";
  ASSERT_EQ(host::test::Dialogs().size(), 3u);
  EXPECT_FALSE(host::test::Dialogs()[0].opened);
  EXPECT_TRUE(host::test::Dialogs()[2].opened);
}

// With no queued choice, FileSelect returns false and keeps the name. A queued empty FileName also
// returns false, and every call is recorded with its title, type, mode, suffix and choice.
TEST_F(HostDialogs, TheFileDialogTakesTheQueuedChoices) {
  host::FileName name("/kept");
  EXPECT_FALSE(host::FileSelect(name, host::FILESELECTTYPE::SCENES, host::FILESELECT::LOAD, "first"));
  EXPECT_EQ(name.Native(), "/kept") << "no choice leaves the name alone";

  host::test::QueueFileChoice("/work/a.KELVO");
  host::test::QueueFileChoice(host::FileName());
  EXPECT_TRUE(host::FileSelect(name, host::FILESELECTTYPE::SCENES, host::FILESELECT::LOAD, "second", "KELVO"));
  EXPECT_EQ(name.Native(), "/work/a.KELVO");
  EXPECT_FALSE(host::FileSelect(name, host::FILESELECTTYPE::ANYTHING, host::FILESELECT::SAVE, "third"));

  const auto& shown = host::test::FileDialogs();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[1].title, "second");
  EXPECT_EQ(shown[1].type, host::FILESELECTTYPE::SCENES);
  EXPECT_EQ(shown[1].mode, host::FILESELECT::LOAD);
  EXPECT_EQ(shown[1].forcedSuffix, "KELVO");
  EXPECT_EQ(shown[1].chosen, "/work/a.KELVO");
  EXPECT_EQ(shown[2].chosen, "");
}

}  // namespace
