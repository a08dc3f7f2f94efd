// Selections, node lists, cameras with their target tags, the view's scene camera, and undo
// entries of objects that are freed afterwards: what the commands and the camera builder lean on.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/testing.h"
#include "host_doc_fixture.h"
#include "host/view.h"

namespace {

using host::AtomArray;
using host::Document;
using host::GETACTIVEOBJECTFLAGS;
using host::Link;
using host::Object;
using host::Tag;

// Builds on the shared fixture that supplies doc_, the document every helper here fills.
class HostSelection : public kelvo_test::HostDocumentTest {
 protected:
  // Makes an object of the given type and inserts it as the last child of parent, or at the end of
  // the top level. It is also recorded in named_ under its name, so a later object with the same
  // name replaces the earlier entry.
  Object* Make(host::Int32 type, const char* name, Object* parent = nullptr) {
    Object* o = Object::Alloc(type);
    EXPECT_NE(o, nullptr);
    o->SetName(name);
    if (parent != nullptr) {
      o->InsertUnderLast(parent);
    } else {
      // Walks to the last top-level object so the new one goes after it; in an empty document last
      // stays null and the object becomes the first.
      Object* last = doc_->GetFirstObject();
      while (last != nullptr && last->GetNext() != nullptr) last = last->GetNext();
      // Top-level objects end up in the order they were made, which the tree-order cases below
      // rely on.
      doc_->InsertObject(o, nullptr, last);
    }
    named_[name] = o;
    return o;
  }
  Object* Null(const char* name, Object* parent = nullptr) { return Make(host::Onull, name, parent); }

  // A tree with nesting on both sides of the top level:
  //   A ( A1 ( A1a ), A2 ( A2a ) ), B ( B1 ), C
  void BuildTree() {
    Object* a = Null("A");
    Object* a1 = Null("A1", a);
    Null("A1a", a1);
    Object* a2 = Null("A2", a);
    Null("A2a", a2);
    Object* b = Null("B");
    Null("B1", b);
    Null("C");
  }

  // Returns the selected objects' names in the order GetActiveObjects gives them, joined by single
  // spaces. An entry that is not an Object shows as "?". The list is freed before returning.
  std::string Collect(GETACTIVEOBJECTFLAGS flags) const {
    AtomArray* list = AtomArray::Alloc();
    EXPECT_NE(list, nullptr);
    doc_->GetActiveObjects(*list, flags);
    std::string names;
    for (host::Int32 i = 0; i < list->GetCount(); ++i) {
      const auto* o = dynamic_cast<const Object*>(list->GetIndex(i));
      names += (names.empty() ? "" : " ") + (o != nullptr ? o->GetName().Utf8() : std::string("?"));
    }
    AtomArray::Free(list);
    return names;
  }

  // Objects by name, filled by Make; at() throws on a name that was never made.
  std::map<std::string, Object*> named_;
};

// ---------------------------------------------------------------- selections

TEST_F(HostSelection, ActiveObjectsComeInTreeOrderAndNoneStopsBelowASelectedOne) {
  BuildTree();
  // none: a selected object hides its selected descendants; children: they are listed too. Results
  // follow tree order, not selection order: selecting C then A gives "A C". With A and A2a
  // selected, none gives "A" because A2a is below A, and children gives "A A2a".
  const struct {
    std::vector<const char*> selected;
    const char* none;
    const char* children;
  } cases[] = {
      {{}, "", ""},
      {{"C", "A"}, "A C", "A C"},
      {{"A", "A1", "A1a", "A2a", "B1", "C"}, "A B1 C", "A A1 A1a A2a B1 C"},
      {{"A1a", "A2"}, "A1a A2", "A1a A2"},
      {{"A2a", "A2", "B"}, "A2 B", "A2 A2a B"},
      {{"A1", "B1"}, "A1 B1", "A1 B1"},
      {{"A", "A2a"}, "A", "A A2a"},
  };
  for (const auto& k : cases) {
    std::string trace;
    for (const char* name : k.selected) trace += std::string(name) + " ";
    SCOPED_TRACE("selected: " + trace);
    // Clears every selection, so each case starts from nothing.
    doc_->SetActiveObject(nullptr);
    // SetBit adds to the selection without touching other objects.
    for (const char* name : k.selected) named_.at(name)->SetBit(host::BIT_ACTIVE);
    EXPECT_EQ(Collect(GETACTIVEOBJECTFLAGS::NONE), k.none);
    EXPECT_EQ(Collect(GETACTIVEOBJECTFLAGS::CHILDREN), k.children);
  }
}

TEST_F(HostSelection, SetActiveObjectSelectsOnlyThatObject) {
  BuildTree();
  for (const char* name : {"A", "A1a", "A2", "B1", "C"}) named_.at(name)->SetBit(host::BIT_ACTIVE);

  // Selecting one object clears all other bits, nested ones included.
  doc_->SetActiveObject(named_.at("A2a"));
  EXPECT_EQ(Collect(GETACTIVEOBJECTFLAGS::CHILDREN), "A2a") << "nested selections are cleared as well";
  for (const auto& [name, object] : named_) EXPECT_EQ(object->GetBit(host::BIT_ACTIVE), name == "A2a") << name;

  doc_->SetActiveObject(nullptr);
  EXPECT_EQ(Collect(GETACTIVEOBJECTFLAGS::CHILDREN), "");

  Object* b = named_.at("B");
  b->SetBit(host::BIT_ACTIVE);
  // DelBit removes the bit that SetBit just set.
  b->DelBit(host::BIT_ACTIVE);
  EXPECT_FALSE(b->GetBit(host::BIT_ACTIVE));
}

TEST_F(HostSelection, ASelectedObjectOutsideTheDocumentIsNotCollected) {
  BuildTree();
  Object* a1 = named_.at("A1");
  a1->SetBit(host::BIT_ACTIVE);
  // Removing A1 takes it out of the document, so it is no longer collected.
  a1->Remove();
  EXPECT_EQ(Collect(GETACTIVEOBJECTFLAGS::CHILDREN), "");
  EXPECT_TRUE(a1->GetBit(host::BIT_ACTIVE)) << "the bit belongs to the object";
  // Back in the tree under C, it counts again; its child A1a was never selected, so none gives A1
  // alone.
  a1->InsertUnderLast(named_.at("C"));
  EXPECT_EQ(Collect(GETACTIVEOBJECTFLAGS::NONE), "A1");
}

TEST_F(HostSelection, NodeListsAreBoundedAndOwnNothing) {
  Object* a = Null("A");
  Object* b = Null("B");
  AtomArray* list = AtomArray::Alloc();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetCount(), 0);
  // Reading past the end gives nullptr, even on an empty list and at both Int32 extremes.
  EXPECT_EQ(list->GetIndex(0), nullptr);
  list->Append(a);
  list->Append(b);
  ASSERT_EQ(list->GetCount(), 2);
  const struct {
    host::Int32 index;
    Object* expected;
  } reads[] = {{-1, nullptr}, {0, a}, {1, b}, {2, nullptr}, {INT32_MIN, nullptr}, {INT32_MAX, nullptr}};
  for (const auto& r : reads) EXPECT_EQ(list->GetIndex(r.index), r.expected) << "index " << r.index;

