#include "import_c4d_ChildIndex.h"

#include <cstring>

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
  host::Node* owner = parent != nullptr ? static_cast<host::Node*>(parent) : static_cast<host::Node*>(doc);
  auto [at, made] = parents_.try_emplace(owner);
  Children& children = at->second;
  if (!made && children.parent.Get() == owner) return children;
  children.parent = host::Link(owner);
  children.first.clear();
  host::Object* child = parent != nullptr ? parent->GetDown() : doc->GetFirstObject();
  for (; child != nullptr; child = child->GetNext()) {
    // The first of each type and name wins: later ones are never found.
    if (Keeps(child->GetType())) children.first.try_emplace(Key(child->GetType(), child->GetName()), child);
  }
  return children;
}

host::Object* cChildIndex::Find(host::Document* doc, host::Object* parent, host::Int32 type,
                                const host::String& name) {
  if (parent == nullptr && doc == nullptr) return nullptr;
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
    parents_.erase(parent != nullptr ? static_cast<host::Node*>(parent) : static_cast<host::Node*>(doc));
  }
  return nullptr;
}

void cChildIndex::InsertedFirst(host::Document* doc, host::Object* object) {
  if (object == nullptr || !Keeps(object->GetType())) return;
  host::Object* parent = object->GetUp();
  host::Node* owner = parent != nullptr ? static_cast<host::Node*>(parent) : static_cast<host::Node*>(doc);
  const auto known = parents_.find(owner);
  // A parent not asked about yet is walked when it is, and the walk meets the object first.
  if (known == parents_.end()) return;
  if (known->second.parent.Get() != owner) {
    parents_.erase(known);
    return;
  }
  known->second.first.insert_or_assign(Key(object->GetType(), object->GetName()), host::Link(object));
}

void cChildIndex::Clear() { parents_.clear(); }
