// The document model: object trees, tags, plug-in tags, node lifetimes and the open documents.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/host.h"
#include "host/testing.h"
#include "host_doc_fixture.h"

namespace {

using host::Document;
using host::Link;
using host::Object;
using host::Tag;

// Exercises the document model: objects held in sibling lists under a parent or at a document's
// top level, tags in order on an object, data objects of plug-in tags, Links that read null once
// their node is freed, and the host's list of open documents with an active one. Tests derive from
// kelvo_test::HostDocumentTest and work on its doc_. Null allocates a named null object without
// inserting it. The free function Children walks a sibling list and checks every backward link,
// parent and document on the way, so any test that compares its text also checks that the list is
// whole.
class HostDocuments : public kelvo_test::HostDocumentTest {
 protected:
  Object* Null(const char* name) {
    Object* o = Object::Alloc(host::Onull);
    EXPECT_NE(o, nullptr);
    o->SetName(name);
    return o;
  }

};

// The names of the children of parent (or of the document's top level), in order, checked
// against the backward links so that a broken list shows up.
std::string Children(const Document* doc, const Object* parent) {
  std::string names;
  const Object* prev = nullptr;
  // With parent null the walk starts at the document's first object, so the same helper checks the
  // top level; there every object's GetUp must be null.
  for (const Object* o = parent != nullptr ? parent->GetDown() : doc->GetFirstObject(); o != nullptr; o = o->GetNext()) {
    // The first node must have a null predecessor, and each later node must point back at the one
    // before it; otherwise the returned text names the break and the test's comparison fails.
    if (o->GetPred() != prev) return "broken at " + o->GetName().Utf8();
    if (o->GetUp() != parent) return "wrong parent at " + o->GetName().Utf8();
    if (o->GetDocument() != doc) return "wrong document at " + o->GetName().Utf8();
    names += o->GetName().Utf8();
    prev = o;
  }
  return names;
}

// InsertUnder prepends and InsertUnderLast appends: a, b and c inserted in turn read "cba", z then
// lands at the end, and InsertUnderLast also works on a parent without children. At the top level
// E reads before P because doc_->InsertObject puts each new object first as well.
TEST_F(HostDocuments, InsertUnderPutsEachNewChildFirst) {
  Object* p = Null("P");
  doc_->InsertObject(p);
  for (const char* name : {"a", "b", "c"}) Null(name)->InsertUnder(p);
  EXPECT_EQ(Children(doc_, p), "cba");
  Null("z")->InsertUnderLast(p);
  EXPECT_EQ(Children(doc_, p), "cbaz");

  Object* empty = Null("E");
  doc_->InsertObject(empty);
  Null("x")->InsertUnderLast(empty);
  EXPECT_EQ(Children(doc_, empty), "x");
  EXPECT_EQ(Children(doc_, nullptr), "EP");
}

TEST_F(HostDocuments, InsertBesideSiblingsAtEveryPlace) {
  Object* p = Null("P");
  doc_->InsertObject(p);
  Object* b = Null("b");
  b->InsertUnder(p);
  Null("c")->InsertAfter(b);   // after the last
  Null("a")->InsertBefore(b);  // before the first: the parent's first child changes
  // At this point the children are "abc", so c is the original third child, and C goes before it
  // even after B has been inserted between b and c.
  Object* c = p->GetDown()->GetNext()->GetNext();
  Null("B")->InsertAfter(b);   // in the middle
  Null("C")->InsertBefore(c);
  EXPECT_EQ(Children(doc_, p), "abBCc");

  // The same at the document's top level.
  Null("0")->InsertBefore(p);
  // 0 goes before P, which was the document's first object, so 0 becomes the first; 9 follows P as
  // the last.
  Null("9")->InsertAfter(p);
  EXPECT_EQ(Children(doc_, nullptr), "0P9");
}

// Q and P are both top-level with P first, and d, c, b, a put under P with InsertUnder read
// "abcd". The steps take a child out of the middle, the front, the back and finally the only one
// left, check what remains, and append each removed child under Q, so Q collects "badc".
TEST_F(HostDocuments, RemoveAndReinsertKeepBothListsWhole) {
  Object* p = Null("P");
  Object* q = Null("Q");
  doc_->InsertObject(q);
  doc_->InsertObject(p);
  for (const char* name : {"d", "c", "b", "a"}) Null(name)->InsertUnder(p);
  ASSERT_EQ(Children(doc_, p), "abcd");

  struct Step {
    const char* remove;  // the name of the child of P to take out
    const char* left;
  };
  const Step steps[] = {{"b", "acd"}, {"a", "cd"}, {"d", "c"}, {"c", ""}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.remove);
    Object* o = p->GetDown();
    while (o != nullptr && o->GetName() != host::String(step.remove)) o = o->GetNext();
    ASSERT_NE(o, nullptr);
    // Remove clears the parent, both sibling links and the document, and leaves the object to the
    // caller until it is inserted again or freed.
    o->Remove();
    EXPECT_EQ(o->GetUp(), nullptr);
    EXPECT_EQ(o->GetNext(), nullptr);
    EXPECT_EQ(o->GetPred(), nullptr);
    EXPECT_EQ(o->GetDocument(), nullptr);
    EXPECT_EQ(Children(doc_, p), step.left);
    o->InsertUnderLast(q);  // owned by the tree again
  }
  EXPECT_EQ(Children(doc_, q), "bad" "c");

