/*
 * Tests the child sorter (cSorter) and the sort command (cCommandSorter) against the host's test
 * harness. The SorterTest fixture resets the harness, loads temporary string resources, registers
 * the sort and NewNull tags and allocates a document; Make, AddTop and Add then build object
 * trees, and the name helpers read orders back. Each sorter test calls Init with a document and
 * the only-new flag, runs one sort method, and checks the returned string id (0 on success), the
 * resulting order and the events and undo entries the harness recorded, then calls Release.
 * Failure tests make an allocation fail through FailAllocations and check that the tree is left as
 * it was.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/testing.h"
#include "import_c4d_Ids.h"
#include "import_c4d_Sort.h"
#include "import_c4d_Tag_NoSort.h"
#include "import_c4d_Tag_Null.h"
#include "kelvo_symbols.h"
#include "temp_resources.h"

namespace {

using Names = std::vector<std::string>;

// Marks of a test object.
enum Mark : unsigned {
  // Each mark is its own bit, so marks can be combined with | (as in kNew | kNoSort); Make handles
  // every set bit on its own, giving one tag per tag mark.
  kPlain = 0,
  kNoSort = 1,    // a SortTag with its switch off: the object is not moved
  kKeepOrder = 2, // a SortTag as the host makes it (switch on): not moved, its children keep their order
  kNew = 4,       // the NewNull tag: made by the running import
  // Sets BIT_ACTIVE, which is what GetActiveObjects and the command's menu state look at.
  kSelected = 8,
  kBareSort = 16, // a SortTag whose data lacks the switch: not moved, its children are sorted
};

// Input for Make: the name passed to SetName and the OR of the Mark bits to apply.
struct ObjectDesc {
  const char* name;
  unsigned marks = kPlain;
};

// Strings looked up by id through the temporary resources; tests that check a message box compare
// its text with GetResString of the same id.
const std::map<host::Int32, std::string> kStrings = {
    {IDS_TAG_NEWNULL, "Kelvo NewNull"},
    {IDS_TAG_SORT, "Kelvo No Sort"},
    {IDS_ERR_MEMORY, "Not enough memory."},
    {IDS_ERR_SORTCOUNT, "Sorting failed: the number of child objects changed."},
    {IDS_ERR_SORTPARENT, "The selected objects must have the same parent object."},
};

// What MenuState is expected to return while the command is available; 0 is expected when it is
// not.
constexpr host::Int32 kEnabled = 0x40000000;
// Id of the single core event expected after the command has run and moved objects.
constexpr host::Int32 kObjectsMoved = 0x65646D76;  // 'edmv'
constexpr host::Int32 kStopBox = 16;               // OK button, stop icon
constexpr host::Int32 kWarningBox = 48;            // OK button, exclamation icon

class SorterTest : public ::testing::Test {
 protected:
  // The harness is reset before anything else so that events, undo records and allocation failures
  // left by an earlier test are not counted here; both tag registrations must succeed before Make
  // can attach tags by id.
  void SetUp() override {
    host::test::Reset();
    resources_ = std::make_unique<kelvo_test::TempResources>(kStrings);
    ASSERT_TRUE(resources_->Loaded());
    ASSERT_TRUE(RegisterSortTag());
    ASSERT_TRUE(RegisterNewNullTag());
    doc_ = host::Document::Alloc();
    ASSERT_NE(doc_, nullptr);
  }
  void TearDown() override {
    host::Document::Free(doc_);  // frees every object in the tree; one left outside shows as a leak
    host::test::Reset();
  }

  // Returns a null object that is not yet in any tree. The three sort marks give the three tag
  // states the sorter must tell apart: kNoSort sets the switch to false, kKeepOrder only checks
  // that a new tag already has it on, and kBareSort removes the entry from the tag's data
  // altogether.
  static host::Object* Make(const ObjectDesc& desc) {
    host::Object* object = host::Object::Alloc(host::Onull);
    EXPECT_NE(object, nullptr);
    object->SetName(desc.name);
    if ((desc.marks & kNoSort) != 0) {
      host::Tag* tag = object->MakeTag(ID_SORT_TAG);
      EXPECT_NE(tag, nullptr);
      tag->GetDataInstance()->SetBool(SORTTAG_KEEPCHILDREN, false);
    }
    if ((desc.marks & kKeepOrder) != 0) {
      host::Tag* tag = object->MakeTag(ID_SORT_TAG);
      EXPECT_NE(tag, nullptr);
      EXPECT_TRUE(tag->GetData().GetBool(SORTTAG_KEEPCHILDREN));
    }
    if ((desc.marks & kBareSort) != 0) {
      host::Tag* tag = object->MakeTag(ID_SORT_TAG);
      EXPECT_NE(tag, nullptr);
      EXPECT_TRUE(tag->GetDataInstance()->RemoveData(SORTTAG_KEEPCHILDREN));
    }
    if ((desc.marks & kNew) != 0) {
      EXPECT_NE(object->MakeTag(ID_NEWNULL_TAG), nullptr);
    }
    if ((desc.marks & kSelected) != 0) object->SetBit(host::BIT_ACTIVE);
    return object;
  }
  // A new top-level object at the end of the document.
  host::Object* AddTop(const ObjectDesc& desc) {
    host::Object* object = Make(desc);
    // Walks to the last top-level object so that the new one is inserted after it and top-level
    // objects keep the order the test adds them in; on an empty document last stays null.
    host::Object* last = doc_->GetFirstObject();
    while (last != nullptr && last->GetNext() != nullptr) last = last->GetNext();
    doc_->InsertObject(object, nullptr, last);
    return object;
  }
  static host::Object* Add(host::Object* parent, const ObjectDesc& desc) {
    host::Object* object = Make(desc);
    // Appending under the last child keeps children in the order given, so each expected order in
    // the tables is the input order rearranged.
    object->InsertUnderLast(parent);
    return object;
  }
  static void AddAll(host::Object* parent, const std::vector<ObjectDesc>& children) {
    for (const ObjectDesc& child : children) Add(parent, child);
  }

  // Returns pointers rather than names so that tests can check which object ended up where, even
  // among equal names.
  static std::vector<host::Object*> Children(const host::Object* parent) {
    std::vector<host::Object*> out;
    for (host::Object* c = parent->GetDown(); c != nullptr; c = c->GetNext()) out.push_back(c);
    return out;
  }
  static Names NamesOf(const std::vector<host::Object*>& objects) {
    Names out;
    for (const host::Object* o : objects) out.push_back(o->GetName().Utf8());
    return out;
  }
  static Names ChildNames(const host::Object* parent) { return NamesOf(Children(parent)); }
  Names TopNames() const {
    Names out;
    for (host::Object* o = doc_->GetFirstObject(); o != nullptr; o = o->GetNext()) out.push_back(o->GetName().Utf8());
    return out;
  }
  // Records a test failure and returns null when no child has that name; the first match wins when
  // names repeat.
  static host::Object* Child(const host::Object* parent, const std::string& name) {
    for (host::Object* c = parent->GetDown(); c != nullptr; c = c->GetNext()) {
      if (c->GetName().Utf8() == name) return c;
    }
    ADD_FAILURE() << "no child " << name;
    return nullptr;
  }

  host::Document* doc_ = nullptr;
  std::unique_ptr<kelvo_test::TempResources> resources_;
};

// ---- name order ----

struct NameCase {
  const char* a;
  const char* b;
  // Expected result of NameLess(a, b); bLess is the expected result of NameLess(b, a).
  bool aLess;
  bool bLess;
};
void PrintTo(const NameCase& c, std::ostream* os) { *os << '"' << c.a << "\" vs \"" << c.b << '"'; }

// The cases expect plain code order: "Wall10" precedes "Wall9" because at index 4 '1' is lower
// than '9'. For UTF-8, code point order is the same as comparing bytes as unsigned values, which
// the three multi-byte cases rely on.
TEST(SorterNameOrder, ComparesByCharacterCode) {
  const NameCase cases[] = {
      {"", "", false, false},
      {"", "x", true, false},
      {"Wall", "Wall1", true, false},          // a prefix comes first
      {"Wall", "Wall", false, false},          // equal names are not less
      {"A", "a", true, false},                 // case-sensitive
      {"Z", "a", true, false},                 // every upper-case letter before every lower-case one
      {"Wall10", "Wall9", true, false},        // digits by code, not by value
      {"wall1", "Wall9", false, true},
      {"z", "\xC3\xA9", true, false},          // U+00E9 above 'z', not below as a signed byte would be
      {"\xC3\xA9", "\xE2\x82\xAC", true, false},      // U+00E9 < U+20AC
      {"\xE2\x82\xAC", "\xF0\x9F\x98\x80", true, false},  // U+20AC < U+1F600
  };
  for (const NameCase& c : cases) {
    SortItem a;
    SortItem b;
    a.name = c.a;
    b.name = c.b;
    // Each pair is checked both ways, so a pair of equal names must give false in both directions.
    EXPECT_EQ(cSorter::NameLess(a, b), c.aLess) << ::testing::PrintToString(c);
    EXPECT_EQ(cSorter::NameLess(b, a), c.bLess) << ::testing::PrintToString(c);
  }
}

// ---- one level of children ----

struct ChildrenCase {
  const char* label;
  unsigned parentMarks;
  // Passed to Init; when true only children carrying the NewNull tag are moved, and all others
  // stay in front in their order.
  bool onlyNew;
  std::vector<ObjectDesc> children;
  Names expected;
  int moves;  // objects re-inserted, one update event each
};
void PrintTo(const ChildrenCase& c, std::ostream* os) { *os << c.label; }

class SortChildrenTest : public SorterTest, public ::testing::WithParamInterface<ChildrenCase> {};

// SortChildren sorts one level only; afterwards Release must leave the sorter with no item array
// and a zero count.
TEST_P(SortChildrenTest, OrdersTheMovableChildren) {
  const ChildrenCase& c = GetParam();
  host::Object* parent = AddTop({"parent", c.parentMarks});
  AddAll(parent, c.children);
  cSorter sorter;
  sorter.Init(doc_, c.onlyNew);
  EXPECT_EQ(sorter.SortChildren(parent), 0);
  EXPECT_EQ(ChildNames(parent), c.expected);
  // Each re-insertion raises one host event, so this count shows how many children were actually
  // taken out and put back.
  EXPECT_EQ(static_cast<int>(host::test::Events().size()), c.moves);
  sorter.Release();
  EXPECT_EQ(sorter.items, nullptr);
  EXPECT_EQ(sorter.count, 0);
}

// Movable children are taken out and re-inserted at the end in name order, while tagged ones stay
// in front in their own order: c, y*, a, x*, b becomes y, x, a, b, c with three moves. With fewer
// than two movable children nothing moves, as in the one_movable and one_new cases. A parent whose
// tag has its switch on keeps its children, whereas a switched-off or switchless tag on the parent
// does not stop the sort.
const ChildrenCase kChildrenCases[] = {
    {"unnamed_then_by_code", kPlain, false, {{"b"}, {"A"}, {"a"}, {""}}, {"", "A", "a", "b"}, 4},
    {"digits_and_case", kPlain, false, {{"Wall9"}, {"wall1"}, {"Wall10"}}, {"Wall10", "Wall9", "wall1"}, 3},
    {"no_children", kPlain, false, {}, {}, 0},
    {"one_movable_among_tagged", kPlain, false,
     {{"z", kNoSort}, {"b"}, {"y", kKeepOrder}, {"a", kNoSort}}, {"z", "b", "y", "a"}, 0},
    {"tagged_keep_their_order_in_front", kPlain, false,
     {{"c"}, {"y", kNoSort}, {"a"}, {"x", kKeepOrder}, {"b"}}, {"y", "x", "a", "b", "c"}, 3},
    {"parent_keeps_its_children_order", kKeepOrder, false, {{"c"}, {"a"}, {"b"}}, {"c", "a", "b"}, 0},
    {"parent_tag_switched_off_still_sorts", kNoSort, false, {{"c"}, {"a"}, {"b"}}, {"a", "b", "c"}, 3},
    {"parent_tag_without_its_switch_still_sorts", kBareSort, false,
     {{"c"}, {"y", kBareSort}, {"a"}, {"b"}}, {"y", "a", "b", "c"}, 3},
    {"only_new_moves_new_objects", kPlain, true,
     {{"d", kNew}, {"c"}, {"a", kNew}, {"b"}, {"e", kNew}}, {"c", "b", "a", "d", "e"}, 3},
    {"only_new_with_one_new_object", kPlain, true, {{"d", kNew}, {"c"}, {"a"}}, {"d", "c", "a"}, 0},
    {"only_new_tagged_new_object_stays", kPlain, true,
     {{"d", kNew}, {"c", kNew | kNoSort}, {"a", kNew}}, {"c", "a", "d"}, 2},
};
INSTANTIATE_TEST_SUITE_P(Sorter, SortChildrenTest, ::testing::ValuesIn(kChildrenCases),
                         [](const auto& tc) { return std::string(tc.param.label); });

// Equal names must keep their creation order; the check compares object identities, not names, and
// repeats the sort to show that sorting an already sorted level changes nothing.
TEST_F(SorterTest, EqualNamesKeepTheirOrderOnEveryRun) {
  // Enough objects that a sort that is not stable shows it.
  host::Object* parent = AddTop({"parent"});
  const char* const names[] = {"b", "a", "", "a", "b"};
  std::map<std::string, std::vector<host::Object*>> byName;
  // Sixty children whose names cycle b, a, "", a, b, so each name is held by twelve or twenty-four
  // distinct objects.
  for (int i = 0; i < 60; ++i) {
    const char* name = names[i % 5];
    byName[name].push_back(Add(parent, {name}));
  }
  std::vector<host::Object*> expected;
  // Expected order: all unnamed objects, then all "a", then all "b", each group in the order it
  // was created.
  for (const char* name : {"", "a", "b"}) expected.insert(expected.end(), byName[name].begin(), byName[name].end());
  cSorter sorter;
  sorter.Init(doc_, false);
  for (int run = 0; run < 3; ++run) {
    ASSERT_EQ(sorter.SortChildren(parent), 0);
    EXPECT_EQ(Children(parent), expected) << "run " << run;
  }
  sorter.Release();
}

TEST_F(SorterTest, SortTreeSortsEveryLevelAndHonoursTheTags) {
  host::Object* root = AddTop({"root"});
  host::Object* y = Add(root, {"y"});
  AddAll(y, {{"q"}, {"p"}});
  host::Object* kept = Add(root, {"k", kKeepOrder});
  host::Object* two = Add(kept, {"2"});
  host::Object* one = Add(kept, {"1"});
  AddAll(one, {{"n"}, {"m"}});
  AddAll(two, {{"s"}, {"r"}});
  host::Object* x = Add(root, {"x"});
  // The unnamed child is tagged, so it stays first and the movable a and b follow it in name
  // order.
  AddAll(x, {{"b"}, {"a"}, {"", kNoSort}});

  cSorter sorter;
  sorter.Init(doc_, false);
  // SortTree sorts the given object's children and every level below; a keep-order tag protects
  // only the order of its own object's direct children.
  EXPECT_EQ(sorter.SortTree(root), 0);
  EXPECT_EQ(ChildNames(root), (Names{"k", "x", "y"}));
  EXPECT_EQ(ChildNames(y), (Names{"p", "q"}));
  EXPECT_EQ(ChildNames(x), (Names{"", "a", "b"}));
  EXPECT_EQ(ChildNames(kept), (Names{"2", "1"}));  // its own children keep their order
  EXPECT_EQ(ChildNames(one), (Names{"m", "n"}));   // their children are still sorted
  EXPECT_EQ(ChildNames(two), (Names{"r", "s"}));
  sorter.Release();
}

TEST_F(SorterTest, SortTreeWithOnlyNewLeavesOlderObjectsInFront) {
  host::Object* root = AddTop({"root"});
  // In only-new mode the old children stay in front in their order and the new ones follow by
  // name: old2, old1, then a, c.
  AddAll(root, {{"old2"}, {"c", kNew}, {"old1"}, {"a", kNew}});
  host::Object* group = Child(root, "c");
  AddAll(group, {{"z", kNew}, {"m"}, {"b", kNew}});
  cSorter sorter;
  sorter.Init(doc_, true);
  EXPECT_EQ(sorter.SortTree(root), 0);
  EXPECT_EQ(ChildNames(root), (Names{"old2", "old1", "a", "c"}));
  EXPECT_EQ(ChildNames(group), (Names{"m", "b", "z"}));
  sorter.Release();
}

// ---- failures ----

struct CollectCase {
  const char* label;
  host::Int32 expected;
};
void PrintTo(const CollectCase& c, std::ostream* os) { *os << c.label; }

class CollectMismatchTest : public SorterTest, public ::testing::WithParamInterface<CollectCase> {};

// CollectChildren is given a count of movable children that differs from the four the walk finds;
// it must report IDS_ERR_SORTCOUNT, never write past the array sized for that count, and leave
// every child in place under the parent.
TEST_P(CollectMismatchTest, ReportsAndLeavesTheTreeAsItWas) {
  host::Object* parent = AddTop({"parent"});
  AddAll(parent, {{"d"}, {"t", kNoSort}, {"c"}, {"b"}, {"a"}});  // four movable
  const std::vector<host::Object*> before = Children(parent);
  cSorter sorter;
  sorter.Init(doc_, false);
  EXPECT_EQ(sorter.CollectChildren(GetParam().expected, parent->GetDown()), IDS_ERR_SORTCOUNT);
  EXPECT_LE(sorter.count, GetParam().expected);  // never past the array
  EXPECT_EQ(Children(parent), before);
  for (const host::Object* o : before) EXPECT_EQ(o->GetUp(), parent);
  EXPECT_TRUE(host::test::Events().empty());
  sorter.Release();
}

// Every expected count here differs from the four movable children, in both directions and
// including zero.
const CollectCase kCollectCases[] = {
    {"walk_finds_more", 2}, {"walk_finds_one_more", 3}, {"walk_finds_none_expected", 0},
    {"walk_finds_fewer", 5}, {"walk_finds_far_fewer", 40},
};
INSTANTIATE_TEST_SUITE_P(Sorter, CollectMismatchTest, ::testing::ValuesIn(kCollectCases),
                         [](const auto& tc) { return std::string(tc.param.label); });

TEST_F(SorterTest, CollectingTheCountedChildrenTakesThemOut) {
  host::Object* parent = AddTop({"parent"});
  AddAll(parent, {{"d"}, {"t", kNoSort}, {"c"}});
  cSorter sorter;
  sorter.Init(doc_, false);
  // Two matches the two movable children d and c; on success they are taken out of the tree,
  // leaving only the tagged t.
  ASSERT_EQ(sorter.CollectChildren(2, parent->GetDown()), 0);
  ASSERT_EQ(sorter.count, 2);
  EXPECT_EQ(ChildNames(parent), (Names{"t"}));
  // Each item records its position in collection order, starts as not placed, holds a detached
  // object and a copy of that object's name.
  for (host::Int32 i = 0; i < sorter.count; ++i) {
    EXPECT_EQ(sorter.items[i].position, i);
    EXPECT_FALSE(sorter.items[i].placed);
    EXPECT_EQ(sorter.items[i].object->GetUp(), nullptr);
    EXPECT_EQ(sorter.items[i].name, sorter.items[i].object->GetName());
    sorter.items[i].object->InsertUnderLast(parent);  // back into the tree for the document to free
  }
  // Items are collected in tree order, skipping tagged children.
  EXPECT_EQ(sorter.items[0].name.Utf8(), "d");
  EXPECT_EQ(sorter.items[1].name.Utf8(), "c");
  sorter.Release();
}

TEST_F(SorterTest, AFailedItemArrayLeavesTheTreeUnchanged) {
  host::Object* root = AddTop({"root"});
  host::Object* y = Add(root, {"y"});
  AddAll(y, {{"d"}, {"c"}});
  host::Object* x = Add(root, {"x"});
  AddAll(x, {{"b"}, {"a"}});
  const host::Int64 reports = host::test::OutOfMemoryReports();
  cSorter sorter;
  sorter.Init(doc_, false);

  // As used here, (0, 1) makes the next allocation fail; SortChildren must then report
  // IDS_ERR_MEMORY, hold no array, log one out-of-memory report and leave y's children as they
  // were.
  host::test::FailAllocations(0, 1);
  EXPECT_EQ(sorter.SortChildren(y), IDS_ERR_MEMORY);
  EXPECT_EQ(sorter.items, nullptr);
  EXPECT_EQ(host::test::OutOfMemoryReports(), reports + 1);
  EXPECT_EQ(ChildNames(y), (Names{"d", "c"}));

  // The tree walk stops at the first failure: neither the later subtree nor the root is sorted.
  host::test::FailAllocations(0, 1);
  EXPECT_EQ(sorter.SortTree(root), IDS_ERR_MEMORY);
  EXPECT_EQ(ChildNames(y), (Names{"d", "c"}));
  EXPECT_EQ(ChildNames(x), (Names{"b", "a"}));
  EXPECT_EQ(ChildNames(root), (Names{"y", "x"}));
  EXPECT_TRUE(host::test::Events().empty());
  sorter.Release();
}

// ---- the selection ----

struct SelectionCase {
  const char* label;
  bool topLevel;        // the objects are top-level objects of the document, else children of "parent"
  bool sorterDocument;  // the sorter knows the document
  std::vector<ObjectDesc> objects;
  Names expected;
  int moves;
  bool undo = true;  // the sort is asked to record an undo entry for the parent
};
void PrintTo(const SelectionCase& c, std::ostream* os) { *os << c.label; }

class SortSelectionTest : public SorterTest, public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(SortSelectionTest, MovesTheSelectedToTheEndInNameOrder) {
  const SelectionCase& c = GetParam();
  host::Object* parent = c.topLevel ? nullptr : AddTop({"parent"});
  for (const ObjectDesc& desc : c.objects) {
    if (c.topLevel) {
      AddTop(desc);
    } else {
      Add(parent, desc);
    }
  }
  host::AtomArray* selection = host::AtomArray::Alloc();
  ASSERT_NE(selection, nullptr);
  doc_->GetActiveObjects(*selection, host::GETACTIVEOBJECTFLAGS::NONE);
  ASSERT_TRUE(host::StartUndo(doc_));

  cSorter sorter;
  sorter.Init(c.sorterDocument ? doc_ : nullptr, false);
  // SortSelection moves the selected objects to the end of their common parent, or of the document
  // when they are top-level, in name order; a document is not needed for top-level objects.
  EXPECT_EQ(sorter.SortSelection(selection, c.undo), 0);
  EXPECT_EQ(c.topLevel ? TopNames() : ChildNames(parent), c.expected);
  EXPECT_EQ(static_cast<int>(host::test::Events().size()), c.moves);
  const auto undo = host::test::UndoEntries(doc_);
  // An undo entry of type CHANGE for the parent is expected only when the objects have a parent,
  // something actually moved and undo was asked for.
  if (c.topLevel || c.moves == 0 || !c.undo) {
    EXPECT_TRUE(undo.empty());
  } else {
    ASSERT_EQ(undo.size(), 1u);
    EXPECT_EQ(undo[0].type, host::UNDOTYPE::CHANGE);
    EXPECT_EQ(undo[0].node.Get(), parent);
  }
  host::EndUndo(doc_);
  sorter.Release();
  host::AtomArray::Free(selection);
}

// The top-level selected c, a, b go after the unselected x and y as a, b, c, giving three moves; a
// tagged selected object stays where it is, and a single movable selected object is not moved.
const SelectionCase kSelectionCases[] = {
    {"top_level_to_the_document_end", true, true,
     {{"c", kSelected}, {"x"}, {"a", kSelected}, {"y"}, {"b", kSelected}}, {"x", "y", "a", "b", "c"}, 3},
    {"top_level_without_a_sorter_document", true, false,
     {{"c", kSelected}, {"x"}, {"a", kSelected}}, {"x", "a", "c"}, 2},
    {"top_level_only_selected", true, true, {{"b", kSelected}, {"a", kSelected}}, {"a", "b"}, 2},
    {"children_to_the_parent_end", false, true,
     {{"c", kSelected}, {"k"}, {"a", kSelected}, {"m"}}, {"k", "m", "a", "c"}, 2},
    {"tagged_selected_stays", false, true,
     {{"c", kSelected}, {"t", kSelected | kNoSort}, {"a", kSelected}, {"m"}}, {"t", "m", "a", "c"}, 2},
    {"one_selected_object", false, true, {{"c", kSelected}, {"a"}}, {"c", "a"}, 0},
    {"children_without_undo", false, true, {{"c", kSelected}, {"k"}, {"a", kSelected}}, {"k", "a", "c"}, 2, false},
};
INSTANTIATE_TEST_SUITE_P(Sorter, SortSelectionTest, ::testing::ValuesIn(kSelectionCases),
                         [](const auto& tc) { return std::string(tc.param.label); });

// A null selection, an empty one and a one-object selection all return 0 and move nothing; "a" is
// never added to the array, so it never counts.
TEST_F(SorterTest, ASelectionOfFewerThanTwoDoesNothing) {
  cSorter sorter;
  sorter.Init(doc_, false);
  EXPECT_EQ(sorter.SortSelection(nullptr, true), 0);
  host::AtomArray* selection = host::AtomArray::Alloc();
  ASSERT_NE(selection, nullptr);
  EXPECT_EQ(sorter.SortSelection(selection, true), 0);
  selection->Append(AddTop({"b"}));
  AddTop({"a"});
  EXPECT_EQ(sorter.SortSelection(selection, true), 0);
  EXPECT_EQ(TopNames(), (Names{"b", "a"}));
  EXPECT_TRUE(host::test::Events().empty());
  host::AtomArray::Free(selection);
  sorter.Release();
}

// Selected objects under different parents give IDS_ERR_SORTPARENT before anything moves or any
// undo entry is made.
TEST_F(SorterTest, ASelectionUnderDifferentParentsMovesNothing) {
  host::Object* p1 = AddTop({"p1"});
  host::Object* p2 = AddTop({"p2"});
  AddAll(p1, {{"d", kSelected}, {"c"}});
  AddAll(p2, {{"b", kSelected}, {"a"}});
  host::AtomArray* selection = host::AtomArray::Alloc();
  ASSERT_NE(selection, nullptr);
  doc_->GetActiveObjects(*selection, host::GETACTIVEOBJECTFLAGS::NONE);
  ASSERT_TRUE(host::StartUndo(doc_));
  cSorter sorter;
  sorter.Init(doc_, false);
  EXPECT_EQ(sorter.SortSelection(selection, true), IDS_ERR_SORTPARENT);
  EXPECT_EQ(ChildNames(p1), (Names{"d", "c"}));
  EXPECT_EQ(ChildNames(p2), (Names{"b", "a"}));
  EXPECT_TRUE(host::test::UndoEntries(doc_).empty());
  EXPECT_TRUE(host::test::Events().empty());
  host::EndUndo(doc_);
  host::AtomArray::Free(selection);
  sorter.Release();
}

// Here the first allocation inside SortSelection fails; the error comes back as IDS_ERR_MEMORY and
// the two selected children keep their order.
TEST_F(SorterTest, AFailedSelectionArrayMovesNothing) {
  AddAll(AddTop({"p"}), {{"b", kSelected}, {"a", kSelected}});
  host::AtomArray* selection = host::AtomArray::Alloc();
  ASSERT_NE(selection, nullptr);
  doc_->GetActiveObjects(*selection, host::GETACTIVEOBJECTFLAGS::NONE);
  cSorter sorter;
  sorter.Init(doc_, false);
  host::test::FailAllocations(0, 1);
  EXPECT_EQ(sorter.SortSelection(selection, true), IDS_ERR_MEMORY);
  EXPECT_EQ(ChildNames(doc_->GetFirstObject()), (Names{"b", "a"}));
  host::AtomArray::Free(selection);
  sorter.Release();
}

// ---- the command ----

class SorterCommandTest : public SorterTest {
 protected:
  // Runs the command on the fixture's document; the harness records what it does to the pointer,
  // undo groups, events and message boxes.
  bool Run() { return command_.Run(doc_); }
  cCommandSorter command_;
};

TEST_F(SorterCommandTest, WithoutADocumentItFails) {
  // Without a document Run fails before its StopThread call, and the menu entry is unavailable.
  EXPECT_FALSE(command_.Run(nullptr));
  EXPECT_TRUE(host::test::StopThreadCalls().empty());
  EXPECT_EQ(command_.MenuState(nullptr), 0);
}

// With nothing selected Run still succeeds and makes its one StopThread call, but it sets no
// pointer, opens no undo group, raises no events and shows no message.
TEST_F(SorterCommandTest, WithNothingSelectedNothingChanges) {
  host::Object* p = AddTop({"p"});
  AddAll(p, {{"b"}, {"a"}});
  EXPECT_EQ(command_.MenuState(doc_), 0);
  EXPECT_TRUE(Run());
  EXPECT_EQ(ChildNames(p), (Names{"b", "a"}));
  EXPECT_EQ(host::test::StopThreadCalls(), (std::vector<host::Int32>{7}));
  EXPECT_TRUE(host::test::MousePointerLog().empty());
  EXPECT_EQ(host::test::UndoGroupCount(doc_), 0);
  EXPECT_TRUE(host::test::Events().empty());
  EXPECT_TRUE(host::test::CoreEvents().empty());
  EXPECT_TRUE(host::test::NodeMessages().empty());
  EXPECT_TRUE(host::test::MessageBoxes().empty());
  EXPECT_TRUE(host::test::ConsoleLines().empty());
}

// The entry is enabled when any object is selected, however deep in the tree, including a
// top-level one.
TEST_F(SorterCommandTest, TheMenuEntryFollowsTheSelection) {
  host::Object* p = AddTop({"p"});
  host::Object* deep = Add(Add(p, {"q"}), {"r"});
  EXPECT_EQ(command_.MenuState(doc_), 0);
  deep->SetBit(host::BIT_ACTIVE);
  EXPECT_EQ(command_.MenuState(doc_), kEnabled);
  deep->DelBit(host::BIT_ACTIVE);
  p->SetBit(host::BIT_ACTIVE);
  EXPECT_EQ(command_.MenuState(doc_), kEnabled);
}

// Each selected object's subtree is sorted on its own; the selection step that follows fails
// because s1 and s2 have different parents, and that failure is shown as a warning while the
// subtree sorts are kept.
TEST_F(SorterCommandTest, SortsTheSubtreesAndWarnsAboutDifferentParents) {
  host::Object* p1 = AddTop({"p1"});
  host::Object* p2 = AddTop({"p2"});
  AddAll(p1, {{"z"}, {"s1", kSelected}});
  host::Object* s1 = Child(p1, "s1");
  host::Object* s2 = Add(p2, {"s2", kSelected});
  AddAll(s1, {{"b"}, {"a"}});
  AddAll(Child(s1, "b"), {{"y"}, {"x"}});
  AddAll(s2, {{"d"}, {"c"}});

  EXPECT_EQ(command_.MenuState(doc_), kEnabled);
  EXPECT_TRUE(Run());
  EXPECT_EQ(ChildNames(s1), (Names{"a", "b"}));
  EXPECT_EQ(ChildNames(Child(s1, "b")), (Names{"x", "y"}));
  EXPECT_EQ(ChildNames(s2), (Names{"c", "d"}));
  EXPECT_EQ(ChildNames(p1), (Names{"z", "s1"}));  // the selection step moved nothing
  EXPECT_EQ(s2->GetUp(), p2);

  ASSERT_EQ(host::test::MessageBoxes().size(), 1u);
  EXPECT_EQ(host::test::MessageBoxes()[0].text, host::GetResString(IDS_ERR_SORTPARENT).Utf8());
  EXPECT_EQ(host::test::MessageBoxes()[0].flags, kWarningBox);

  EXPECT_EQ(host::test::StopThreadCalls(), (std::vector<host::Int32>{7}));
  EXPECT_EQ(host::test::MousePointerLog(), (std::vector<host::Int32>{host::MOUSE_BUSY, host::MOUSE_NORMAL}));
  EXPECT_EQ(host::test::UndoGroupCount(doc_), 1);
  EXPECT_EQ(host::test::OpenUndoGroups(doc_), 0);
  const auto undo = host::test::UndoEntries(doc_);
  // One CHANGE entry per selected object whose subtree was sorted, in selection order, all inside
  // one undo group that is closed again.
  ASSERT_EQ(undo.size(), 2u);
  EXPECT_EQ(undo[0].type, host::UNDOTYPE::CHANGE);
  EXPECT_EQ(undo[0].node.Get(), s1);
  EXPECT_EQ(undo[1].type, host::UNDOTYPE::CHANGE);
  EXPECT_EQ(undo[1].node.Get(), s2);

  ASSERT_EQ(host::test::CoreEvents().size(), 1u);
  EXPECT_EQ(host::test::CoreEvents()[0].id, kObjectsMoved);
  EXPECT_EQ(host::test::CoreEvents()[0].p1, 0);
  EXPECT_EQ(host::test::CoreEvents()[0].p2, 0);
  ASSERT_EQ(host::test::NodeMessages().size(), 1u);
  EXPECT_EQ(host::test::NodeMessages()[0].id, host::MSG_UPDATE);
  EXPECT_EQ(host::test::NodeMessages()[0].node.Get(), doc_);
  EXPECT_FALSE(host::test::NodeMessages()[0].withData);
  EXPECT_EQ(host::test::Events().size(), 7u);  // six re-insertions and the closing update
}

// The subtree of c is sorted first, then the selected a and c move after m in name order.
TEST_F(SorterCommandTest, SortsSelectedTopLevelObjectsToTheEnd) {
  host::Object* c = AddTop({"c", kSelected});
  AddAll(c, {{"2"}, {"1"}});
  AddTop({"m"});
  AddTop({"a", kSelected});
  EXPECT_TRUE(Run());
  EXPECT_EQ(TopNames(), (Names{"m", "a", "c"}));
  EXPECT_EQ(ChildNames(c), (Names{"1", "2"}));
  EXPECT_TRUE(host::test::MessageBoxes().empty());
  EXPECT_EQ(host::test::UndoEntries(doc_).size(), 2u);  // the two objects; top-level objects have no parent
}

TEST_F(SorterCommandTest, AFailureIsShownAndTheNextSelectedObjectIsStillSorted) {
  host::Object* first = AddTop({"s1", kSelected});
  host::Object* y = Add(first, {"y"});
  AddAll(y, {{"d"}, {"c"}});
  host::Object* x = Add(first, {"x"});
  AddAll(x, {{"b"}, {"a"}});
  host::Object* second = AddTop({"s0", kSelected});
  AddAll(second, {{"f"}, {"e"}});

  // Sets up the first selected object's tree walk to fail while the second one's can still
  // allocate.
  host::test::FailAllocations(1, 1);  // the selection list is had; the first item array is not
  EXPECT_TRUE(Run());
  ASSERT_EQ(host::test::MessageBoxes().size(), 1u);
  EXPECT_EQ(host::test::MessageBoxes()[0].text, host::GetResString(IDS_ERR_MEMORY).Utf8());
  EXPECT_EQ(host::test::MessageBoxes()[0].flags, kStopBox);
  // The failed object's walk stopped at its first failure.
  EXPECT_EQ(ChildNames(y), (Names{"d", "c"}));
  EXPECT_EQ(ChildNames(x), (Names{"b", "a"}));
  EXPECT_EQ(ChildNames(first), (Names{"y", "x"}));
  EXPECT_EQ(ChildNames(second), (Names{"e", "f"}));
  // The selection step still runs after the failure: "s0" sorts before "s1", so s1 moves to the
  // end.
  EXPECT_EQ(TopNames(), (Names{"s0", "s1"}));
  EXPECT_EQ(host::test::MousePointerLog(), (std::vector<host::Int32>{host::MOUSE_BUSY, host::MOUSE_NORMAL}));
  EXPECT_EQ(host::test::OpenUndoGroups(doc_), 0);
}

}  // namespace
