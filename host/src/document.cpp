// Nodes, tags, objects and documents, and the list of documents the host keeps open.
#include "host/document.h"

#include <algorithm>
#include <new>

#include "host/memory.h"
#include "host/plugin.h"
#include "host/polygon.h"
#include "host/tags.h"
#include "host/unitscale.h"
#include "internal.h"

namespace host {
namespace {

// Only these object types can be allocated; Opolygon is handed to PolygonObject.
constexpr Int32 kObjectTypes[] = {Onull, Opolygon, Olight, Ocamera, Oinstance};
// Built-in tag types that Tag::Alloc accepts when no tag plugin is registered for the type.
constexpr Int32 kTagTypes[] = {Tpoint, Tpolygon, Tphong, Ttexture, Tuvw, Ttargetexpression};

template <std::size_t N>
bool Contains(const Int32 (&types)[N], Int32 type) {
  return std::find(std::begin(types), std::end(types), type) != std::end(types);
}

// docs keeps the open documents in insertion order. byActivation holds the same documents ordered
// by last activation, so its back is the active document.
struct OpenDocuments {
  std::vector<Document*> docs;
  std::vector<Document*> byActivation;  // the open documents, the active one (made active last) at the end
};
OpenDocuments g_open;

// Removes any earlier entry before appending, so each document appears once in the order.
void Activate(Document* doc) {
  auto& order = g_open.byActivation;
  order.erase(std::remove(order.begin(), order.end(), doc), order.end());
  order.push_back(doc);
}

// A closed active document hands over to the one that was active before it.
void DropFromOpenList(const Document* doc) {
  auto& docs = g_open.docs;
  const auto it = std::find(docs.begin(), docs.end(), doc);
  if (it == docs.end()) return;
  docs.erase(it);
  auto& order = g_open.byActivation;
  order.erase(std::remove(order.begin(), order.end(), doc), order.end());
}

}  // namespace

// ---- Node ----

Node::Node() : alive_(std::make_shared<int>(0)) {}

Node::~Node() = default;

void Node::AttachNodeData(std::unique_ptr<NodeData> data) { nodeData_ = std::move(data); }

// ---- Tag ----

Tag* Tag::Alloc(Int32 type) {
  const PluginRecord* record = FindPlugin(type);
  // A type counts as a plugin tag only when its record is a tag plugin with an allocator. Such a
  // plugin takes precedence over a built-in type with the same id.
  const bool plugin = record != nullptr && record->type == PLUGINTYPE::TAG && record->alloc != nullptr;
  if (!plugin && !Contains(kTagTypes, type)) return nullptr;
  // Built-in tags with data of their own.
  if (!plugin && type == Tuvw) return UVWTag::Alloc(0);
  if (!plugin && type == Ttexture) return TextureTag::Alloc();

  // Built with placement new in host memory, so Free runs the destructor and MemFree rather than
  // delete.
  void* block = MemAlloc(sizeof(Tag));
  if (block == nullptr) return nullptr;
  Tag* tag = new (block) Tag(type);
  if (plugin) {
    NodeData* data = record->alloc();
    if (data == nullptr) {
      Free(tag);
      return nullptr;
    }
    // Attached before InitParams, so the unique_ptr already owns the data when Free runs on
    // failure.
    tag->AttachNodeData(std::unique_ptr<NodeData>(data));
    if (!data->InitParams(tag)) {
      Free(tag);
      return nullptr;
    }
  }
  return tag;
}

// Detaches the tag from its owner's list before destroying it, and nulls the caller's pointer.
void Tag::Free(Tag*& tag) {
  if (tag == nullptr) return;
  tag->Remove();
  tag->~Tag();
  MemFree(tag);
  tag = nullptr;
}

void Tag::Remove() {
  if (owner_ == nullptr) return;
  auto& tags = owner_->tags_;
  tags.erase(std::remove(tags.begin(), tags.end(), this), tags.end());
  owner_ = nullptr;
}

// ---- Object ----

Object* Object::Alloc(Int32 type) {
  if (!Contains(kObjectTypes, type)) return nullptr;
  if (type == Opolygon) return PolygonObject::Alloc(0, 0);
  void* block = MemAlloc(sizeof(Object));
  if (block == nullptr) return nullptr;
  auto* object = new (block) Object(type);
  if (type == Ocamera) {
    Container* data = object->GetDataInstance();
    data->SetInt32(CAMERA_PROJECTION, 0);
    data->SetFloat(CAMERA_FOCAL_LENGTH, 36.0);
    data->SetFloat(CAMERA_APERTURE, 36.0);
  }
  if (type == Olight) *object->GetDataInstance() = internal::NewLightParameters();
  return object;
}

// Unlinks the object and frees each child, which frees that child's subtree and tags in turn. It
// then frees its own tags from the back. Tag::Free removes each tag from tags_, so both loops end.
void Object::Free(Object*& object) {
  if (object == nullptr) return;
  object->Remove();
  while (Object* child = object->firstChild_) {
    child->Remove();
    Free(child);
  }
  while (!object->tags_.empty()) {
    Tag* tag = object->tags_.back();
    Tag::Free(tag);
  }
  object->~Object();
  MemFree(object);
  object = nullptr;
}

// Only top-level objects carry document_, because Unlink clears it and InsertUnder never sets it.
// The walk therefore goes up to the root first.
Document* Object::GetDocument() const {
  const Object* top = this;
  while (top->parent_ != nullptr) top = top->parent_;
  return top->document_;
}

// True when other is this object or lies below it. The insert methods use it to refuse moves that
// would form a cycle, such as putting A under its own child B.
bool Object::IsSelfOrAncestorOf(const Object* other) const {
  for (const Object* o = other; o != nullptr; o = o->parent_) {
    if (o == this) return true;
  }
  return false;
}

// Repairs whichever pointer led to this object: the previous sibling's next_, else the parent's
// firstChild_, else the document's firstObject_. Afterwards every link is cleared.
void Object::Unlink() {
  if (prev_ != nullptr) {
    prev_->next_ = next_;
  } else if (parent_ != nullptr) {
    parent_->firstChild_ = next_;
  } else if (document_ != nullptr) {
    document_->firstObject_ = next_;
  }
  if (next_ != nullptr) next_->prev_ = prev_;
  parent_ = nullptr;
  document_ = nullptr;
  next_ = prev_ = nullptr;
}

void Object::Remove() { Unlink(); }

// Takes pred's parent and document, so an object placed after a top-level object is top-level too.
// The caller must have unlinked this object.
void Object::LinkAfter(Object* pred) {
  parent_ = pred->parent_;
  document_ = pred->document_;
  prev_ = pred;
  next_ = pred->next_;
  if (next_ != nullptr) next_->prev_ = this;
  pred->next_ = this;
}

void Object::InsertUnder(Object* parent) {
  if (parent == nullptr || IsSelfOrAncestorOf(parent)) return;
  Unlink();
  parent_ = parent;
  // Becomes the first child, ahead of any existing children.
  next_ = parent->firstChild_;
  if (next_ != nullptr) next_->prev_ = this;
  parent->firstChild_ = this;
}

void Object::InsertUnderLast(Object* parent) {
  if (parent == nullptr || IsSelfOrAncestorOf(parent)) return;
  Unlink();
  Object* last = parent->firstChild_;
  while (last != nullptr && last->next_ != nullptr) last = last->next_;
  // With no children yet, the object becomes the first child; otherwise it goes after the last
  // one.
  if (last == nullptr) {
    parent_ = parent;
    parent->firstChild_ = this;
  } else {
    LinkAfter(last);
  }
}

void Object::InsertAfter(Object* sibling) {
  if (sibling == nullptr || !sibling->IsInTree() || IsSelfOrAncestorOf(sibling)) return;
  Unlink();
  LinkAfter(sibling);
}

void Object::InsertBefore(Object* sibling) {
  if (sibling == nullptr || !sibling->IsInTree() || IsSelfOrAncestorOf(sibling)) return;
  Unlink();
  // A sibling with a predecessor reduces to inserting after that predecessor. Otherwise this
  // object becomes the new head of the parent's child list or of the document's top-level list.
  if (sibling->prev_ != nullptr) {
    LinkAfter(sibling->prev_);
    return;
  }
  parent_ = sibling->parent_;
  document_ = sibling->document_;
  next_ = sibling;
  sibling->prev_ = this;
  if (parent_ != nullptr) {
    parent_->firstChild_ = this;
  } else {
    document_->firstObject_ = this;
  }
}

Tag* Object::GetFirstTag() const { return tags_.empty() ? nullptr : tags_.front(); }

// Returns the nr-th tag of the type, counting from 0: with tags [Tphong, Tuvw, Tphong],
// GetTag(Tphong, 1) is the third tag. A negative nr never matches.
Tag* Object::GetTag(Int32 type, Int32 nr) const {
  for (Tag* tag : tags_) {
    if (tag->GetType() == type && nr-- == 0) return tag;
  }
  return nullptr;
}

Tag* Object::GetTagAt(Int32 index) const {
  if (index < 0 || index >= GetTagCount()) return nullptr;
  return tags_[static_cast<std::size_t>(index)];
}

// The tag is removed from any owner first, so it can move between objects or within this list. A
// pred that is null or not in this list puts the tag at the front, and tag == pred is ignored.
void Object::InsertTag(Tag* tag, Tag* pred) {
  if (tag == nullptr || tag == pred) return;
  tag->Remove();
  auto at = tags_.begin();
  if (pred != nullptr) {
    const auto it = std::find(tags_.begin(), tags_.end(), pred);
    if (it != tags_.end()) at = it + 1;
  }
  tags_.insert(at, tag);
  tag->owner_ = this;
}

Tag* Object::MakeTag(Int32 type, Tag* pred) {
  Tag* tag = Tag::Alloc(type);
  if (tag != nullptr) InsertTag(tag, pred);
  return tag;
}

// Does nothing when no such tag exists, since Tag::Free accepts nullptr.
void Object::KillTag(Int32 type, Int32 nr) {
  Tag* tag = GetTag(type, nr);
  Tag::Free(tag);
}

// ---- Document ----

Document* Document::Alloc() {
  void* block = MemAlloc(sizeof(Document));
  if (block == nullptr) return nullptr;
  auto* doc = new (block) Document();
  // New documents start with a unit scale of 1.0 centimetres.
  doc->documentSettings_.SetData(DOCUMENT_UNITSCALE, Value(UnitScaleData(1.0, DOCUMENT_UNIT_CM)));
  return doc;
}

Container* Document::GetSettingsInstance(Int32 kind) {
  // Only the document settings exist; any other kind yields nullptr.
  return kind == DOCUMENTSETTINGS_DOCUMENT ? &documentSettings_ : nullptr;
}

void Document::Free(Document*& doc) {
  if (doc == nullptr) return;
  // Leaving the open lists first means GetActiveDocument never returns the freed document.
  DropFromOpenList(doc);
  while (Object* object = doc->firstObject_) Object::Free(object);
  doc->~Document();
  MemFree(doc);
  doc = nullptr;
}

void Document::InsertObject(Object* object, Object* parent, Object* pred) {
  if (object == nullptr) return;
  // A predecessor takes priority and parent is then ignored. With neither, the object goes to the
  // front of the top-level list.
  if (pred != nullptr) {
    object->InsertAfter(pred);
    return;
  }
  if (parent != nullptr) {
    object->InsertUnder(parent);
    return;
  }
  object->Unlink();
  object->document_ = this;
  object->next_ = firstObject_;
  if (firstObject_ != nullptr) firstObject_->prev_ = object;
  firstObject_ = object;
}

namespace {

// Appends active objects in tree order. Below an active object the search continues only with
// CHILDREN, so with an active A above an active B, other flags yield [A] and CHILDREN yields [A,
// B].
void CollectActive(Object* object, AtomArray& list, GETACTIVEOBJECTFLAGS flags) {
  for (; object != nullptr; object = object->GetNext()) {
    const bool active = object->GetBit(BIT_ACTIVE);
    if (active) list.Append(object);
    if (!active || flags == GETACTIVEOBJECTFLAGS::CHILDREN) CollectActive(object->GetDown(), list, flags);
  }
}

void ClearActive(Object* object) {
  for (; object != nullptr; object = object->GetNext()) {
    object->DelBit(BIT_ACTIVE);
    ClearActive(object->GetDown());
  }
}

}  // namespace

void Document::GetActiveObjects(AtomArray& list, GETACTIVEOBJECTFLAGS flags) const {
  CollectActive(firstObject_, list, flags);
}

// Clears the active bit on every object, then sets it on one, so at most one object is active
// afterwards; nullptr just clears.
void Document::SetActiveObject(Object* object) {
  ClearActive(firstObject_);
  if (object != nullptr) object->SetBit(BIT_ACTIVE);
}

// ---- Node lists ----

AtomArray* AtomArray::Alloc() {
  void* block = MemAlloc(sizeof(AtomArray));
  if (block == nullptr) return nullptr;
  return new (block) AtomArray();
}

void AtomArray::Free(AtomArray*& list) {
  if (list == nullptr) return;
  list->~AtomArray();
  MemFree(list);
  list = nullptr;
}

Node* AtomArray::GetIndex(Int32 index) const {
  if (index < 0 || index >= GetCount()) return nullptr;
  return nodes_[static_cast<size_t>(index)];
}

// ---- Documents the host keeps ----

void InsertDocument(Document* doc) {
  if (doc == nullptr) return;
  // An already-open document is not added twice, but it is still made active.
  if (!IsDocumentOpen(doc)) g_open.docs.push_back(doc);
  Activate(doc);
}

Document* GetActiveDocument() { return g_open.byActivation.empty() ? nullptr : g_open.byActivation.back(); }

void SetActiveDocument(Document* doc) {
  if (IsDocumentOpen(doc)) Activate(doc);
}

bool IsDocumentOpen(const Document* doc) {
  return doc != nullptr && std::find(g_open.docs.begin(), g_open.docs.end(), doc) != g_open.docs.end();
}

// Returns a copy, so callers may free documents while iterating over it.
std::vector<Document*> GetDocuments() { return g_open.docs; }

// A document that is not open is left alone and gives false.
bool KillDocument(Document* doc) {
  if (!IsDocumentOpen(doc)) return false;
  Document::Free(doc);
  return true;
}

void CloseAllDocuments() {
  // Document::Free removes each document from g_open.docs, so taking the back each time ends the
  // loop.
  while (!g_open.docs.empty()) {
    Document* doc = g_open.docs.back();
    Document::Free(doc);
  }
}

namespace internal {
void ResetDocuments() { CloseAllDocuments(); }
}  // namespace internal

}  // namespace host