  // Moving a whole subtree takes its children along.
  p->InsertUnder(q);
  // P comes first under Q because InsertUnder prepends, and it leaves the top level, which now
  // holds only Q.
  EXPECT_EQ(Children(doc_, q), "Pbadc");
  EXPECT_EQ(Children(doc_, nullptr), "Q");

  // Removing the first top-level object moves the document's first object on.
  Object* top = doc_->GetFirstObject();
  // Removing Q clears the document in its subtree as well, since its first child then reports
  // none. Freeing Q also frees its children.
  top->Remove();
  EXPECT_EQ(doc_->GetFirstObject(), nullptr);
  EXPECT_EQ(top->GetDown()->GetDocument(), nullptr);
  Object::Free(top);
}

// Each of these calls would place an object inside its own subtree: under itself, under its
// grandchild, or beside a node below it. All of them must leave the three lists exactly as built.
TEST_F(HostDocuments, InsertingIntoItselfOrBesideALooseObjectIsIgnored) {
  Object* p = Null("P");
  doc_->InsertObject(p);
  Object* child = Null("c");
  child->InsertUnder(p);
  Object* grandchild = Null("g");
  grandchild->InsertUnder(child);

  p->InsertUnder(grandchild);
  p->InsertUnder(p);
  p->InsertUnderLast(child);
  p->InsertAfter(grandchild);
  child->InsertBefore(grandchild);
  EXPECT_EQ(Children(doc_, nullptr), "P");
  EXPECT_EQ(Children(doc_, p), "c");
  EXPECT_EQ(Children(doc_, child), "g");

  Object* loose = Null("L");
  Object* other = Null("O");
  // loose is in no list, so there is no sibling list for other to join. Both calls leave the two
  // unlinked, and the test frees each of them itself.
  other->InsertAfter(loose);
  other->InsertBefore(loose);
  EXPECT_EQ(loose->GetNext(), nullptr);
  EXPECT_EQ(other->GetPred(), nullptr);
  Object::Free(loose);
  Object::Free(other);
}

// Freeing P while it is still in the document detaches it first, so S stays listed. The caller's
// pointer is left null, and the Links to P, its child, its grandchild and the grandchild's tag all
// read null. Document::Free then nulls doc_ as well and kills the Link to S, which was still in
// it.
TEST_F(HostDocuments, FreeTakesChildrenAndTagsAlongAndLinksGoDead) {
  Object* p = Null("P");
  Object* sibling = Null("S");
  doc_->InsertObject(sibling);
  doc_->InsertObject(p);
  Object* child = Null("c");
  child->InsertUnder(p);
  Object* grandchild = Null("g");
  grandchild->InsertUnder(child);
  Tag* tag = grandchild->MakeTag(host::Tphong);
  ASSERT_NE(tag, nullptr);

  const std::vector<Link> links = {Link(p), Link(child), Link(grandchild), Link(tag)};
  for (const Link& link : links) ASSERT_NE(link.Get(), nullptr);
  const Link siblingLink(sibling);

  Object::Free(p);  // still in the document: it is taken out first
  EXPECT_EQ(p, nullptr);
  for (const Link& link : links) EXPECT_EQ(link.Get(), nullptr);
  EXPECT_EQ(siblingLink.Get(), sibling);
  EXPECT_EQ(Children(doc_, nullptr), "S");

  Document::Free(doc_);
  EXPECT_EQ(doc_, nullptr);
  EXPECT_EQ(siblingLink.Get(), nullptr);
}

