// The stand-in host's list nodes, its tree-view gadget, instance objects and the numeric string
// comparison.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/listnode.h"
#include "host/testing.h"
#include "host/treeview.h"

namespace {

using host::Int32;

// Registered by the fixture as a node plug-in. The ids just above it serve as unregistered ids or
// as a tag plug-in's id in the allocation test.
constexpr Int32 kNodeType = 990001;
// Used both as a column id in the layouts and as the only column whose clicks RowFunctions reports
// as handled.
const Int32 kCell = host::FourCC("cell");

// The allocator given to both registrations. Each call makes a fresh NodeData, so a node made from
// a registered type has non-null node data.
host::NodeData* AllocNode() { return new host::NodeData(); }

class HostListNodes : public ::testing::Test {
 protected:
  void SetUp() override {
    host::test::Reset();
    ASSERT_TRUE(host::RegisterNodePlugin(kNodeType, "rows", 0, AllocNode, nullptr, 0));
  }
  void TearDown() override { host::test::Reset(); }
};

// Alloc makes a node only for an id registered as a node plug-in: unregistered ids, Onull and a
// tag plug-in's id all give null, and Tag::Alloc refuses a node id. Free nulls the caller's
// pointer. After FailAllocations the next Alloc of a registered type returns null.
TEST_F(HostListNodes, OnlyARegisteredNodeTypeMakesANode) {
  EXPECT_EQ(host::ListNode::Alloc(kNodeType + 1), nullptr);
  EXPECT_EQ(host::ListNode::Alloc(host::Onull), nullptr);
  EXPECT_EQ(host::Tag::Alloc(kNodeType), nullptr) << "a node plug-in's id makes no tag";
  ASSERT_TRUE(host::RegisterTagPlugin(kNodeType + 2, "tag", 0, AllocNode, "", nullptr, 0));
  EXPECT_EQ(host::ListNode::Alloc(kNodeType + 2), nullptr) << "nor a tag plug-in's a node";
  host::ListNode* node = host::ListNode::Alloc(kNodeType);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->GetType(), kNodeType);
  EXPECT_NE(node->GetNodeData(), nullptr);
  host::ListNode::Free(node);
  EXPECT_EQ(node, nullptr);
  host::test::FailAllocations(0, 1);
  EXPECT_EQ(host::ListNode::Alloc(kNodeType), nullptr);
}

// InsertUnderLast appends below the parent and keeps the sibling links, and Remove closes the gap
// it leaves. Freeing the parent also frees the rows still under it, which is why only root is
// freed at the end.
TEST_F(HostListNodes, ChildrenKeepTheirOrderAndGoWithTheirParent) {
  host::ListNode* root = host::ListNode::Alloc(kNodeType);
  std::vector<host::ListNode*> rows;
  for (int i = 0; i < 3; ++i) {
    rows.push_back(host::ListNode::Alloc(kNodeType));
    rows.back()->SetParameter(host::DescID(13), host::Value(host::String(std::to_string(i))));
    rows.back()->InsertUnderLast(root);
  }
  EXPECT_EQ(root->GetDown(), rows[0]);
  EXPECT_EQ(root->GetDownLast(), rows[2]);
  EXPECT_EQ(rows[1]->GetPred(), rows[0]);
  EXPECT_EQ(rows[1]->GetNext(), rows[2]);
  EXPECT_EQ(rows[2]->GetUp(), root);
  rows[1]->Remove();
  EXPECT_EQ(rows[0]->GetNext(), rows[2]);
  rows[1]->InsertUnderLast(root);
  EXPECT_EQ(root->GetDownLast(), rows[1]);
  root->InsertUnderLast(rows[1]);  // under its own child: nothing happens
  EXPECT_EQ(root->GetUp(), nullptr);
  host::Value name;
  ASSERT_TRUE(rows[2]->GetParameter(host::DescID(13), name));
  EXPECT_EQ(name.GetString().Utf8(), "2");
  host::ListNode::Free(root);  // the sanitizer build sees the rows go with it
}

