// Document layers: a tree of named layers under the document's layer root (host/scenelists.h).
// Objects refer to a layer through their layer link (Object::SetLayerObject).
#pragma once
#include "host/document.h"

namespace host {

constexpr Int32 Olayer = 110060;

class LayerObject : public Node {
 public:
  static LayerObject* Alloc();  // nullptr when memory fails
  // Takes the layer out of its tree first, then frees it with the layers under it. Objects on it
  // lose their layer link.
  static void Free(LayerObject*& layer);

  Int32 GetType() const override { return Olayer; }
  const String& GetName() const { return name_; }
  void SetName(const String& name) { name_ = name; }

  LayerObject* GetNext() const { return next_; }
  LayerObject* GetPred() const { return prev_; }
  LayerObject* GetUp() const { return parent_; }
  LayerObject* GetDown() const { return firstChild_; }
  // As the first child of parent; under itself or one of its own layers it does nothing.
  void InsertUnder(LayerObject* parent);
  void Remove();  // the caller owns it afterwards

  ~LayerObject() override;

 private:
  LayerObject() = default;
  friend class LayerRoot;
  void Unlink();
  void LinkFirst(LayerObject*& head, LayerObject* parent, LayerRoot* root);

  String name_;
  LayerRoot* root_ = nullptr;  // set on layers directly under a root
  LayerObject* parent_ = nullptr;
  LayerObject* firstChild_ = nullptr;
  LayerObject* next_ = nullptr;
  LayerObject* prev_ = nullptr;
};

}  // namespace host