// MakeTag without a second argument puts the tag first; given a tag, it inserts right after that
// tag. That yields phong, uvw, texture, second. GetTag counts matches of a type from 0, so index 1
// of Ttexture is second and index 2 does not exist.
TEST_F(HostDocuments, TagsKeepTheirOrder) {
  Object* o = Null("o");
  doc_->InsertObject(o);
  Tag* uvw = o->MakeTag(host::Tuvw);
  Tag* phong = o->MakeTag(host::Tphong);           // first
  Tag* texture = o->MakeTag(host::Ttexture, uvw);  // after uvw
  Tag* second = o->MakeTag(host::Ttexture, texture);
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(o->GetTagCount(), 4);
  EXPECT_EQ(o->GetFirstTag(), phong);
  EXPECT_EQ(o->GetTagAt(1), uvw);
  EXPECT_EQ(o->GetTagAt(2), texture);
  EXPECT_EQ(o->GetTagAt(3), second);
  EXPECT_EQ(o->GetTagAt(4), nullptr);
  EXPECT_EQ(o->GetTag(host::Ttexture, 1), second);
  EXPECT_EQ(o->GetTag(host::Ttexture, 2), nullptr);
  EXPECT_EQ(o->GetTag(host::Tpoint), nullptr);
  EXPECT_EQ(texture->GetObject(), o);

  o->KillTag(host::Ttexture);  // the first of its type
  EXPECT_EQ(o->GetTagCount(), 3);
  EXPECT_EQ(o->GetTag(host::Ttexture), second);

  // A tag moves between objects; a removed one belongs to the caller.
  Object* other = Null("other");
  doc_->InsertObject(other);
  // InsertTag takes second out of o's list as it joins other's, so o drops from 3 tags to 2.
  other->InsertTag(second);
  EXPECT_EQ(o->GetTagCount(), 2);
  EXPECT_EQ(second->GetObject(), other);
  phong->Remove();
  EXPECT_EQ(phong->GetObject(), nullptr);
  EXPECT_EQ(o->GetFirstTag(), uvw);
  // phong was removed from its object, so nothing else frees it.
  Tag::Free(phong);
}

TEST_F(HostDocuments, OnlyKnownTypesAndAvailableMemoryMakeNodes) {
  // Unknown type ids give null for both objects and tags.
  EXPECT_EQ(Object::Alloc(123456), nullptr);
  EXPECT_EQ(Tag::Alloc(123456), nullptr);
  for (host::Int32 type : {host::Onull, host::Opolygon, host::Olight, host::Ocamera}) {
    Object* o = Object::Alloc(type);
    ASSERT_NE(o, nullptr) << type;
    EXPECT_EQ(o->GetType(), type);
    Object::Free(o);
  }

  // FailAllocations is armed again before each Alloc here, and every refused Alloc adds one to
  // OutOfMemoryReports, which gives 3.
  host::test::FailAllocations(0);
  EXPECT_EQ(Object::Alloc(host::Onull), nullptr);
  host::test::FailAllocations(0);
  EXPECT_EQ(Tag::Alloc(host::Tphong), nullptr);
  host::test::FailAllocations(0);
  EXPECT_EQ(Document::Alloc(), nullptr);
  EXPECT_EQ(host::test::OutOfMemoryReports(), 3);
}

// A plug-in tag type: the host makes its data object through the registration and initialises it.
struct ProbeTag : host::TagData {
  // made and freed count constructions and destructions across tests, so the test resets them.
  // initAnswer chooses what InitParams returns, and initNode records the node it was called with.
  static inline int made = 0;
  static inline int freed = 0;
  static inline bool initAnswer = true;
  static inline host::Node* initNode = nullptr;
  ProbeTag() { ++made; }
  ~ProbeTag() override { ++freed; }
  // Writes 7 under key 1000 in the node's own data container, so the test can see that
  // initialisation ran against the new tag.
  bool InitParams(host::Node* node) override {
    initNode = node;
    node->GetDataInstance()->SetInt32(1000, 7);
    return initAnswer;
  }
};
// These are the allocation callbacks given to RegisterTagPlugin; AllocNothing returns null, so its
// tag type has no data object to make.
host::NodeData* AllocProbe() { return new ProbeTag(); }
host::NodeData* AllocNothing() { return nullptr; }

// Two distinct ids, one for each tag type registered below.
constexpr host::Int32 kProbeTag = 1900001;
constexpr host::Int32 kEmptyTag = 1900002;

