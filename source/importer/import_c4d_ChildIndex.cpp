#include "import_c4d_ChildIndex.h"

#include <cstring>

#include "import_c4d_Ids.h"

namespace {

// The first child of parent, or doc's first top-level object when parent is none; one is given.
host::Object* FirstChild(host::Document* doc, host::Object* parent) {
  return parent != nullptr ? parent->GetDown() : doc->GetFirstObject();
}

// The node whose children those are: the parent, or the document for the top level.
host::Node* Owner(host::Document* doc, host::Object* parent) {
  return parent != nullptr ? static_cast<host::Node*>(parent) : static_cast<host::Node*>(doc);
}

bool IsEmptyPolygon(const host::Object* object) {
  const host::PolygonObject* poly = host::ToPoly(object);
  return poly != nullptr && poly->GetPointCount() == 0 && poly->GetPolygonCount() == 0;
}

// Whether object is, right now, a child of that name of parent (at doc's top level when parent is
// none).
bool IsChildNamed(host::Object* object, host::Document* doc, host::Object* parent, const host::String& name) {
  return object->GetUp() == parent && (parent != nullptr || object->GetDocument() == doc) && object->GetName() == name;
}

bool IsProtected(const host::Object* object) { return object->GetTag(ID_UPDATE_TAG) != nullptr; }

// The record of parent's children in records, made afresh by one walk over them (add takes each
// child in order) when there is none, or only one of a node that is gone: a new node may have the
// address of a freed one.
template <typename Record, typename Add>
Record& WalkedRecord(std::unordered_map<const host::Node*, Record>& records, host::Document* doc,
                     host::Object* parent, Add add) {
  host::Node* owner = Owner(doc, parent);
  auto [at, made] = records.try_emplace(owner);
  Record& record = at->second;
  if (!made && record.parent.Get() == owner) return record;
  record = Record{};
  record.parent = host::Link(owner);
  for (host::Object* child = FirstChild(doc, parent); child != nullptr; child = child->GetNext()) add(record, child);
  return record;
}

// The record of owner's children in records, while it is one of that node; a record left by a
// node that is gone is dropped. nullptr when there is none: a parent not asked about yet is walked
// when it is, and the walk meets every child that is there by then.
template <typename Record>
Record* LiveRecord(std::unordered_map<const host::Node*, Record>& records, host::Node* owner) {
  const auto known = records.find(owner);
  if (known == records.end()) return nullptr;
  if (known->second.parent.Get() == owner) return &known->second;
  records.erase(known);
  return nullptr;
}

}  // namespace

bool cChildIndex::Keeps(host::Int32 type) { return type == host::Onull || type == host::Oinstance; }

// The type's bytes, then the name's: a fixed-length prefix, so no two pairs share a key.
std::string cChildIndex::Key(host::Int32 type, const host::String& name) {
  const std::string& text = name.Utf8();
  std::string key(sizeof type + text.size(), '\0');
  std::memcpy(key.data(), &type, sizeof type);
  std::memcpy(key.data() + sizeof type, text.data(), text.size());
  return key;
}

cChildIndex::Children& cChildIndex::ChildrenOf(host::Document* doc, host::Object* parent) {
  return WalkedRecord(parents_, doc, parent, [](Children& children, host::Object* child) {
    // The first of each type and name wins: later ones are never found.
    if (Keeps(child->GetType())) children.first.try_emplace(Key(child->GetType(), child->GetName()), child);
  });
}