// InsertUnderLast on a row still under the parent first unlinks it. Moving rows[0] from the front
// therefore leaves rows[1] first with no predecessor, and rows[0] last with no successor. Taking
// out the last row moves the parent's last pointer back to rows[1].
TEST_F(HostListNodes, TheLastRowTakenOutOrARowMovedToTheEndKeepsBothEndsOfTheParent) {
  host::ListNode* root = host::ListNode::Alloc(kNodeType);
  std::vector<host::ListNode*> rows;
  for (int i = 0; i < 3; ++i) {
    rows.push_back(host::ListNode::Alloc(kNodeType));
    rows.back()->InsertUnderLast(root);
  }
  rows[2]->Remove();
  EXPECT_EQ(root->GetDownLast(), rows[1]);
  EXPECT_EQ(rows[1]->GetNext(), nullptr);
  host::ListNode::Free(rows[2]);

  rows[0]->InsertUnderLast(root);  // from the front, still in the tree, to the end
  ASSERT_EQ(root->GetDown(), rows[1]);
  EXPECT_EQ(rows[1]->GetPred(), nullptr);
  EXPECT_EQ(rows[1]->GetNext(), rows[0]);
  EXPECT_EQ(rows[0]->GetPred(), rows[1]);
  EXPECT_EQ(rows[0]->GetNext(), nullptr);
  EXPECT_EQ(root->GetDownLast(), rows[0]);
  host::ListNode::Free(root);
}

// Only bits 0 to 31 can be changed, and each toggle flips the bit. Indices 32 and -1 are refused
// with false, and reading bit 40 gives false.
TEST_F(HostListNodes, BitsAreSetClearedAndToggledInRange) {
  host::ListNode* node = host::ListNode::Alloc(kNodeType);
  EXPECT_FALSE(node->GetNBit(5));
  EXPECT_TRUE(node->ChangeNBit(5, host::NBITCONTROL::SET));
  EXPECT_TRUE(node->GetNBit(5));
  EXPECT_TRUE(node->ChangeNBit(5, host::NBITCONTROL::TOGGLE));
  EXPECT_FALSE(node->GetNBit(5));
  EXPECT_TRUE(node->ChangeNBit(5, host::NBITCONTROL::TOGGLE));
  EXPECT_TRUE(node->ChangeNBit(5, host::NBITCONTROL::CLEAR));
  EXPECT_FALSE(node->GetNBit(5));
  EXPECT_FALSE(node->ChangeNBit(32, host::NBITCONTROL::SET));
  EXPECT_FALSE(node->ChangeNBit(-1, host::NBITCONTROL::SET));
  EXPECT_FALSE(node->GetNBit(40));
  host::ListNode::Free(node);
}

// A tree of plain records: the gadget walks the expanded ones' children and reports clicks.
struct Row {
  std::string name;
  std::vector<Row*> children;
  Row* next = nullptr;
  bool expanded = false;
  bool selected = false;
};

class RowFunctions : public host::TreeViewFunctions {
 public:
  void* FirstRow(void* root, void*) override { return FirstOf(static_cast<Row*>(root)); }
  void* FirstChild(void*, void*, void* row) override { return FirstOf(static_cast<Row*>(row)); }
  void* NextRow(void*, void*, void* row) override { return static_cast<Row*>(row)->next; }
  bool RowSelected(void*, void*, void* row) override { return static_cast<Row*>(row)->selected; }
  // Mode 2 clears the selection; any other mode sets it.
  void SelectRow(void*, void*, void* row, Int32 mode) override { static_cast<Row*>(row)->selected = mode != 2; }
  bool RowExpanded(void*, void*, void* row) override { return static_cast<Row*>(row)->expanded; }
  void ExpandRow(void*, void*, void* row, bool e) override { static_cast<Row*>(row)->expanded = e; }
  host::String RowName(void*, void*, void* row) override { return static_cast<Row*>(row)->name; }
  // Records row@column and returns true only for kCell. That tells the gadget the click is
  // handled, so the row is not selected.
  bool ClickCell(void*, void*, void* row, Int32 column, host::TreeMouseInfo*, bool) override {
    clicks.push_back(static_cast<Row*>(row)->name + "@" + std::string(std::to_string(column)));
    return column == kCell;
  }
  std::vector<std::string> clicks;

