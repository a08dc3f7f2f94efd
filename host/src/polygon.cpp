// Polygon objects and selections.
#include "host/polygon.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "host/memory.h"
#include "host/tags.h"
#include "scene_internal.h"

namespace host {
namespace {

// A block for count items with the first keep items of old copied in; the rest zero.
template <typename T>
bool Regrow(const T* old, Int32 keep, Int32 count, T** out) {
  *out = nullptr;
  // A zero count asks for no block: the call succeeds with *out left null, so an empty array is
  // held as a null pointer.
  if (count == 0) return true;
  T* block = NewArray<T>(count);
  if (block == nullptr) return false;
  // Callers pass keep as the smaller of the old and new counts, so the copy never runs past either
  // block.
  if (old != nullptr && keep > 0)
    std::memcpy(static_cast<void*>(block), old, sizeof(T) * static_cast<std::size_t>(keep));
  *out = block;
  return true;
}

}  // namespace

// ---- BaseSelect ----

bool BaseSelect::Select(Int32 index) {
  if (index < 0) return false;
  const auto i = static_cast<std::size_t>(index);
  // Selecting past the end grows the vector up to the index; e.g. Select(5) on 2 bits resizes to
  // 6, leaving bits 2 to 4 unselected.
  if (i >= bits_.size()) bits_.resize(i + 1, false);
  bits_[i] = true;
  return true;
}

bool BaseSelect::Deselect(Int32 index) {
  if (index < 0) return false;
  const auto i = static_cast<std::size_t>(index);
  // An index past the end is already unselected, so the call succeeds without growing the vector.
  if (i < bits_.size()) bits_[i] = false;
  return true;
}

bool BaseSelect::IsSelected(Int32 index) const {
  return index >= 0 && static_cast<std::size_t>(index) < bits_.size() && bits_[static_cast<std::size_t>(index)];
}

// Counts set bits, not the vector's size, so bits grown by Select and later cleared do not count.
Int32 BaseSelect::GetCount() const { return static_cast<Int32>(std::count(bits_.begin(), bits_.end(), true)); }

// ---- PolygonObject ----

PolygonObject* PolygonObject::Alloc(Int32 pointCount, Int32 polygonCount) {
  if (pointCount < 0 || polygonCount < 0) return nullptr;
  // The object is built with placement new in MemAlloc memory, so a failed resize hands it to
  // Object::Free instead of using delete.
  void* block = MemAlloc(sizeof(PolygonObject));
  if (block == nullptr) return nullptr;
  auto* op = new (block) PolygonObject();
  if (!op->ResizeObject(pointCount, polygonCount)) {
    Object* freed = op;
    Object::Free(freed);
    return nullptr;
  }
  return op;
}

PolygonObject::~PolygonObject() {
  MemFree(points_);
  MemFree(polygons_);
}

bool PolygonObject::ResizeObject(Int32 pointCount, Int32 polygonCount) {
  if (pointCount < 0 || polygonCount < 0) return false;
  // Only arrays whose count changes are regrown; an unchanged count keeps its block untouched.
  const bool newPoints = pointCount != pointCount_;
  const bool newPolygons = polygonCount != polygonCount_;

  // Every block is made before anything changes, so a failure leaves the object as it was.
  Vector* points = points_;
  CPolygon* polygons = polygons_;
  // UVW tags hold one entry per polygon, so they are collected and regrown only when the polygon
  // count changes.
  const std::vector<UVWTag*> uvws = newPolygons ? UVWTagsOf(*this) : std::vector<UVWTag*>();
  std::vector<UVWStruct*> entries(uvws.size(), nullptr);
  bool ok = !newPoints || Regrow(points_, std::min(pointCount, pointCount_), pointCount, &points);
  ok = ok && (!newPolygons || Regrow(polygons_, std::min(polygonCount, polygonCount_), polygonCount, &polygons));
  for (std::size_t i = 0; ok && i < uvws.size(); ++i) {
    ok = Regrow(uvws[i]->GetDataAddressR(), std::min(polygonCount, uvws[i]->GetDataCount()), polygonCount, &entries[i]);
  }
  // Rollback frees only blocks made here: a pointer still equal to its member was never replaced.
  if (!ok) {
    if (points != points_) MemFree(points);
    if (polygons != polygons_) MemFree(polygons);
    for (UVWStruct* e : entries) MemFree(e);
    return false;
  }

  if (newPoints) {
    MemFree(points_);
    points_ = points;
    pointCount_ = pointCount;
  }
  if (newPolygons) {
    MemFree(polygons_);
    polygons_ = polygons;
    polygonCount_ = polygonCount;
    // Each tag takes ownership of its regrown block, which holds exactly polygonCount entries.
    for (std::size_t i = 0; i < uvws.size(); ++i) SceneAccess::AdoptEntries(*uvws[i], entries[i], polygonCount);
    auto& bits = SceneAccess::Bits(polygonSelection_);
    // Selection bits for polygons that no longer exist are cut off; growing leaves the vector
    // short, which IsSelected reads as unselected.
    if (bits.size() > static_cast<std::size_t>(polygonCount)) bits.resize(static_cast<std::size_t>(polygonCount));
  }
  return true;
}

// Yields null when the object is not a PolygonObject, or is null.
PolygonObject* ToPoly(Object* object) { return dynamic_cast<PolygonObject*>(object); }
const PolygonObject* ToPoly(const Object* object) { return dynamic_cast<const PolygonObject*>(object); }

std::vector<UVWTag*> UVWTagsOf(const Object& op) {
  std::vector<UVWTag*> tags;
  for (Int32 i = 0; i < op.GetTagCount(); ++i) {
    if (auto* uvw = dynamic_cast<UVWTag*>(op.GetTagAt(i))) tags.push_back(uvw);
  }
  return tags;
}

}  // namespace host
