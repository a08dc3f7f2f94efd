// Access to the insides of the scene model for the host's own modelling code.
#pragma once
#include <type_traits>
#include <vector>

#include "host/memory.h"
#include "host/polygon.h"
#include "host/tags.h"
#include "internal.h"

namespace host {

// The block fitted to its first count items, which stay (a heap block that shrinks by a quarter or
// less is left as it is). It shrinks where it lies: a welded or merged object keeps a third to a
// half of its points, polygons and UVW entries, and a fitted copy was a second block of that size,
// fresh memory and a copy of every item, on top of the first while the copy ran.
template <typename T>
T* ShrinkBlock(T* block, Int32 count) {
  if (block == nullptr) return nullptr;
  if (count <= 0) {
    MemFree(block);
    return nullptr;
  }
  static_assert(std::is_trivially_copyable_v<T>, "blocks may move with their bytes");
  // count is positive and at most the block's own count, so its size is in range.
  return static_cast<T*>(internal::MemShrink(block, sizeof(T) * static_cast<std::size_t>(count)));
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