// MakeTag on a registered id calls the allocator and then InitParams with the new tag. After a
// refusal the data object is destroyed (made 2, freed 1) and no tag is added. A null data object
// gives no tag either, so o keeps only the probe tag and phong. Freeing o destroys the remaining
// probe data, which brings freed to 2.
TEST_F(HostDocuments, PluginTagsGetTheirDataObjectInitialised) {
  ProbeTag::made = ProbeTag::freed = 0;
  ProbeTag::initAnswer = true;
  ASSERT_TRUE(host::RegisterTagPlugin(kProbeTag, "Probe", 0, AllocProbe, "", nullptr, 0));
  ASSERT_TRUE(host::RegisterTagPlugin(kEmptyTag, "Empty", 0, AllocNothing, "", nullptr, 0));

  Object* o = Null("o");
  doc_->InsertObject(o);
  Tag* tag = o->MakeTag(kProbeTag);
  ASSERT_NE(tag, nullptr);
  EXPECT_EQ(ProbeTag::made, 1);
  EXPECT_EQ(ProbeTag::initNode, tag);
  EXPECT_EQ(tag->GetData().GetInt32(1000), 7);
  EXPECT_NE(dynamic_cast<ProbeTag*>(tag->GetNodeData()), nullptr);

  // Built-in tags have no data object.
  Tag* phong = o->MakeTag(host::Tphong);
  ASSERT_NE(phong, nullptr);
  EXPECT_EQ(phong->GetNodeData(), nullptr);

  // A refused initialisation or a failed allocation gives no tag; nothing is left behind.
  ProbeTag::initAnswer = false;
  EXPECT_EQ(o->MakeTag(kProbeTag), nullptr);
  EXPECT_EQ(ProbeTag::made, 2);
  EXPECT_EQ(ProbeTag::freed, 1);
  EXPECT_EQ(o->MakeTag(kEmptyTag), nullptr);
  EXPECT_EQ(o->GetTagCount(), 2);

  Object::Free(o);
  EXPECT_EQ(ProbeTag::freed, 2);
}

// InsertDocument appends to the open list and makes the document active. SetActiveDocument ignores
// the fixture's doc_, which the host does not keep. KillDocument frees a kept document, so its
// Link dies, and returns false for one that is not kept. Reset frees whatever is still kept.
TEST_F(HostDocuments, TheHostKeepsOpenDocumentsAndAnActiveOne) {
  EXPECT_EQ(host::GetActiveDocument(), nullptr);
  Document* a = Document::Alloc();
  Document* b = Document::Alloc();
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  a->SetDocumentName("a");
  host::InsertDocument(a);
  host::InsertDocument(b);
  EXPECT_EQ(host::GetActiveDocument(), b);
  EXPECT_EQ(host::GetDocuments(), (std::vector<Document*>{a, b}));

  host::SetActiveDocument(doc_);  // not kept by the host: ignored
  EXPECT_EQ(host::GetActiveDocument(), b);
  host::SetActiveDocument(a);
  EXPECT_EQ(host::GetActiveDocument(), a);

  const Link linkA(a);
  EXPECT_TRUE(host::KillDocument(a));
  EXPECT_EQ(linkA.Get(), nullptr);
  EXPECT_FALSE(host::IsDocumentOpen(a));
  EXPECT_EQ(host::GetActiveDocument(), b);
  EXPECT_FALSE(host::KillDocument(doc_));

  // A kept document freed directly leaves the list too.
  Document::Free(b);
  EXPECT_TRUE(host::GetDocuments().empty());
  EXPECT_EQ(host::GetActiveDocument(), nullptr);

  Document* c = Document::Alloc();
  host::InsertDocument(c);
  const Link linkC(c);
  host::test::Reset();
  EXPECT_EQ(linkC.Get(), nullptr);
  EXPECT_EQ(host::GetActiveDocument(), nullptr);
}

// The host remembers the order in which documents were active. Killing c goes back to a, the
// document active before c, rather than to b at the end of the list; after that comes b, then
// none.
TEST_F(HostDocuments, ClosingTheActiveDocumentActivatesTheOneActiveBeforeIt) {
  Document* a = Document::Alloc();
  Document* b = Document::Alloc();
  Document* c = Document::Alloc();
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ASSERT_NE(c, nullptr);
  host::InsertDocument(a);
  host::InsertDocument(b);
  host::SetActiveDocument(a);
  host::InsertDocument(c);  // shown after a load: active, the last in the list
  EXPECT_TRUE(host::KillDocument(c));
  EXPECT_EQ(host::GetActiveDocument(), a) << "not b, which stands last in the list";
  EXPECT_TRUE(host::KillDocument(a));
  EXPECT_EQ(host::GetActiveDocument(), b);
  EXPECT_TRUE(host::KillDocument(b));
  EXPECT_EQ(host::GetActiveDocument(), nullptr);
}

}  // namespace
