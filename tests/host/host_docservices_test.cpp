// The stand-in host's services around a document: undo groups and their entries, the views,
// top-level insertion and messages to nodes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/host.h"
#include "host/testing.h"

namespace {

// Checks the host's document services, with SetUp and TearDown both calling host::test::Reset so
// that each test starts with no kept documents and empty undo, redraw, insertion and message logs.
// Shown allocates a named document and passes it to host::InsertDocument, which makes the host
// keep it and makes it active. Null allocates a null object and puts it at the document's top
// level only when a document is given. Each test drives a service through the public host calls
// and reads the outcome back through the host::test inspection functions.
class HostDocumentServices : public ::testing::Test {
 protected:
  void SetUp() override { host::test::Reset(); }
  void TearDown() override { host::test::Reset(); }

  static host::Document* Shown(const char* name) {
    host::Document* doc = host::Document::Alloc();
    doc->SetDocumentName(name);
    host::InsertDocument(doc);
    return doc;
  }
  static host::Object* Null(host::Document* doc, const char* name) {
    host::Object* o = host::Object::Alloc(host::Onull);
    o->SetName(name);
    if (doc != nullptr) doc->InsertObject(o);
    return o;
  }
};

// StartUndo nests. Two starts need two ends before OpenUndoGroups reaches 0, and the whole nest
// counts as one group, so entries added at depth 2 and depth 1 both carry group 1. The next
// top-level group then numbers 2.
TEST_F(HostDocumentServices, UndoEntriesNeedAnOpenGroupAndNestedGroupsCountOnce) {
  host::Document* doc = Shown("a");
  host::Object* o = Null(doc, "wall");
  // Before any StartUndo, both AddUndo and EndUndo return false instead of opening or closing a
  // group.
  EXPECT_FALSE(host::AddUndo(doc, host::UNDOTYPE::NEWOBJ, o)) << "no group open";
  EXPECT_FALSE(host::EndUndo(doc));

  EXPECT_TRUE(host::StartUndo(doc));
  EXPECT_TRUE(host::StartUndo(doc));
  EXPECT_TRUE(host::AddUndo(doc, host::UNDOTYPE::NEWOBJ, o));
  EXPECT_TRUE(host::EndUndo(doc));
  EXPECT_EQ(host::test::OpenUndoGroups(doc), 1);
  EXPECT_TRUE(host::AddUndo(doc, host::UNDOTYPE::CHANGE, o));
  EXPECT_TRUE(host::EndUndo(doc));
  EXPECT_EQ(host::test::OpenUndoGroups(doc), 0);
  EXPECT_EQ(host::test::UndoGroupCount(doc), 1);

  EXPECT_TRUE(host::StartUndo(doc));
  EXPECT_TRUE(host::AddUndo(doc, host::UNDOTYPE::DELETEOBJ, o));
  EXPECT_TRUE(host::EndUndo(doc));
  const auto entries = host::test::UndoEntries(doc);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].group, 1);
  EXPECT_EQ(entries[1].group, 1);
  EXPECT_EQ(entries[2].group, 2);
  EXPECT_EQ(entries[2].type, host::UNDOTYPE::DELETEOBJ);

  // A null document for StartUndo and a null node for AddUndo are both refused.
  EXPECT_FALSE(host::StartUndo(nullptr));
  EXPECT_FALSE(host::AddUndo(doc, host::UNDOTYPE::CHANGE, nullptr));
}

// An entry copies the node's type and name when it is added, so both can still be read after
// Object::Free has destroyed the object and its tag. For the object, the entry's Link reads null
// afterwards.
TEST_F(HostDocumentServices, AnUndoEntryKeepsASnapshotOfAFreedNode) {
  host::Document* doc = Shown("a");
  host::Object* o = Null(doc, "wall");
  host::Tag* tag = o->MakeTag(host::Tphong);
  host::StartUndo(doc);
  host::AddUndo(doc, host::UNDOTYPE::DELETEOBJ, tag);
  host::AddUndo(doc, host::UNDOTYPE::DELETEOBJ, o);
  host::EndUndo(doc);
  host::Object::Free(o);
  const auto entries = host::test::UndoEntries(doc);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].nodeType, host::Tphong);
  EXPECT_EQ(entries[0].name, "wall") << "a tag is named by its object";
  EXPECT_EQ(entries[1].nodeType, host::Onull);
  EXPECT_EQ(entries[1].name, "wall");
  EXPECT_EQ(entries[1].node.Get(), nullptr);
}