  // Flush empties the list, which then reads like a new one.
  list->Flush();
  EXPECT_EQ(list->GetCount(), 0);
  EXPECT_EQ(list->GetIndex(0), nullptr);

  list->Append(a);
  // A link to a shows whether freeing the list touched a.
  const Link link(a);
  // Free takes the pointer itself and sets it to nullptr.
  AtomArray::Free(list);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(link.Get(), a) << "freeing the list leaves its nodes alone";
  AtomArray::Free(list);  // a second free does nothing

  // After this, Alloc returns nullptr instead of a list.
  host::test::FailAllocations(0);
  AtomArray* none = AtomArray::Alloc();
  EXPECT_EQ(none, nullptr);
}

// ---------------------------------------------------------------- cameras and views

TEST_F(HostSelection, ANewCameraHasItsDefaultParameters) {
  Object* camera = Make(host::Ocamera, "Camera");
  const host::Container& data = camera->GetData();
  // Each entry's type is checked as well as its value, since a getter with a default could hide a
  // missing or wrongly typed entry.
  ASSERT_NE(data.GetData(host::CAMERA_PROJECTION), nullptr);
  EXPECT_EQ(data.GetData(host::CAMERA_PROJECTION)->GetType(), host::DA::INT32);
  EXPECT_EQ(data.GetInt32(host::CAMERA_PROJECTION, -1), 0);
  ASSERT_NE(data.GetData(host::CAMERA_FOCAL_LENGTH), nullptr);
  EXPECT_EQ(data.GetData(host::CAMERA_FOCAL_LENGTH)->GetType(), host::DA::FLOAT);
  EXPECT_DOUBLE_EQ(data.GetFloat(host::CAMERA_FOCAL_LENGTH), 36.0);
  ASSERT_NE(data.GetData(host::CAMERA_APERTURE), nullptr);
  EXPECT_EQ(data.GetData(host::CAMERA_APERTURE)->GetType(), host::DA::FLOAT);
  EXPECT_DOUBLE_EQ(data.GetFloat(host::CAMERA_APERTURE), 36.0);

  // Only cameras get camera parameters; a null, a light and a polygon object have no focal length.
  for (host::Int32 type : {host::Onull, host::Olight, host::Opolygon}) {
    Object* other = Make(type, "other");
    EXPECT_EQ(other->GetData().GetData(host::CAMERA_FOCAL_LENGTH), nullptr) << "type " << type;
  }
}