 private:
  // A row without children has no first child, which ends the walk at that level.
  static Row* FirstOf(Row* r) { return r->children.empty() ? nullptr : r->children.front(); }
};

// SetRoot fails without callbacks. The layout maps each column id to its kind, and SetLayout
// refuses more columns than the layout has entries. ShownRows lists only rows reachable through
// expanded parents. UserAction takes verb:row or verb:column:row and fails on an unknown verb or
// row name.
TEST(HostTreeView, WalksExpandedRowsAndPassesTheUsersActionsToTheCallbacks) {
  host::test::Reset();
  Row root, a, b, a1, a2;
  a.name = "A";
  b.name = "B";
  a1.name = "A1";
  a2.name = "A2";
  root.children = {&a, &b};
  a.next = &b;
  a.children = {&a1, &a2};
  a1.next = &a2;
  host::TreeViewGadget tree;
  RowFunctions functions;
  EXPECT_FALSE(tree.SetRoot(&root, nullptr, nullptr));
  ASSERT_TRUE(tree.SetRoot(&root, &functions, nullptr));
  host::Container layout;
  layout.SetInt32(host::LV_TREE, host::LV_TREE);
  layout.SetInt32(kCell, host::LV_USER);
  ASSERT_TRUE(tree.SetLayout(2, layout));
  EXPECT_FALSE(tree.SetLayout(3, layout)) << "more columns than the layout names";
  // Evaluated afresh on each call, so it follows every expand and fold.
  const auto names = [&] {
    std::vector<std::string> out;
    for (void* row : tree.ShownRows()) out.push_back(static_cast<Row*>(row)->name);
    return out;
  };
  EXPECT_EQ(names(), (std::vector<std::string>{"A", "B"}));
  EXPECT_TRUE(tree.UserAction("expand:A"));
  EXPECT_EQ(names(), (std::vector<std::string>{"A", "A1", "A2", "B"}));
  EXPECT_TRUE(tree.UserAction("click:cell:A2"));
  EXPECT_EQ(functions.clicks, (std::vector<std::string>{std::string("A2@").append(std::to_string(kCell))}));
  EXPECT_FALSE(a2.selected) << "a handled click selects nothing";
  EXPECT_TRUE(tree.UserAction("select:B"));
  EXPECT_TRUE(b.selected);
  EXPECT_FALSE(tree.UserAction("select:C")) << "no such row";
  EXPECT_FALSE(tree.UserAction("wiggle:A")) << "no such action";
  // When the callbacks leave a click unhandled, the host falls back to selecting the row.
  EXPECT_FALSE(tree.UserClickCell(&a1, host::LV_TREE)) << "not handled: the host selects the row";
  EXPECT_TRUE(a1.selected);
  EXPECT_TRUE(tree.UserClickCell(&a2, kCell));
  tree.Refresh();
  EXPECT_EQ(tree.Refreshes(), 1);
  const std::vector<std::string>& list = tree.DisplayList();
  // Rows of 13 place A at 17 and A1, the next shown row, at 30. A star before the name marks a
  // selected row.
  EXPECT_NE(std::find(list.begin(), list.end(), "text \"*A1\" 0 30"), list.end()) << "selected rows are marked";

  b.selected = false;
  EXPECT_TRUE(tree.UserAction("rclick:tree:B"));
  EXPECT_FALSE(b.selected) << "a right click the callbacks leave selects nothing";
  // Folding goes through ExpandRow, which clears expanded, so A's children drop out of the shown
  // rows again.
  EXPECT_TRUE(tree.UserAction("fold:A"));
  EXPECT_FALSE(a.expanded);
  EXPECT_EQ(names(), (std::vector<std::string>{"A", "B"}));
}

TEST(HostTreeView, ARowsContextMenuOffersTheHostsEntriesToTheCallbacks) {
  host::test::Reset();
  Row root, a;
  a.name = "A";
  root.children = {&a};
  host::TreeViewGadget tree;
  RowFunctions functions;
  ASSERT_TRUE(tree.SetRoot(&root, &functions, nullptr));
  // The menu is a container keyed by the host's entry ids, with each entry's display text as its
  // value.
  const host::Container menu = tree.UserContextMenu(&a, host::LV_TREE);
  EXPECT_EQ(menu.GetString(host::ID_TREEVIEW_CONTEXT_RESET).Utf8(), "Reset");
  EXPECT_EQ(menu.GetString(host::ID_TREEVIEW_CONTEXT_REMOVE).Utf8(), "Remove");
}

