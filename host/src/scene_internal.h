// Access to the insides of the scene model for the host's own modelling code.
#pragma once
#include <cstring>
#include <type_traits>
#include <vector>

#include "host/memory.h"
#include "host/polygon.h"
#include "host/tags.h"
#include "internal.h"

namespace host {

// A copy of the first count items in a block of exactly that size, and the old block freed; when
// memory fails the old (larger) block is kept, which is still valid for count items.
template <typename T>
T* ShrinkBlock(T* block, Int32 count) {
  if (block == nullptr) return nullptr;
  if (count <= 0) {
    MemFree(block);
    return nullptr;
  }
  static_assert(std::is_trivially_copyable_v<T>, "blocks are fitted by copying their bytes");
  // Not cleared: every item is copied in. count is positive and at most the block's own count,
  // so its size is in range.
  auto* fitted = static_cast<T*>(internal::MemAllocUncleared(sizeof(T) * static_cast<std::size_t>(count)));
  if (fitted == nullptr) return block;
  std::memcpy(static_cast<void*>(fitted), block, sizeof(T) * static_cast<std::size_t>(count));
  MemFree(block);
  return fitted;
}

struct SceneAccess {
  static std::vector<bool>& Bits(BaseSelect& select) { return select.bits_; }

  // Fewer points or polygons, kept in the blocks they are in (the blocks are fitted afterwards).
  static void ShrinkPoints(PolygonObject& op, Int32 count) {
    op.points_ = ShrinkBlock(op.points_, count);
    op.pointCount_ = count;
  }
  static void ShrinkPolygons(PolygonObject& op, Int32 count) {
    op.polygons_ = ShrinkBlock(op.polygons_, count);
    op.polygonCount_ = count;
  }
  static void ShrinkEntries(UVWTag& tag, Int32 count) {
    tag.entries_ = ShrinkBlock(tag.entries_, count);
    tag.count_ = count;
  }
  // Puts a new block of entries in place (the tag takes it) and frees the old one.
  static void AdoptEntries(UVWTag& tag, UVWStruct* entries, Int32 count) {
    MemFree(tag.entries_);
    tag.entries_ = entries;
    tag.count_ = count;
  }
};

// The UVW tags of the object, in tag order.
std::vector<UVWTag*> UVWTagsOf(const Object& op);

}  // namespace host
