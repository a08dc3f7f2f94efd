// The work of the modelling commands on one polygon object (modeling.h describes it).
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/polygon.h"

namespace host::modeling {

struct OptimizeSettings {
  bool weld = false;
  double tolerance = 0.0;
  bool removeDegenerate = false;
  bool removeUnused = false;
};
void Optimize(PolygonObject& op, const OptimizeSettings& settings);

struct MergeSettings {
  double angle = 0.0;
  bool convexOnly = false;
};
void MergeTriangles(PolygonObject& op, const MergeSettings& settings);

// Whether any of the words that word(i) gives for i below count is not zero: the words are or'ed a
// block at a time, without a branch per word, which the compiler does several at a time; the
// blocks still end the look soon after the first.
template <typename Word>
bool AnyInBlocks(std::size_t count, Word word) {
  constexpr std::size_t kBlock = 1024;
  for (std::size_t first = 0; first < count; first += kBlock) {
    const std::size_t end = std::min(first + kBlock, count);
    UInt32 any = 0;
    for (std::size_t i = first; i < end; ++i) any |= word(i);
    if (any != 0) return true;
  }
  return false;
}

// For every point, the point it is welded into (its own index when it is kept).
std::vector<Int32> WeldTargets(const Vector* points, Int32 count, double tolerance);

// Takes out the polygons flagged in remove, with their UVW entries and selection state; the
// others keep their order.
void RemovePolygons(PolygonObject& op, const std::vector<std::uint8_t>& remove);

// Rebuilds the point array from target: target[i] == i keeps point i, -1 drops it (no polygon
// may use it), any other value sends every corner on point i to the kept point target[i], which
// comes before it. Kept points keep their order. Target is used up (it ends as the new indices).
void RemapPoints(PolygonObject& op, std::vector<Int32>& target);

}  // namespace host::modeling