// Rows whose name column is taller than the others.
class TallNameFunctions : public RowFunctions {
 public:
  // The name column asks for 20 and every other column for 13.
  Int32 RowHeight(void*, void*, void*, Int32 column, host::TreeViewArea*) override {
    return column == host::LV_TREE ? 20 : 13;
  }
};

TEST(HostTreeView, ARowIsAsTallAsItsTallestCell) {
  host::test::Reset();
  Row root, a, b;
  a.name = "A";
  b.name = "B";
  root.children = {&a, &b};
  a.next = &b;
  host::TreeViewGadget tree;
  TallNameFunctions functions;
  ASSERT_TRUE(tree.SetRoot(&root, &functions, nullptr));
  host::Container layout;
  layout.SetInt32(host::LV_TREE, host::LV_TREE);
  layout.SetInt32(kCell, host::LV_USER);
  ASSERT_TRUE(tree.SetLayout(2, layout));
  tree.Refresh();
  const std::vector<std::string>& list = tree.DisplayList();
  // The first row starts at 17 and is as tall as its 20-high name cell, so B starts at 37.
  EXPECT_NE(std::find(list.begin(), list.end(), "text \"B\" 0 37"), list.end()) << "below the header and a row of 20";
}

TEST(HostTreeView, IconsAreKnownByRegistrationOrAsHostObjectIcons) {
  host::test::Reset();
  host::TreeViewArea area;
  // Each draw is recorded with its id, position, size and flags. Adding BMP_DIMIMAGE raises the
  // flags from 257 to 259, and an icon id that is neither registered nor a host object's icon is
  // marked missing.
  area.Icon(host::Oinstance, 1, 2, 16, 16, host::BMP_NORMALSCALED);
  area.Icon(123456, 1, 2, 16, 16, host::BMP_NORMALSCALED | host::BMP_DIMIMAGE);
  EXPECT_EQ(area.DisplayList(), (std::vector<std::string>{"icon 5126 1 2 16 16 257", "icon 123456 1 2 16 16 259 missing"}));
}

// The link reads null until it is set, then the source, and null again once the source is freed
// while the instance still lives.
TEST(HostInstanceObject, LinksItsSource) {
  host::test::Reset();
  host::Object* source = host::Object::Alloc(host::Onull);
  host::Object* instance = host::Object::Alloc(host::Oinstance);
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(instance->GetData().GetLink(host::INSTANCEOBJECT_LINK), nullptr);
  instance->GetDataInstance()->SetLink(host::INSTANCEOBJECT_LINK, source);
  EXPECT_EQ(instance->GetData().GetLink(host::INSTANCEOBJECT_LINK), source);
  host::Object::Free(source);
  EXPECT_EQ(instance->GetData().GetLink(host::INSTANCEOBJECT_LINK), nullptr) << "a freed source is gone";
  host::Object::Free(instance);
}

TEST(HostStringNumeric, DigitRunsCompareAsNumbers) {
  struct Case {
    const char* a;
    const char* b;
    Int32 sign;
  };
  // Digit runs compare by value, so W9 precedes W10. Case is not folded, so B1 precedes a1, and a
  // prefix sorts before a longer string. Among equal values, the string with more leading zeros
  // sorts later.
  const std::vector<Case> cases{{"W9", "W10", -1},   {"W10", "W9", 1},   {"W010", "W10", 1}, {"a", "b", -1},
                                {"B1", "a1", -1},    {"W2x3", "W2x10", -1}, {"W", "W1", -1}, {"", "", 0}};
  // Equal values differ by their leading zeros: only equal strings compare equal.
  for (const Case& c : cases) {
    // Compare must return exactly -1, 0 or 1, not just any value of the right sign.
    EXPECT_EQ(host::String(c.a).Compare(host::String(c.b), host::STRINGCOMPARE_NATURAL), c.sign) << c.a << " " << c.b;
  }
}

}  // namespace
