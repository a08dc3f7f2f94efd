// Layers, the documents' layer roots, and the objects' layer links.
#include "host/layer.h"

#include <new>

#include "host/memory.h"
#include "host/testing_scene.h"

namespace host {

// ---- LayerRoot ----

LayerRoot::~LayerRoot() { FreeAll(); }

// Freeing a layer unlinks it from first_ through its destructor, so the loop ends once the list is
// empty; each layer's children go with it.
void LayerRoot::FreeAll() {
  while (LayerObject* layer = first_) LayerObject::Free(layer);
}

void LayerRoot::InsertFirst(LayerObject* layer) {
  if (layer == nullptr) return;
  // Unlinking first lets a layer already in some list, this one included, leave it cleanly;
  // otherwise its old neighbours would still point at it.
  layer->Unlink();
  layer->LinkFirst(first_, nullptr, this);
}

void LayerRoot::InsertLast(LayerObject* layer) {
  if (layer == nullptr) return;
  layer->Unlink();
  LayerObject* last = first_;
  while (last != nullptr && last->next_ != nullptr) last = last->next_;
  if (last == nullptr) {
    layer->LinkFirst(first_, nullptr, this);
    return;
  }
  // next_ is already null from Unlink, and parent_ stays null, which marks a top-level layer.
  layer->root_ = this;
  layer->prev_ = last;
  last->next_ = layer;
}

LayerObject* LayerRoot::SearchLayer(const String& name) const {
  for (LayerObject* l = first_; l != nullptr; l = l->GetNext()) {
    if (l->GetName() == name) return l;
  }
  return nullptr;
}

void RemoveLayerRootOf(LayerRoot& root) {
  root.FreeAll();
  root.present_ = false;
}

// ---- LayerObject ----

LayerObject* LayerObject::Alloc() {
  void* block = MemAlloc(sizeof(LayerObject));
  if (block == nullptr) return nullptr;
  // The object lives in MemAlloc memory, so it must go through Free (destructor, then MemFree),
  // never delete.
  return new (block) LayerObject();
}

void LayerObject::Free(LayerObject*& layer) {
  if (layer == nullptr) return;
  layer->~LayerObject();
  MemFree(layer);
  layer = nullptr;
}

LayerObject::~LayerObject() {
  Unlink();
  while (LayerObject* child = firstChild_) Free(child);
}

void LayerObject::Unlink() {
  if (prev_ != nullptr) {
    prev_->next_ = next_;
  } else if (parent_ != nullptr) {
    parent_->firstChild_ = next_;
  } else if (root_ != nullptr) {
    root_->first_ = next_;
  }
  if (next_ != nullptr) next_->prev_ = prev_;
  parent_ = nullptr;
  root_ = nullptr;
  next_ = prev_ = nullptr;
}

void LayerObject::Remove() { Unlink(); }

void LayerObject::LinkFirst(LayerObject*& head, LayerObject* parent, LayerRoot* root) {
  parent_ = parent;
  root_ = root;
  prev_ = nullptr;
  next_ = head;
  if (next_ != nullptr) next_->prev_ = this;
  head = this;
}

void LayerObject::InsertUnder(LayerObject* parent) {
  if (parent == nullptr) return;
  // Refuses a parent that is this layer or lies below it, which would make a cycle.
  for (const LayerObject* l = parent; l != nullptr; l = l->parent_) {
    if (l == this) return;
  }
  Unlink();
  // Becomes the parent's first child; children carry no root pointer.
  LinkFirst(parent->firstChild_, parent, nullptr);
}

// ---- The objects' layer links ----

LayerObject* Object::GetLayerObject() const { return dynamic_cast<LayerObject*>(layer_.Get()); }

void Object::SetLayerObject(LayerObject* layer) { layer_ = Link(layer); }

namespace test {
void RemoveLayerRoot(Document* doc) {
  LayerRoot* root = doc != nullptr ? doc->GetLayerObjectRoot() : nullptr;
  if (root != nullptr) RemoveLayerRootOf(*root);
}
}  // namespace test

}  // namespace host
