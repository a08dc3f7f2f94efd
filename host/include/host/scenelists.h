// The heads of a document's material list and layer tree. Documents hold them by value; the
// materials and layers themselves are in host/material.h and host/layer.h.
#pragma once
#include "host/string.h"

namespace host {

class Document;
class LayerObject;
class Material;

// The document's materials, in list order. The list owns the materials inserted into it.
class MaterialList {
 public:
  explicit MaterialList(Document* owner) : owner_(owner) {}
  MaterialList(const MaterialList&) = delete;
  MaterialList& operator=(const MaterialList&) = delete;
  ~MaterialList();

  Material* GetFirst() const { return first_; }
  // After pred when it is in this list, else at the head. The material leaves its old list first.
  void Insert(Material* material, Material* pred = nullptr);
  // The first material whose name equals the name exactly (letter case counts); nullptr when none.
  Material* Search(const String& name) const;

 private:
  friend class Material;
  Document* owner_;
  Material* first_ = nullptr;
};

// The root of the document's layer tree. The root owns the layers inserted under it.
class LayerRoot {
 public:
  LayerRoot() = default;
  LayerRoot(const LayerRoot&) = delete;
  LayerRoot& operator=(const LayerRoot&) = delete;
  ~LayerRoot();

  LayerObject* GetFirst() const { return first_; }
  // The layer leaves its old place first.
  void InsertFirst(LayerObject* layer);
  void InsertLast(LayerObject* layer);
  // The first layer directly under the root whose name equals the name exactly; nullptr when none.
  LayerObject* SearchLayer(const String& name) const;

  // False once a test took the root away (host::test::RemoveLayerRoot).
  bool IsPresent() const { return present_; }

 private:
  friend class LayerObject;
  friend void RemoveLayerRootOf(LayerRoot& root);
  void FreeAll();
  LayerObject* first_ = nullptr;
  bool present_ = true;
};

}  // namespace host
