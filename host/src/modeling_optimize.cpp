// Command 227: welding points, removing degenerate polygons and unused points; and the
// compaction of points and polygons that the commands share.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "modeling_internal.h"
#include "scene_internal.h"

namespace host::modeling {
namespace {

bool Finite(const Vector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

double Distance2(const Vector& a, const Vector& b) {
  const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return dx * dx + dy * dy + dz * dz;
}

UInt32 Key(std::uint64_t x, std::uint64_t y, std::uint64_t z) {
  std::uint64_t h = x * 0x9E3779B97F4A7C15ULL;
  h ^= y * 0xC2B2AE3D27D4EB4FULL;
  h ^= z * 0x165667B19E3779F9ULL;
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDULL;
  h ^= h >> 33;
  return static_cast<UInt32>(h >> 32);
}

UInt32 CellKey(Int64 x, Int64 y, Int64 z) {
  return Key(static_cast<std::uint64_t>(x), static_cast<std::uint64_t>(y), static_cast<std::uint64_t>(z));
}

// The key of a place: adding 0.0 turns -0.0 into 0.0, the same place.
UInt32 PlaceKey(const Vector& p) {
  const auto bits = [](double v) {
    v += 0.0;
    std::uint64_t b = 0;
    std::memcpy(&b, &v, sizeof b);
    return b;
  };
  return Key(bits(p.x), bits(p.y), bits(p.z));
}

// Grid cells by key, each the head of a list (through next) of the points kept in it. Two cells
// with the same key share a list; that costs a few distance tests and nothing else, as every
// candidate's distance is tested anyway.
class CellTable {
 public:
  Int32 Find(UInt32 key) const {
    if (slots_.empty()) return -1;
    for (std::size_t i = key & mask_;; i = (i + 1) & mask_) {
      if (slots_[i].head < 0) return -1;
      if (slots_[i].key == key) return slots_[i].head;
    }
  }
  // Puts the point at the head of the cell's list.
  void Add(UInt32 key, Int32 point, std::vector<Int32>& next) {
    if ((used_ + 1) * 2 > slots_.size()) Grow();
    for (std::size_t i = key & mask_;; i = (i + 1) & mask_) {
      Slot& slot = slots_[i];
      if (slot.head < 0) {
        slot = Slot{key, point};
        ++used_;
        return;
      }
      if (slot.key == key) {
        next[static_cast<std::size_t>(point)] = slot.head;
        slot.head = point;
        return;
      }
    }
  }

 private:
  struct Slot {
    UInt32 key = 0;
    Int32 head = -1;
  };
  void Grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 1024 : old.size() * 2, Slot{});
    mask_ = slots_.size() - 1;
    for (const Slot& slot : old) {
      if (slot.head < 0) continue;
      std::size_t i = slot.key & mask_;
      while (slots_[i].head >= 0) i = (i + 1) & mask_;
      slots_[i] = slot;
    }
  }
  std::vector<Slot> slots_;
  std::size_t mask_ = 0;
  std::size_t used_ = 0;
};

// The cell of one coordinate and which neighbour cells may hold a point within the tolerance.
struct Axis {
  Int64 cell;
  int low;   // -1 when the cell below may hold one, else 0
  int high;  // +1 when the cell above may hold one, else 0
};

Axis Place(double coordinate, double cellSize, double reach) {
  // Division rounds, so a point may sit a hair outside the cell its quotient names; the slack
  // (far above that error for quotients up to 2^40) makes such a point look at both neighbours.
  constexpr double kSlack = 0x1p-10;
  const double q = coordinate / cellSize;
  const double cell = std::floor(q);
  const double within = q - cell;
  return Axis{static_cast<Int64>(cell), within <= reach + kSlack ? -1 : 0, within >= 1.0 - reach - kSlack ? 1 : 0};
}

// Tolerance 0: points weld with the kept point at the same place, found by the place itself.
void WeldSamePlace(const Vector* points, std::vector<Int32>& target) {
  const std::size_t n = target.size();
  CellTable places;
  std::vector<Int32> next(n, -1);
  for (std::size_t i = 0; i < n; ++i) {
    const Vector& p = points[i];
    if (!Finite(p)) continue;
    const UInt32 key = PlaceKey(p);
    Int32 same = places.Find(key);
    while (same >= 0 && !(Distance2(p, points[same]) <= 0.0)) same = next[static_cast<std::size_t>(same)];
    if (same >= 0) {
      target[i] = same;
    } else {
      places.Add(key, static_cast<Int32>(i), next);
    }
  }
}

}  // namespace