host::Object* cChildIndex::Find(host::Document* doc, host::Object* parent, host::Int32 type,
                                const host::String& name) {
  if (parent == nullptr && doc == nullptr) return nullptr;
  if (!Keeps(type)) {
    // Not kept, so not known: the children are walked.
    for (host::Object* child = FirstChild(doc, parent); child != nullptr; child = child->GetNext()) {
      if (child->GetType() == type && child->GetName() == name) return child;
    }
    return nullptr;
  }
  const std::string key = Key(type, name);
  for (int attempt = 0; attempt < 2; ++attempt) {
    Children& children = ChildrenOf(doc, parent);
    const auto hit = children.first.find(key);
    if (hit == children.first.end()) return nullptr;
    // The link reads as none once the object is gone, so a freed object is never dereferenced.
    auto* object = static_cast<host::Object*>(hit->second.Get());
    if (object != nullptr && object->GetUp() == parent && object->GetType() == type && object->GetName() == name &&
        (parent != nullptr || object->GetDocument() == doc)) {
      return object;
    }
    // The tree changed behind the index's back: what it knew of this parent goes, and one walk
    // over the children as they are now answers.
    parents_.erase(Owner(doc, parent));
  }
  return nullptr;
}

cChildIndex::NamedObjects& cChildIndex::EmptyPolygonsOf(host::Document* doc, host::Object* parent) {
  return WalkedRecord(emptyPolygons_, doc, parent, [](NamedObjects& empty, host::Object* child) {
    if (IsEmptyPolygon(child)) empty.byName[child->GetName().Utf8()].emplace_back(child);
  });
}

host::Object* cChildIndex::FindEmptyPolygon(host::Document* doc, host::Object* parent, const host::String& name) {
  if (parent == nullptr && doc == nullptr) return nullptr;
  NamedObjects& empty = EmptyPolygonsOf(doc, parent);
  const auto list = empty.byName.find(name.Utf8());
  if (list == empty.byName.end()) return nullptr;
  std::deque<host::Link>& candidates = list->second;
  while (!candidates.empty()) {
    // The link reads as none once the object is gone, so a freed object is never dereferenced.
    auto* object = static_cast<host::Object*>(candidates.front().Get());
    if (object != nullptr && IsEmptyPolygon(object) && IsChildNamed(object, doc, parent, name)) return object;
    candidates.pop_front();  // refilled, gone, moved or renamed: the walk would pass it too
  }
  return nullptr;
}

cChildIndex::NamedObjects& cChildIndex::ProtectedOf(host::Document* doc, host::Object* parent) {
  return WalkedRecord(protected_, doc, parent, [](NamedObjects& kept, host::Object* child) {
    if (IsProtected(child)) kept.byName[Key(child->GetType(), child->GetName())].emplace_back(child);
  });
}

host::Object* cChildIndex::TakeProtected(host::Document* doc, host::Object* parent, host::Int32 type,
                                         const host::String& name) {
  if (parent == nullptr && doc == nullptr) return nullptr;
  NamedObjects& kept = ProtectedOf(doc, parent);
  const auto list = kept.byName.find(Key(type, name));
  if (list == kept.byName.end()) return nullptr;
  std::deque<host::Link>& candidates = list->second;
  while (!candidates.empty()) {
    // The link reads as none once the object is gone, so a freed object is never dereferenced.
    auto* object = static_cast<host::Object*>(candidates.front().Get());
    candidates.pop_front();  // taken, or gone, moved or renamed
    if (object != nullptr && IsProtected(object) && object->GetType() == type &&
        IsChildNamed(object, doc, parent, name)) {
      return object;
    }
  }
  return nullptr;
}

void cChildIndex::InsertedFirst(host::Document* doc, host::Object* object) {
  if (object == nullptr) return;
  host::Node* owner = Owner(doc, object->GetUp());
  if (IsEmptyPolygon(object)) {
    // A new empty polygon object comes before every other of its name.
    if (NamedObjects* empty = LiveRecord(emptyPolygons_, owner)) {
      empty->byName[object->GetName().Utf8()].emplace_front(object);
    }
    return;
  }
  if (!Keeps(object->GetType())) return;
  if (Children* children = LiveRecord(parents_, owner)) {
    children->first.insert_or_assign(Key(object->GetType(), object->GetName()), host::Link(object));
  }
}

void cChildIndex::Clear() {
  parents_.clear();
  emptyPolygons_.clear();
  protected_.clear();
}
