// Materials, their shaders, and the documents' material lists.
#include "host/material.h"

#include <new>
#include <unordered_map>

#include "host/memory.h"

namespace host {

// ---- MaterialList ----

MaterialList::~MaterialList() {
  while (Material* material = first_) Material::Free(material);
}

void MaterialList::Insert(Material* material, Material* pred) {
  // Inserting a material after itself is refused; a pred from another list is ignored, so the
  // material goes first.
  if (material == nullptr || material == pred) return;
  if (pred != nullptr && pred->list_ != this) pred = nullptr;
  // Unlinks the material from any list first, this one included.
  material->Remove();
  material->list_ = this;
  material->prev_ = pred;
  // For a list A, B with pred A, the material gets prev A and next B, then B.prev and A.next point
  // to it. With no pred it goes ahead of first_.
  material->next_ = pred != nullptr ? pred->next_ : first_;
  if (material->next_ != nullptr) material->next_->prev_ = material;
  if (pred != nullptr) {
    pred->next_ = material;
  } else {
    first_ = material;
  }
}

// Linear search; the first material with an equal name wins.
Material* MaterialList::Search(const String& name) const {
  for (Material* m = first_; m != nullptr; m = m->next_) {
    if (m->GetName() == name) return m;
  }
  return nullptr;
}

// ---- Material ----

Material* Material::Alloc(Int32 type) {
  if (type != Mmaterial) return nullptr;
  void* block = MemAlloc(sizeof(Material));
  if (block == nullptr) return nullptr;
  return new (block) Material(type);
}

void Material::Free(Material*& material) {
  if (material == nullptr) return;
  material->Remove();
  material->~Material();
  MemFree(material);
  material = nullptr;
}

void Material::Remove() {
  // A material in no list has no neighbours to fix.
  if (list_ == nullptr) return;
  if (prev_ != nullptr) {
    prev_->next_ = next_;
  } else {
    list_->first_ = next_;
  }
  if (next_ != nullptr) next_->prev_ = prev_;
  list_ = nullptr;
  next_ = prev_ = nullptr;
}

MaterialChannel* Material::GetChannel(Int32 id) {
  // Valid ids are 0 to CHANNEL_COUNT - 1; any other id gives nullptr.
  if (id < 0 || id >= CHANNEL_COUNT) return nullptr;
  return &channels_[static_cast<std::size_t>(id)];
}

void Material::InsertShader(BaseShader* shader, BaseShader* pred) {
  if (shader == nullptr) return;
  // Follows Link's rules: a pred from another list makes the shader first.
  BaseShader::Link(shaders_, shader, pred);
}

namespace {

using ShaderMap = std::unordered_map<const Node*, Node*>;

// Re-points links to copied shaders at their copies, in every container below data.
void RelinkShaders(Container& data, const ShaderMap& copies) {
  // Recurses into nested containers. Only links whose target appears in copies are replaced; links
  // to anything else keep their target.
  for (Int32 i = 0; i < data.GetCount(); ++i) {
    Value* value = data.GetIndexData(i);
    if (value == nullptr) continue;
    if (Container* inner = value->GetContainer()) {
      RelinkShaders(*inner, copies);
    } else if (Node* linked = value->GetLink()) {
      const auto found = copies.find(linked);
      if (found != copies.end()) *value = Value(Link(found->second));
    }
  }
}

// Copies the shader with the shaders below it; nullptr (nothing kept) when memory fails.
BaseShader* CloneShader(const BaseShader& shader, ShaderMap& copies) {
  // Alloc refuses any type it does not accept, and that failure fails the whole clone.
  BaseShader* copy = BaseShader::Alloc(shader.GetType());
  if (copy == nullptr) return nullptr;
  copy->SetName(shader.GetName());
  *copy->GetDataInstance() = shader.GetData();
  // The original-to-copy mapping is recorded so that links anywhere in the cloned material can be
  // redirected afterwards.
  copies[&shader] = copy;
  BaseShader* last = nullptr;
  for (const BaseShader* child = shader.GetDown(); child != nullptr; child = child->GetNext()) {
    BaseShader* childCopy = CloneShader(*child, copies);
    if (childCopy == nullptr) {
      // Freeing the copy also frees the children already copied, through its child list's
      // destructor.
      BaseShader::Free(copy);
      return nullptr;
    }
    // Each child goes after the previous one, keeping the original order.
    copy->InsertShader(childCopy, last);
    last = childCopy;
  }
  return copy;
}

void RelinkShaderTree(BaseShader* shader, const ShaderMap& copies) {
  // Walks the siblings and recurses into each one's children, relinking every copied shader's
  // data.
  for (; shader != nullptr; shader = shader->GetNext()) {
    RelinkShaders(*shader->GetDataInstance(), copies);
    RelinkShaderTree(shader->GetDown(), copies);
  }
}

}  // namespace

Material* Material::GetClone() const {
  Material* copy = Material::Alloc(type_);
  if (copy == nullptr) return nullptr;
  copy->name_ = name_;
  *copy->GetDataInstance() = GetData();
  // Channels are copied by value here and relinked below.
  copy->channels_ = channels_;
  ShaderMap copies;
  BaseShader* last = nullptr;
  for (const BaseShader* shader = shaders_.GetFirst(); shader != nullptr; shader = shader->GetNext()) {
    BaseShader* shaderCopy = CloneShader(*shader, copies);
    if (shaderCopy == nullptr) {
      // Freeing the half-made copy also frees the shaders already cloned into its shader list.
      Material::Free(copy);
      return nullptr;
    }
    copy->InsertShader(shaderCopy, last);
    last = shaderCopy;
  }
  // Relinking waits until every shader is copied, because a link may point at any shader in the
  // tree, including one copied later.
  RelinkShaders(*copy->GetDataInstance(), copies);
  for (MaterialChannel& channel : copy->channels_) {
    // The channel's data is relinked in a copy and then set back.
    Container data = channel.GetData();
    RelinkShaders(data, copies);
    channel.SetData(data);
  }
  // Shaders may also link to other shaders, so their own data is relinked too.
  RelinkShaderTree(copy->shaders_.GetFirst(), copies);
  return copy;
}

// Only counts updates; both flags are ignored.
void Material::Update(bool /*preview*/, bool /*rendering*/) { ++updates_; }

// ---- Shaders ----

ShaderList::~ShaderList() {
  while (BaseShader* shader = first_) BaseShader::Free(shader);
}

BaseShader* BaseShader::Alloc(Int32 type) {
  if (type != Xbitmap && type != Xwrapper) return nullptr;
  void* block = MemAlloc(sizeof(BaseShader));
  if (block == nullptr) return nullptr;
  return new (block) BaseShader(type);
}

void BaseShader::Free(BaseShader*& shader) {
  if (shader == nullptr) return;
  shader->Remove();
  // Unlinks the shader before destroying it; destruction also frees its children through
  // children_.
  shader->~BaseShader();
  MemFree(shader);
  shader = nullptr;
}

BaseShader::~BaseShader() = default;

void BaseShader::Remove() {
  if (list_ == nullptr) return;
  if (prev_ != nullptr) {
    prev_->next_ = next_;
  } else {
    list_->first_ = next_;
  }
  if (next_ != nullptr) next_->prev_ = prev_;
  list_ = nullptr;
  next_ = prev_ = nullptr;
}

bool BaseShader::Contains(const BaseShader* other) const {
  if (other == this) return true;
  // Searches this shader's whole subtree recursively.
  for (const BaseShader* s = children_.GetFirst(); s != nullptr; s = s->next_) {
    if (s->Contains(other)) return true;
  }
  return false;
}

void BaseShader::InsertShader(BaseShader* shader, BaseShader* pred) {
  // shader->Contains(this) is true when this shader lies in the inserted shader's subtree;
  // inserting it then would make a cycle, so it is refused.
  if (shader == nullptr || shader->Contains(this)) return;
  Link(children_, shader, pred);
}

void BaseShader::Link(ShaderList& list, BaseShader* shader, BaseShader* pred) {
  if (shader == pred) return;
  // Same rules as MaterialList::Insert: a pred from another list is ignored, and the shader then
  // goes first.
  if (pred != nullptr && pred->list_ != &list) pred = nullptr;
  shader->Remove();
  shader->list_ = &list;
  shader->prev_ = pred;
  shader->next_ = pred != nullptr ? pred->next_ : list.first_;
  if (shader->next_ != nullptr) shader->next_->prev_ = shader;
  if (pred != nullptr) {
    pred->next_ = shader;
  } else {
    list.first_ = shader;
  }
}

}  // namespace host