std::vector<Int32> WeldTargets(const Vector* points, Int32 count, double tolerance) {
  const auto n = static_cast<std::size_t>(count);
  std::vector<Int32> target(n);
  for (std::size_t i = 0; i < n; ++i) target[i] = static_cast<Int32>(i);
  if (!(tolerance >= 0.0) || n == 0) return target;
  if (tolerance == 0.0) {
    WeldSamePlace(points, target);
    return target;
  }

  // Cells at least twice the tolerance wide, so that a point reaches at most one neighbour per
  // axis; and no more than 2^40 cells across the largest coordinate, so that a point's place in
  // its cell is known well enough to tell which neighbours to look at. Kept points in one cell are
  // more than the tolerance apart, so a cell holds a few of them, unless the tolerance is below
  // 2^-41 of the largest coordinate: then the cells are wider than the tolerance needs.
  double largest = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const Vector& p = points[i];
    if (!Finite(p)) continue;
    largest = std::max({largest, std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
  }
  double cellSize = std::max({2.0 * tolerance, largest * 0x1p-40, DBL_MIN * 0x1p40});
  if (!std::isfinite(cellSize)) cellSize = DBL_MAX;
  const double reach = std::min(0.5, tolerance / cellSize);
  const double tolerance2 = tolerance * tolerance;

  CellTable cells;
  std::vector<Int32> next(n, -1);
  for (std::size_t i = 0; i < n; ++i) {
    const Vector& p = points[i];
    if (!Finite(p)) continue;
    const Axis ax = Place(p.x, cellSize, reach);
    const Axis ay = Place(p.y, cellSize, reach);
    const Axis az = Place(p.z, cellSize, reach);
    Int32 best = -1;
    for (int dx = ax.low; dx <= ax.high; ++dx) {
      for (int dy = ay.low; dy <= ay.high; ++dy) {
        for (int dz = az.low; dz <= az.high; ++dz) {
          for (Int32 k = cells.Find(CellKey(ax.cell + dx, ay.cell + dy, az.cell + dz)); k >= 0;
               k = next[static_cast<std::size_t>(k)]) {
            if ((best < 0 || k < best) && Distance2(p, points[k]) <= tolerance2) best = k;
          }
        }
      }
    }
    if (best >= 0) {
      target[i] = best;
    } else {
      cells.Add(CellKey(ax.cell, ay.cell, az.cell), static_cast<Int32>(i), next);
    }
  }
  return target;
}

void RemapPoints(PolygonObject& op, const std::vector<Int32>& target) {
  const Int32 count = op.GetPointCount();
  Vector* points = op.GetPointW();
  std::vector<Int32> newIndex(static_cast<std::size_t>(count), -1);
  Int32 kept = 0;
  for (Int32 i = 0; i < count; ++i) {
    if (target[static_cast<std::size_t>(i)] != i) continue;
    points[kept] = points[i];  // kept <= i: moving down in place is safe
    newIndex[static_cast<std::size_t>(i)] = kept++;
  }
  const auto to = [&](Int32 corner) {
    return newIndex[static_cast<std::size_t>(target[static_cast<std::size_t>(corner)])];
  };
  CPolygon* polygons = op.GetPolygonW();
  for (Int32 j = 0; j < op.GetPolygonCount(); ++j) {
    CPolygon& p = polygons[j];
    p = CPolygon(to(p.a), to(p.b), to(p.c), to(p.d));
  }
  SceneAccess::ShrinkPoints(op, kept);
}

void RemovePolygons(PolygonObject& op, const std::vector<std::uint8_t>& remove) {
  const Int32 count = op.GetPolygonCount();
  // A list of entries indexed by polygon (a UVW tag may hold fewer entries than there are polygons).
  const auto compact = [&](auto* items, Int32 itemCount) {
    Int32 kept = 0;
    for (Int32 i = 0; i < itemCount && i < count; ++i) {
      if (!remove[static_cast<std::size_t>(i)]) items[kept++] = items[i];
    }
    return kept;
  };
  SceneAccess::ShrinkPolygons(op, compact(op.GetPolygonW(), count));
  for (UVWTag* tag : UVWTagsOf(op)) {
    SceneAccess::ShrinkEntries(*tag, compact(tag->GetDataAddressW(), std::min(tag->GetDataCount(), count)));
  }
  std::vector<bool>& bits = SceneAccess::Bits(*op.GetPolygonS());
  std::vector<bool> kept;
  for (std::size_t i = 0; i < bits.size() && i < static_cast<std::size_t>(count); ++i) {
    if (!remove[i]) kept.push_back(bits[i]);
  }
  bits = std::move(kept);
}

void Optimize(PolygonObject& op, const OptimizeSettings& settings) {
  if (settings.weld) {
    const std::vector<Int32> target = WeldTargets(op.GetPointR(), op.GetPointCount(), settings.tolerance);
    bool welded = false;
    for (std::size_t i = 0; i < target.size() && !welded; ++i) welded = target[i] != static_cast<Int32>(i);
    if (welded) RemapPoints(op, target);
  }
  if (settings.removeDegenerate) {
    std::vector<std::uint8_t> remove(static_cast<std::size_t>(op.GetPolygonCount()), 0);
    bool any = false;
    const CPolygon* polygons = op.GetPolygonR();
    for (Int32 j = 0; j < op.GetPolygonCount(); ++j) {
      const CPolygon& p = polygons[j];
      const int distinct = 1 + (p.b != p.a) + (p.c != p.a && p.c != p.b) + (p.d != p.a && p.d != p.b && p.d != p.c);
      if (distinct < 3) {
        remove[static_cast<std::size_t>(j)] = 1;
        any = true;
      }
    }
    if (any) RemovePolygons(op, remove);
  }
  if (settings.removeUnused) {
    std::vector<Int32> target(static_cast<std::size_t>(op.GetPointCount()), -1);
    const CPolygon* polygons = op.GetPolygonR();
    for (Int32 j = 0; j < op.GetPolygonCount(); ++j) {
      const CPolygon& p = polygons[j];
      for (Int32 corner : {p.a, p.b, p.c, p.d}) target[static_cast<std::size_t>(corner)] = corner;
    }
    bool unused = false;
    for (std::size_t i = 0; i < target.size() && !unused; ++i) unused = target[i] < 0;
    if (unused) RemapPoints(op, target);
  }
}

}  // namespace host::modeling