TEST_F(HostSelection, ATargetTagLinksItsTargetWeakly) {
  Object* camera = Make(host::Ocamera, "Camera");
  Object* target = Null("Camera.Target");
  Tag* tag = camera->MakeTag(host::Ttargetexpression);
  ASSERT_NE(tag, nullptr);
  // Written through the data instance and read back through GetData, both reaching the same
  // container.
  tag->GetDataInstance()->SetLink(host::TARGETTAG_LINK, target);
  EXPECT_EQ(tag->GetData().GetLink(host::TARGETTAG_LINK), target);

  target->InsertUnder(camera);  // moving the target keeps the link
  EXPECT_EQ(tag->GetData().GetLink(host::TARGETTAG_LINK), target);

  // Freeing the target empties the link without removing the entry.
  Object::Free(target);
  EXPECT_EQ(tag->GetData().GetLink(host::TARGETTAG_LINK), nullptr);
  ASSERT_NE(tag->GetData().GetData(host::TARGETTAG_LINK), nullptr);
  EXPECT_EQ(tag->GetData().GetData(host::TARGETTAG_LINK)->GetType(), host::DA::LINK) << "the entry stays a link";
}

TEST_F(HostSelection, AViewFollowsTheSceneCameraUntilTheCameraIsGone) {
  // Only an inserted document gets a view; doc_ is never inserted, so it has none.
  Document* shown = Document::Alloc();
  host::InsertDocument(shown);
  host::View* view = host::GetActiveView(shown);
  ASSERT_NE(view, nullptr);
  // The keep-camera entry starts at 0 as an INT32.
  const host::Value* keep = view->GetData().GetData(host::VIEW_KEEP_CAMERA);
  ASSERT_NE(keep, nullptr);
  EXPECT_EQ(keep->GetType(), host::DA::INT32);
  EXPECT_EQ(keep->GetInt32(-1), 0);
  host::Value asked;
  ASSERT_TRUE(view->GetParameter(host::DescID(host::VIEW_KEEP_CAMERA), asked)) << "readable as a parameter too";
  EXPECT_EQ(asked.GetType(), host::DA::INT32);
  EXPECT_EQ(asked.GetInt32(-1), 0);
  EXPECT_EQ(view->GetSceneCamera(), nullptr);
  EXPECT_FALSE(view->SceneCameraAnimated());

  Object* camera = Object::Alloc(host::Ocamera);
  shown->InsertObject(camera);
  // Without the second argument the scene camera is set as not animated; passing true marks it
  // animated.
  view->SetSceneCamera(camera);
  EXPECT_EQ(view->GetSceneCamera(), camera);
  EXPECT_FALSE(view->SceneCameraAnimated());
  view->SetSceneCamera(camera, true);
  EXPECT_TRUE(view->SceneCameraAnimated());
  EXPECT_EQ(host::GetActiveView(shown), view) << "the document keeps its view";

  // Freeing the camera empties the view's scene camera.
  Object::Free(camera);
  EXPECT_EQ(view->GetSceneCamera(), nullptr);

  view->SetSceneCamera(nullptr);
  EXPECT_EQ(view->GetSceneCamera(), nullptr);
  EXPECT_EQ(host::GetActiveView(doc_), nullptr) << "a document that is not shown has no view";
}

// ---------------------------------------------------------------- undo of freed objects

// Freed while its group is still open, with a new object made right after (which may take the
// freed block): the entry keeps its snapshot and never reaches the new object.
TEST_F(HostSelection, AnUndoEntryOutlivesTheObjectItRecords) {
  // A holds Gone, and Gone holds Child.
  Object* a = Null("A");
  Object* gone = Null("Gone", a);
  Null("Child", gone);

  // StartUndo opens a group; each AddUndo is recorded in order, and they all fall in group 1.
  ASSERT_TRUE(host::StartUndo(doc_));
  ASSERT_TRUE(host::AddUndo(doc_, host::UNDOTYPE::DELETEOBJ, gone));
  ASSERT_TRUE(host::AddUndo(doc_, host::UNDOTYPE::CHANGE, a));
  // Gone is freed while its entry is still in the open group.
  Object::Free(gone);
  // A new object made right after the free may take Gone's memory.
  Object* again = Null("Again", a);
  ASSERT_TRUE(host::AddUndo(doc_, host::UNDOTYPE::NEWOBJ, again));
  ASSERT_TRUE(host::EndUndo(doc_));

  const auto entries = host::test::UndoEntries(doc_);
  ASSERT_EQ(entries.size(), 3u);
  const struct {
    host::UNDOTYPE type;
    const char* name;
    Object* node;
  } expected[] = {{host::UNDOTYPE::DELETEOBJ, "Gone", nullptr},
                  {host::UNDOTYPE::CHANGE, "A", a},
                  {host::UNDOTYPE::NEWOBJ, "Again", again}};
  // Each entry keeps the type, node type and name taken when it was added. The freed object's link
  // reads nullptr instead of reaching Again.
  for (size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE("entry " + std::to_string(i));
    EXPECT_EQ(entries[i].group, 1);
    EXPECT_EQ(entries[i].type, expected[i].type);
    EXPECT_EQ(entries[i].nodeType, host::Onull);
    EXPECT_EQ(entries[i].name, expected[i].name);
    EXPECT_EQ(entries[i].node.Get(), expected[i].node);
  }
}

}  // namespace
