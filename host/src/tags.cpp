// The built-in tags with data of their own, and the phong tag of an object.
#include "host/tags.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "host/material.h"
#include "host/memory.h"

namespace host {

// ---- UVWTag ----

UVWTag* UVWTag::Alloc(Int32 count) {
  // A negative count is refused before any memory is taken. A count of zero gives a tag with no
  // entries.
  if (count < 0) return nullptr;
  void* block = MemAlloc(sizeof(UVWTag));
  if (block == nullptr) return nullptr;
  auto* tag = new (block) UVWTag();
  // If the entry array cannot be made, the half-built tag is released through Tag::Free and the
  // caller gets null.
  if (!tag->Resize(count)) {
    Tag* freed = tag;
    Tag::Free(freed);
    return nullptr;
  }
  return tag;
}

UVWTag::~UVWTag() { MemFree(entries_); }

UVWStruct UVWTag::Get(Int32 index) const {
  // An index outside 0 to count minus one yields a default UVWStruct instead of reading past the
  // array, and Set ignores such an index.
  if (index < 0 || index >= count_) return UVWStruct{};
  return entries_[index];
}

void UVWTag::Set(Int32 index, const UVWStruct& uvw) {
  if (index >= 0 && index < count_) entries_[index] = uvw;
}

// Keeps the first min(old, new) entries: growing from 2 to 5 copies the 2 old entries, and
// shrinking from 5 to 2 keeps entries 0 and 1. A failed allocation returns false and leaves the
// old array and count as they were. A count of 0 frees the array and leaves entries_ null.
bool UVWTag::Resize(Int32 count) {
  if (count < 0) return false;
  if (count == count_) return true;
  UVWStruct* entries = nullptr;
  if (count > 0) {
    entries = NewArray<UVWStruct>(count);
    if (entries == nullptr) return false;
    const Int32 keep = std::min(count, count_);
    if (keep > 0)
      std::memcpy(static_cast<void*>(entries), entries_, sizeof(UVWStruct) * static_cast<std::size_t>(keep));
  }
  MemFree(entries_);
  entries_ = entries;
  count_ = count;
  return true;
}

// ---- TextureTag ----

TextureTag::TextureTag() : Tag(Ttexture) {
  Container* data = GetDataInstance();
  data->SetFloat(TEXTURETAG_LENGTH_U, 1.0);
  data->SetFloat(TEXTURETAG_LENGTH_V, 1.0);
  data->SetInt32(TEXTURETAG_PROJECTION, 0);
}

TextureTag* TextureTag::Alloc() {
  void* block = MemAlloc(sizeof(TextureTag));
  if (block == nullptr) return nullptr;
  return new (block) TextureTag();
}

void TextureTag::SetMaterial(Material* material) {
  // Null removes the link entry rather than storing a null link.
  if (material == nullptr) {
    GetDataInstance()->RemoveData(TEXTURETAG_MATERIAL);
    return;
  }
  GetDataInstance()->SetLink(TEXTURETAG_MATERIAL, material);
}

// Returns null when no link is stored or when the linked node is not a Material.
Material* TextureTag::GetMaterial() const { return dynamic_cast<Material*>(GetData().GetLink(TEXTURETAG_MATERIAL)); }

// ---- Phong ----

bool Object::SetPhong(bool on, bool angleLimit, double angle) {
  // Turning phong off removes the tag and reports success whether or not a tag existed.
  if (!on) {
    KillTag(Tphong);
    return true;
  }
  Tag* phong = GetTag(Tphong);
  if (phong == nullptr) {
    // An existing phong tag is reused, so repeated calls only overwrite its settings. A new one
    // gets the last tag in tags_ as its second argument, or null on an object with no tags.
    phong = MakeTag(Tphong, tags_.empty() ? nullptr : tags_.back());
    if (phong == nullptr) return false;
  }
  Container* data = phong->GetDataInstance();
  data->SetBool(PHONGTAG_ANGLE_LIMIT, angleLimit);
  data->SetFloat(PHONGTAG_ANGLE, angle);
  return true;
}

}  // namespace host