// Undo state is kept per document: a group open on a does not let entries into b. Killing a still
// leaves its one entry in the global UndoLog, and b stays empty.
TEST_F(HostDocumentServices, UndoGroupsBelongToTheirDocument) {
  host::Document* a = Shown("a");
  host::Document* b = Shown("b");
  host::StartUndo(a);
  EXPECT_FALSE(host::AddUndo(b, host::UNDOTYPE::CHANGE, Null(b, "x")));
  EXPECT_TRUE(host::AddUndo(a, host::UNDOTYPE::CHANGE, Null(a, "y")));
  EXPECT_EQ(host::test::UndoEntries(a).size(), 1u);
  EXPECT_TRUE(host::test::UndoEntries(b).empty());
  host::KillDocument(a);
  EXPECT_EQ(host::test::UndoLog().size(), 1u);
  EXPECT_TRUE(host::test::UndoEntries(b).empty());
}

// Each round frees a document while a group is still open and then allocates another, which may
// reuse the same address. The new document must report no open and no recorded groups, and must
// refuse AddUndo until its own StartUndo.
TEST_F(HostDocumentServices, ADocumentMadeWhereAFreedOneStoodStartsWithoutItsUndoGroups) {
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    host::Document* doc = host::Document::Alloc();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(host::test::OpenUndoGroups(doc), 0);
    EXPECT_EQ(host::test::UndoGroupCount(doc), 0);
    EXPECT_FALSE(host::AddUndo(doc, host::UNDOTYPE::NEWOBJ, Null(doc, "wall"))) << "no group open";
    host::StartUndo(doc);  // left open, as a failed import leaves it
    host::Document::Free(doc);
  }
}

// GetActiveView hands back the same view pointer on every call for a document the host keeps. A
// document that was only allocated has no view until PrepareViews, and a null document gets none.
TEST_F(HostDocumentServices, ShownOrPreparedDocumentsHaveAView) {
  host::Document* shown = Shown("shown");
  host::Document* hidden = host::Document::Alloc();
  host::View* view = host::GetActiveView(shown);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view, host::GetActiveView(shown)) << "the same view every time";
  EXPECT_EQ(view->GetDocument(), shown);
  EXPECT_EQ(host::GetActiveView(hidden), nullptr);
  EXPECT_TRUE(host::PrepareViews(hidden));
  ASSERT_NE(host::GetActiveView(hidden), nullptr);
  EXPECT_EQ(host::GetActiveView(hidden)->GetDocument(), hidden);
  EXPECT_FALSE(host::PrepareViews(nullptr));
  EXPECT_EQ(host::GetActiveView(nullptr), nullptr);
  EXPECT_EQ(host::test::PrepareViewCalls(), 2);

  EXPECT_FALSE(view->IsLocked());
  // LockViews is given no view or document, yet this view reports locked afterwards.
  host::test::LockViews(true);
  EXPECT_TRUE(view->IsLocked());

  // With no view given, DrawViews records a redraw of the active document's view. Shown made the
  // shown document active, so the recorded view is view.
  host::DrawViews(host::DRAWFLAGS_FORCEFULLREDRAW, nullptr);
  ASSERT_EQ(host::test::Redraws().size(), 1u);
  EXPECT_EQ(host::test::Redraws()[0].view.Get(), view) << "no view given: the active document's";
  host::Document::Free(hidden);
}

// InsertTopLevel puts root ahead of the existing top-level object "old" and logs the object's name
// with both flags as passed. A null document or a null object makes it return false.
TEST_F(HostDocumentServices, TopLevelInsertionPutsTheObjectFirstAndRecordsTheFlags) {
  host::Document* doc = Shown("a");
  Null(doc, "old");
  host::Object* root = Null(nullptr, "root");
  EXPECT_TRUE(host::InsertTopLevel(doc, root, true, false));
  EXPECT_EQ(doc->GetFirstObject(), root);
  EXPECT_EQ(root->GetNext()->GetName().Utf8(), "old");
  ASSERT_EQ(host::test::TopLevelInserts().size(), 1u);
  EXPECT_EQ(host::test::TopLevelInserts()[0].name, "root");
  EXPECT_TRUE(host::test::TopLevelInserts()[0].flag1);
  EXPECT_FALSE(host::test::TopLevelInserts()[0].flag2);
  EXPECT_FALSE(host::InsertTopLevel(nullptr, root, true, true));
  EXPECT_FALSE(host::InsertTopLevel(doc, nullptr, true, true));
}

TEST_F(HostDocumentServices, NodeMessagesAreRecorded) {
  host::Document* doc = Shown("a");
  int data = 0;
  // The first log entry is checked for id 5, so the id of MSG_UPDATE is 5. The failing null-node
  // call adds nothing to the log, which therefore holds two entries.
  EXPECT_TRUE(host::SendNodeMessage(doc, host::MSG_UPDATE));
  EXPECT_TRUE(host::SendNodeMessage(host::GetActiveView(doc), 7, &data));
  EXPECT_FALSE(host::SendNodeMessage(nullptr, 5));
  const auto& log = host::test::NodeMessages();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].id, 5);
  EXPECT_EQ(log[0].nodeType, doc->GetType());
  EXPECT_FALSE(log[0].withData);
  EXPECT_EQ(log[1].nodeType, host::Dview);
  EXPECT_TRUE(log[1].withData);
}

}  // namespace
