// Command 227: welding points, removing degenerate polygons and unused points; and the
// compaction of points and polygons that the commands share.
#include <algorithm>
#include <atomic>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>

#include "modeling_internal.h"
#include "scene_internal.h"

namespace host::modeling {
namespace {

bool Finite(const Vector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Whether every point is finite: then the weld's loops skip the test per point. A coordinate is not
// finite exactly when its exponent bits are all set, so that adding one to its exponent carries
// into the top bit; one pass over the coordinates as words, which the compiler does several at a
// time.
bool AllFinite(const Vector* points, std::size_t n) {
  constexpr std::uint64_t kExponent = 0x7FF0000000000000ULL;
  constexpr std::uint64_t kExponentOne = 0x0010000000000000ULL;
  constexpr std::uint64_t kCarry = 0x8000000000000000ULL;
  static_assert(sizeof(Vector) == 3 * sizeof(std::uint64_t));
  const auto* bytes = reinterpret_cast<const unsigned char*>(points);
  std::uint64_t carries = 0;
  for (std::size_t i = 0; i < 3 * n; ++i) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, bytes + i * sizeof bits, sizeof bits);
    carries |= (bits & kExponent) + kExponentOne;
  }
  return (carries & kCarry) == 0;
}

double Distance2(const Vector& a, const Vector& b) {
  const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return dx * dx + dy * dy + dz * dz;
}

// A place or a grid cell: three 64-bit words. Places are the coordinates' bits; a cell is, per
// axis, its tier and its index in that tier (below).
struct PlaceKey {
  std::uint64_t x = 0, y = 0, z = 0;
  bool operator==(const PlaceKey&) const = default;
};

// The seed of the hash of keys, different in every run, so that no file can choose places whose
// keys collide: the keys themselves are compared in full, but colliding hashes would still pile
// them into one probe sequence.
std::uint64_t HashSeed() {
  static std::atomic<std::uint64_t> counter{0};
  const auto now = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  std::uint64_t seed = now ^ (counter.fetch_add(1) * 0x9E3779B97F4A7C15ULL);
  static const std::uint64_t process = [] {
    std::random_device device;
    return (static_cast<std::uint64_t>(device()) << 32) ^ device();
  }();
  return seed ^ process;
}

std::uint64_t Mix(std::uint64_t h) {
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDULL;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ULL;
  h ^= h >> 33;
  return h;
}

// The two halves of the full product of two words, folded into one: a multiply that mixes every
// bit of both into the upper half (a keyed hash of two words where one of them is a secret).
std::uint64_t Fold(std::uint64_t a, std::uint64_t b) {
  __extension__ using Wide = unsigned __int128;
  const Wide product = static_cast<Wide>(a) * b;
  return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
}

// The smallest table: an import fills and welds up to a million objects of a few points each, and a
// larger start would be cleared for each of them.
constexpr std::size_t kFewestSlots = 16;

// The size of a table of at least this many slots: a power of two, at least kFewestSlots.
std::size_t TableSize(std::size_t atLeast) {
  std::size_t size = kFewestSlots;
  while (size < atLeast) size *= 2;
  return size;
}

// Moves the used slots (head not negative) of an open-addressing table into one of size slots (a
// power of two), each at the first free place from its hash; empty fills the free ones.
template <typename Slot>
void Rehash(std::vector<Slot>& slots, std::size_t size, const Slot& empty, std::size_t& mask) {
  std::vector<Slot> old = std::move(slots);
  slots.assign(size, empty);
  mask = size - 1;
  for (const Slot& slot : old) {
    if (slot.head < 0) continue;
    std::size_t i = slot.hash & mask;
    while (slots[i].head >= 0) i = (i + 1) & mask;
    slots[i] = slot;
  }
}

// Kept points by key, each key the head of a list (through next) of the points kept under it.
// A slot holds the head and the upper half of the key's hash; the slot's place in the table comes
// from that half too, so growing the table never goes back to the points (a load from a far place
// each). The key of a slot is worked out from its head point (keyOf) only when the halves match,
// so the table stays small and different keys never share a list.
template <typename KeyOf>
class KeyTable {
 public:
  explicit KeyTable(KeyOf keyOf)
      : keyOf_(keyOf), seed_(HashSeed()), seedY_(Mix(seed_ ^ 1)), seedZ_(Mix(seed_ ^ 2) | 1) {}

  // The hash of a key, for Find, FindOrAdd and Prefetch; taken a word at a time, so that keys
  // that share their first words share that work. Each step folds a full product with a word of
  // this run's seed (two multiplies per key, where a mix per word took three and their shifts):
  // without the seed, no file can tell which keys share a hash.
  UInt32 Hash(const PlaceKey& key) const { return HashZ(HashY(HashX(key.x), key.y), key.z); }
  std::uint64_t HashX(std::uint64_t x) const { return x ^ seed_; }
  std::uint64_t HashY(std::uint64_t hx, std::uint64_t y) const { return Fold(hx, y ^ seedY_); }
  UInt32 HashZ(std::uint64_t hxy, std::uint64_t z) const {
    return static_cast<UInt32>(Fold(hxy ^ z, seedZ_) >> 32);
  }
  // Asks for the slot of a key that is about to be looked up (the table is far larger than the
  // caches at a million points).
  void Prefetch(UInt32 hash) const {
    if (!slots_.empty()) __builtin_prefetch(&slots_[hash & mask_]);
  }
  Int32 Find(const PlaceKey& key, UInt32 hash) const {
    if (slots_.empty()) return -1;
    for (std::size_t i = hash & mask_;; i = (i + 1) & mask_) {
      const Slot& slot = slots_[i];
      if (slot.head < 0) return -1;
      if (slot.hash == hash && keyOf_(slot.head) == key) return slot.head;
    }
  }
  // The head of the key's list; a key not there yet gets the point as its only entry (-1 back).
  Int32 FindOrAdd(const PlaceKey& key, UInt32 hash, Int32 point) {
    bool added = false;
    const Slot& slot = Place(key, hash, point, added);
    return added ? -1 : slot.head;
  }
  // Puts the point at the head of the list of its key.
  void Add(const PlaceKey& key, UInt32 hash, Int32 point, std::vector<Int32>& next) {
    bool added = false;
    Slot& slot = Place(key, hash, point, added);
    if (added) return;
    next[static_cast<std::size_t>(point)] = slot.head;
    slot.head = point;
  }
  // Room for this many keys before the table first grows.
  void Reserve(std::size_t keys) {
    if (keys * 2 > slots_.size()) Resize(keys * 2);
  }

 private:
  struct Slot {
    UInt32 hash = 0;
    Int32 head = -1;
  };
  // The slot of the key; a key not there yet gets a slot with the point as its head (added set).
  Slot& Place(const PlaceKey& key, UInt32 hash, Int32 point, bool& added) {
    if ((used_ + 1) * 2 > slots_.size()) Grow();
    for (std::size_t i = hash & mask_;; i = (i + 1) & mask_) {
      Slot& slot = slots_[i];
      if (slot.head < 0) {
        slot = Slot{hash, point};
        ++used_;
        added = true;
        return slot;
      }
      if (slot.hash == hash && keyOf_(slot.head) == key) return slot;
    }
  }
  void Grow() { Resize(slots_.empty() ? kFewestSlots : slots_.size() * 2); }
  // To the first power of two of at least this many slots; the entries go along.
  void Resize(std::size_t atLeast) { Rehash(slots_, TableSize(atLeast), Slot{}, mask_); }
  KeyOf keyOf_;
  std::uint64_t seed_;
  std::uint64_t seedY_;
  std::uint64_t seedZ_;
  std::vector<Slot> slots_;
  std::size_t mask_ = 0;
  std::size_t used_ = 0;
};

template <typename KeyOf>
KeyTable<KeyOf> MakeKeyTable(KeyOf keyOf) {
  return KeyTable<KeyOf>(keyOf);
}

std::uint64_t Bits(double v) {
  v += 0.0;  // -0.0 and 0.0 are the same place
  std::uint64_t b = 0;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

PlaceKey PlaceOf(const Vector& p) { return PlaceKey{Bits(p.x), Bits(p.y), Bits(p.z)}; }

// The grid of the weld with a tolerance, one axis at a time. Cells are powers of two: the smallest
// one at least twice the tolerance (2^baseExp) for coordinates below 2^(baseExp + kTierSpan), and
// for larger coordinates 2^(e - kTierSpan) in the tier e of the coordinates in [2^(e-1), 2^e).
// So a cell adapts to the points actually there: one point far away leaves the others in cells of
// their own size; a coordinate's place in its tier is an exact integer below 2^51; and a cell holds
// few kept points on every axis (few distinct coordinates fit in a cell of a high tier, and kept
// points of the base tier lie more than the tolerance apart).
constexpr int kTierSpan = 50;
constexpr int kTierBits = 12;  // tiers are exponents, offset to be positive
constexpr int kTierOffset = 1100;
constexpr std::uint64_t kCellMask = (std::uint64_t{1} << (64 - kTierBits)) - 1;

struct AxisCell {
  int tier;
  Int64 cell;
};

struct Grid {
  Grid(int base, double widened)
      : baseTier(base), tolerance(widened), baseBound(std::ldexp(1.0, base)), baseScale(1.0 / CellSize(base)) {}

  int baseTier;       // the tier of every coordinate below 2^baseTier
  double tolerance;   // widened a little: a neighbour cell too many costs a lookup, one too few a weld
  double baseBound;   // 2^baseTier
  double baseScale;   // 1 / the base cell, a power of two: multiplying by it is exact

  int TierOf(double magnitude) const {
    if (magnitude < baseBound) return baseTier;
    if (!(magnitude > 0.0)) return baseTier;
    int e = DBL_MAX_EXP;
    if (magnitude <= DBL_MAX) std::frexp(magnitude, &e);
    return std::max(e, baseTier);
  }
  static double CellSize(int tier) { return std::ldexp(1.0, tier - kTierSpan); }
  // Beyond +-2^62 (only where a huge tolerance overflows) every cell is one: that costs distance
  // tests, never a weld.
  Int64 CellIn(double v, int tier) const {
    constexpr double kLimit = 0x1p62;
    const bool scaled = tier == baseTier && baseScale <= DBL_MAX;  // not for the tiniest cells
    const double q = scaled ? v * baseScale : v / CellSize(tier);
    if (!(q > -kLimit)) return -static_cast<Int64>(kLimit);
    if (!(q < kLimit)) return static_cast<Int64>(kLimit);
    // The floor, from the conversion toward zero: exact here, and without the library's rounding.
    const auto toward = static_cast<Int64>(q);
    return toward - (static_cast<double>(toward) > q ? 1 : 0);
  }
  AxisCell Own(double v) const {
    const int tier = TierOf(std::fabs(v));
    return AxisCell{tier, CellIn(v, tier)};
  }
  // The cells of every tier that a coordinate within the tolerance of v can lie in. A cell is at
  // least twice the tolerance, so a tier holds at most two of them, or three where the cell is
  // exactly twice the tolerance (the widening then reaches past both of its borders); and the
  // reach spans at most two tiers, the lower one the base tier when it takes three.
  static constexpr int kMostAround = 5;
  int Around(double v, AxisCell out[kMostAround]) const {
    const double a = std::fabs(v);
    const bool usual = a + tolerance < baseBound;  // every coordinate in reach is in the base tier
    const int low = usual ? baseTier : TierOf(std::max(a - tolerance, 0.0));
    const int high = usual ? baseTier : TierOf(a + tolerance);
    int n = 0;
    for (int tier = low; tier <= high && n < kMostAround; ++tier) {
      const Int64 first = CellIn(v - tolerance, tier);
      const Int64 last = CellIn(v + tolerance, tier);
      for (Int64 c = first; c <= last && n < kMostAround; ++c) out[n++] = AxisCell{tier, c};
    }
    return n;
  }
  static std::uint64_t Word(const AxisCell& c) {
    return (static_cast<std::uint64_t>(c.tier + kTierOffset) << (64 - kTierBits)) |
           (static_cast<std::uint64_t>(c.cell) & kCellMask);
  }
  PlaceKey KeyOf(const Vector& p) const {
    return PlaceKey{Word(Own(p.x)), Word(Own(p.y)), Word(Own(p.z))};
  }
};

// Tolerance 0: points weld with the kept point at the same place, found by the place itself. The
// slot of the point a few places ahead is asked for while this one is looked up.
void WeldSamePlace(const Vector* points, std::vector<Int32>& target) {
  constexpr std::size_t kAhead = 16;
  const std::size_t n = target.size();
  auto places = MakeKeyTable([points](Int32 k) { return PlaceOf(points[k]); });
  // Room for a quarter of the points at once: a filled object's corners share their places two to
  // four times, and growing step by step from a small table cost a third of this weld; more room
  // would only add to the memory of the largest object's build, where the import's memory peaks.
  // A small object gets room for every point: where no two of its polygons share a corner (each of
  // them on a material of its own among its neighbours) nearly every point is kept, and its table
  // grew twice, for thousands of such objects.
  constexpr std::size_t kSmallObject = std::size_t{1} << 16;
  places.Reserve(n <= kSmallObject ? n : n / 4);
  // The hashes of the places ahead, worked out once: when the slot is asked for, and kept for the
  // lookup.
  UInt32 ahead[kAhead];
  for (std::size_t j = 0; j < kAhead && j < n; ++j) {
    ahead[j] = places.Hash(PlaceOf(points[j]));
    places.Prefetch(ahead[j]);
  }
  const bool allFinite = AllFinite(points, n);
  for (std::size_t i = 0; i < n; ++i) {
    const UInt32 hash = ahead[i % kAhead];
    if (i + kAhead < n) {
      ahead[i % kAhead] = places.Hash(PlaceOf(points[i + kAhead]));
      places.Prefetch(ahead[i % kAhead]);
    }
    const Vector& p = points[i];
    if (!allFinite && !Finite(p)) continue;
    // A key's entry is the first point at exactly its place: the one kept.
    const Int32 same = places.FindOrAdd(PlaceOf(p), hash, static_cast<Int32>(i));
    if (same >= 0) target[i] = same;
  }
}

// The usual weld with a tolerance: every finite point in the base tier, and the cells in reach of
// all of them fewer than 2^21 per axis. A cell is then one word (its three indices counted from
// just below the lowest cell in reach), so that a lookup hashes one word. False, with target
// untouched, when the points do not allow it.
//
// The cells here are twice the base cells (at least four times the tolerance): a point's reach
// then takes two cells on an axis about a third of the time rather than two thirds, so a lookup
// tries about half as many cells, and a cell still holds few kept points, as they lie more than
// the tolerance apart. They are counted from a shift, so that a coordinate's place is never
// negative and its floor is the conversion toward zero. Shifted places may round differently from
// the grid's own, so these cells are not always the grid's: they need not be. A place (in cells)
// is off by less than a 2^31st of a cell, far less than the tolerance is widened, so the cells
// that a point's place reaches with the widened tolerance hold every point within the tolerance.
bool WeldInBaseCells(const Vector* points, std::size_t n, bool allFinite, const Grid& grid, double tolerance2,
                     std::vector<Int32>& target) {
  constexpr int kAxisBits = 21;
  constexpr Int64 kAxisCells = Int64{1} << kAxisBits;
  constexpr double kBaseCellsPerCell = 2.0;  // a power of two: the scale stays exact
  if (!(grid.baseScale <= DBL_MAX)) return false;  // the tiniest cells, whose scale overflows
  double lo[3] = {DBL_MAX, DBL_MAX, DBL_MAX}, hi[3] = {-DBL_MAX, -DBL_MAX, -DBL_MAX};
  for (std::size_t i = 0; i < n; ++i) {
    const Vector& p = points[i];
    if (!allFinite && !Finite(p)) continue;  // never welded, never looked at
    lo[0] = std::min(lo[0], p.x), hi[0] = std::max(hi[0], p.x);
    lo[1] = std::min(lo[1], p.y), hi[1] = std::max(hi[1], p.y);
    lo[2] = std::min(lo[2], p.z), hi[2] = std::max(hi[2], p.z);
  }
  const double scale = grid.baseScale / kBaseCellsPerCell, tolerance = grid.tolerance;
  double shift[3];
  for (int a = 0; a < 3; ++a) {
    if (lo[a] > hi[a]) return true;  // no finite point: nothing welds
    if (!(std::max(-lo[a], hi[a]) + tolerance < grid.baseBound)) return false;
    // Two cells below the lowest coordinate's: the tolerance reaches less than one cell, so every
    // shifted place in reach is at least one.
    shift[a] = std::floor(lo[a] * scale) - 2.0;
    if (!((hi[a] + tolerance) * scale - shift[a] < static_cast<double>(kAxisCells))) return false;
  }
  const auto cellOf = [&](double v, int a) { return static_cast<Int64>(v * scale - shift[a]); };
  const auto word = [](Int64 x, Int64 y, Int64 z) {
    return (static_cast<std::uint64_t>(x) << (2 * kAxisBits)) | (static_cast<std::uint64_t>(y) << kAxisBits) |
           static_cast<std::uint64_t>(z);
  };
  constexpr std::uint64_t kWordX = std::uint64_t{1} << (2 * kAxisBits), kWordY = std::uint64_t{1} << kAxisBits;
  // The cell of a point kept in the table (every one of them finite and in range).
  const auto wordOf = [&](Int32 k) {
    const Vector& q = points[k];
    return word(cellOf(q.x, 0), cellOf(q.y, 1), cellOf(q.z, 2));
  };
  // The tolerance in cells: under a quarter of one (a cell is at least four times the tolerance),
  // so that a point's reach takes at most its own cell and one neighbour on each axis.
  const double reachInCells = tolerance * scale;
  if (!(reachInCells < 0.5)) return false;
  const double upperReach = 1.0 - reachInCells;

  // Open addressing over words; a slot's head is the last point kept in its cell, the others follow
  // through next. The hash is seeded per run, so that no file can choose cells whose slots collide.
  // A slot holds the low half of its cell's hash, not the cell: the cell is worked out from the
  // head point only where the halves match, which is where that point is measured anyway. So a
  // slot takes 8 bytes, not 16, and the table, the largest block of this weld, fits the caches
  // twice as well; at the largest object of an import it is where the import's memory peaks.
  struct Slot {
    UInt32 hash;
    Int32 head;
  };
  const std::uint64_t seed = HashSeed();
  // Room for a cell per point at once: a cell holds at least one kept point, so the table is never
  // more than half full and never grows, and every probe ends at a free slot. Where each kept
  // point has a cell of its own (an object of polygons that share no corner), a table for half as
  // many grew in every object.
  const Slot empty{0, -1};
  std::vector<Slot> slots(TableSize(2 * n), empty);
  const std::size_t mask = slots.size() - 1;
  // The next point kept in the same cell, written as each point is kept (-1 for the first in its
  // cell): only kept points' entries are ever read, so the array needs no pass of its own first.
  const std::unique_ptr<Int32[]> next(new Int32[n]);
  // One bit per hash of a cell, set for every cell that holds a kept point: most cells in reach of
  // a point hold none, and their clear bits (a table an eighth of the slots' size) spare the probe.
  // The filter's hash is linear in the cell's indices, so that a point's neighbour cells cost an
  // addition each; its multipliers are drawn per run like the table's seed, and cells whose bits
  // collide cost only the probes the filter would have spared.
  int filterBits = 6;
  while (filterBits < 40 && (std::size_t{1} << filterBits) < 16 * n) ++filterBits;
  std::vector<std::uint64_t> filter((std::size_t{1} << filterBits) / 64, 0);
  const std::uint64_t kx = Mix(seed ^ 1) | 1, ky = Mix(seed ^ 2) | 1, kz = Mix(seed ^ 3) | 1, kb = Mix(seed ^ 4);
  const auto filterHash = [&](Int64 x, Int64 y, Int64 z) {
    return static_cast<std::uint64_t>(x) * kx + static_cast<std::uint64_t>(y) * ky +
           static_cast<std::uint64_t>(z) * kz + kb;
  };
  const int filterShift = 64 - filterBits;
  const auto filterBit = [filterShift](std::uint64_t h) { return h >> filterShift; };
  // A point's place in cells on an axis tells its reach there: its own cell, and the one below
  // where the place lies within the tolerance of the cell's lower border, or the one above where it
  // lies within the tolerance of the upper one (which cells it takes beyond those in reach changes
  // no weld). The cells in reach are then the own cell and one step from it along each set of the
  // axes with a neighbour.
  struct Reach {
    std::uint64_t word = 0;      // the own cell
    std::uint64_t filtered = 0;  // its filter hash
    std::uint64_t hash = 0;      // its table hash
    // The steps to the neighbour cell on each axis, in the word and in the filter's hash.
    std::uint64_t wordX = 0, wordY = 0, wordZ = 0, filteredX = 0, filteredY = 0, filteredZ = 0;
    unsigned axes = 0;           // a bit per axis with a neighbour in reach
    bool finite = false;         // a point that is not finite takes no cell
  };
  // Calls visit(word, filter hash) for every neighbour cell in reach (the own cell not included).
  const auto forEachNeighbour = [](const Reach& r, auto visit) {
    const std::uint64_t w = r.word, f = r.filtered;
    if (r.axes & 1U) visit(w + r.wordX, f + r.filteredX);
    if (r.axes & 2U) {
      visit(w + r.wordY, f + r.filteredY);
      if (r.axes & 1U) visit(w + r.wordX + r.wordY, f + r.filteredX + r.filteredY);
    }
    if (r.axes & 4U) {
      visit(w + r.wordZ, f + r.filteredZ);
      if (r.axes & 1U) visit(w + r.wordX + r.wordZ, f + r.filteredX + r.filteredZ);
      if (r.axes & 2U) {
        visit(w + r.wordY + r.wordZ, f + r.filteredY + r.filteredZ);
        if (r.axes & 1U) visit(w + r.wordX + r.wordY + r.wordZ, f + r.filteredX + r.filteredY + r.filteredZ);
      }
    }
  };
  // The cells of the points a few places ahead are worked out early and their filter words and
  // own slots asked for: nearly every point is kept, and both are loads from anywhere in tables
  // far larger than the caches at a million points.
  constexpr std::size_t kAhead = 8;
  Reach ahead[kAhead];
  const auto prepare = [&](std::size_t j, Reach& r) {
    const Vector& q = points[j];
    r.finite = allFinite || Finite(q);
    if (!r.finite) return;
    // Per axis: the own cell, and the neighbour's direction (below where the place lies within the
    // tolerance of the cell's lower border).
    const auto axis = [&](double v, int a, Int64& own, bool& below) {
      const double place = v * scale - shift[a];
      own = static_cast<Int64>(place);
      const double within = place - static_cast<double>(own);  // exact: both below 2^21
      below = within < reachInCells;
      return below || within > upperReach;
    };
    Int64 ox = 0, oy = 0, oz = 0;
    bool bx = false, by = false, bz = false;
    const bool nx = axis(q.x, 0, ox, bx), ny = axis(q.y, 1, oy, by), nz = axis(q.z, 2, oz, bz);
    r.axes = static_cast<unsigned>(nx) | (static_cast<unsigned>(ny) << 1) | (static_cast<unsigned>(nz) << 2);
    constexpr std::uint64_t kZero = 0;
    r.wordX = bx ? kZero - kWordX : kWordX;
    r.wordY = by ? kZero - kWordY : kWordY;
    r.wordZ = bz ? kZero - 1 : 1;
    r.filteredX = bx ? kZero - kx : kx;
    r.filteredY = by ? kZero - ky : ky;
    r.filteredZ = bz ? kZero - kz : kz;
    r.word = word(ox, oy, oz);
    r.filtered = filterHash(ox, oy, oz);
    r.hash = Mix(r.word ^ seed);
    __builtin_prefetch(&filter[filterBit(r.filtered) >> 6]);
    forEachNeighbour(r, [&](std::uint64_t, std::uint64_t f) { __builtin_prefetch(&filter[filterBit(f) >> 6]); });
    __builtin_prefetch(&slots[static_cast<std::size_t>(r.hash) & mask]);
  };
  const auto marked = [&](std::uint64_t filtered) {
    const std::uint64_t b = filterBit(filtered);
    return ((filter[b >> 6] >> (b & 63)) & 1) != 0;
  };
  for (std::size_t j = 0; j < kAhead && j < n; ++j) prepare(j, ahead[j]);
  for (std::size_t i = 0; i < n; ++i) {
    Reach& here = ahead[i % kAhead];
    if (!here.finite) {
      if (i + kAhead < n) prepare(i + kAhead, here);
      continue;
    }
    const Vector& p = points[i];
    Int32 best = -1;
    // The cell w, whose table hash is hash.
    const auto lookIn = [&](std::uint64_t w, std::uint64_t hash) {
      for (std::size_t s = static_cast<std::size_t>(hash) & mask; slots[s].head >= 0; s = (s + 1) & mask) {
        if (slots[s].hash != static_cast<UInt32>(hash) || wordOf(slots[s].head) != w) continue;
        for (Int32 k = slots[s].head; k >= 0; k = next[static_cast<std::size_t>(k)]) {
          if ((best < 0 || k < best) && Distance2(p, points[k]) <= tolerance2) best = k;
        }
        return;
      }
    };
    if (marked(here.filtered)) lookIn(here.word, here.hash);
    forEachNeighbour(here, [&](std::uint64_t w, std::uint64_t f) {
      if (marked(f)) lookIn(w, Mix(w ^ seed));
    });
    const std::uint64_t ownWord = here.word, ownBit = filterBit(here.filtered), h = here.hash;
    if (i + kAhead < n) prepare(i + kAhead, here);
    if (best >= 0) {
      target[i] = best;
      continue;
    }
    filter[ownBit >> 6] |= std::uint64_t{1} << (ownBit & 63);
    std::size_t s = static_cast<std::size_t>(h) & mask;
    while (slots[s].head >= 0 && (slots[s].hash != static_cast<UInt32>(h) || wordOf(slots[s].head) != ownWord)) {
      s = (s + 1) & mask;
    }
    next[i] = slots[s].head;  // -1 where the cell is new
    if (slots[s].head < 0) {
      slots[s] = Slot{static_cast<UInt32>(h), static_cast<Int32>(i)};
    } else {
      slots[s].head = static_cast<Int32>(i);
    }
  }
  return true;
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

  // The base cell: the smallest power of two at least twice the tolerance (the largest double's
  // exponent when twice the tolerance overflows).
  int baseExp = 0;
  const double twice = 2.0 * tolerance;
  if (std::isfinite(twice)) {
    const double fraction = std::frexp(twice, &baseExp);
    if (fraction == 0.5) baseExp -= 1;  // already a power of two
  } else {
    baseExp = DBL_MAX_EXP;
  }
  const Grid grid(baseExp + kTierSpan, tolerance * (1.0 + 0x1p-20));
  const double tolerance2 = tolerance * tolerance;
  if (WeldInBaseCells(points, n, AllFinite(points, n), grid, tolerance2, target)) return target;

  auto cells = MakeKeyTable([points, &grid](Int32 k) { return grid.KeyOf(points[k]); });
  std::vector<Int32> next(n, -1);
  // The cells in reach of a point (at most 4 per axis), with their hashes; their slots are asked
  // for one point ahead of the lookups, so that the waits for them overlap the work on the point
  // before. Two sets, taken in turn, kept across points (filled afresh, never cleared).
  struct Reach {
    int count = 0;
    PlaceKey keys[Grid::kMostAround * Grid::kMostAround * Grid::kMostAround];
    UInt32 hashes[Grid::kMostAround * Grid::kMostAround * Grid::kMostAround];
  };
  Reach reaches[2];
  const auto prepare = [&](std::size_t i, Reach& r) {
    r.count = 0;
    const Vector& p = points[i];
    if (!Finite(p)) return;
    AxisCell ax[Grid::kMostAround], ay[Grid::kMostAround], az[Grid::kMostAround];
    const int nx = grid.Around(p.x, ax), ny = grid.Around(p.y, ay), nz = grid.Around(p.z, az);
    for (int a = 0; a < nx; ++a) {
      const std::uint64_t wx = Grid::Word(ax[a]);
      const std::uint64_t hx = cells.HashX(wx);
      for (int b = 0; b < ny; ++b) {
        const std::uint64_t wy = Grid::Word(ay[b]);
        const std::uint64_t hxy = cells.HashY(hx, wy);
        for (int c = 0; c < nz; ++c) {
          const std::uint64_t wz = Grid::Word(az[c]);
          r.keys[r.count] = PlaceKey{wx, wy, wz};
          r.hashes[r.count] = cells.HashZ(hxy, wz);
          cells.Prefetch(r.hashes[r.count]);
          ++r.count;
        }
      }
    }
  };
  prepare(0, reaches[0]);
  for (std::size_t i = 0; i < n; ++i) {
    const Reach& here = reaches[i % 2];
    if (i + 1 < n) prepare(i + 1, reaches[(i + 1) % 2]);
    const Vector& p = points[i];
    if (!Finite(p)) continue;
    Int32 best = -1;
    for (int r = 0; r < here.count; ++r) {
      for (Int32 k = cells.Find(here.keys[r], here.hashes[r]); k >= 0; k = next[static_cast<std::size_t>(k)]) {
        if ((best < 0 || k < best) && Distance2(p, points[k]) <= tolerance2) best = k;
      }
    }
    if (best >= 0) {
      target[i] = best;
    } else {
      const PlaceKey own = grid.KeyOf(p);
      cells.Add(own, cells.Hash(own), static_cast<Int32>(i), next);
    }
  }
  return target;
}

void RemapPoints(PolygonObject& op, std::vector<Int32>& target) {
  const Int32 count = op.GetPointCount();
  Vector* points = op.GetPointW();
  // Each entry becomes the new index of its point's target, in place: a point sent elsewhere
  // always goes to a kept point before it, whose entry is already its new index. One array less
  // while the largest object is welded, where the import's memory peaks.
  Int32 kept = 0;
  for (Int32 i = 0; i < count; ++i) {
    Int32& entry = target[static_cast<std::size_t>(i)];
    if (entry == i) {
      points[kept] = points[i];  // kept <= i: moving down in place is safe
      entry = kept++;
    } else if (entry >= 0) {
      entry = target[static_cast<std::size_t>(entry)];
    }
  }
  const auto to = [&](Int32 corner) { return target[static_cast<std::size_t>(corner)]; };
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
    std::vector<Int32> target = WeldTargets(op.GetPointR(), op.GetPointCount(), settings.tolerance);
    // Whether any point moves, a block at a time without a branch per point (see AnyInBlocks).
    const bool welded = AnyInBlocks(target.size(), [&](std::size_t i) {
      return static_cast<UInt32>(target[i]) ^ static_cast<UInt32>(i);
    });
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
    // A negative entry has its top bit set.
    const bool unused = AnyInBlocks(target.size(), [&](std::size_t i) {
      return static_cast<UInt32>(target[i]) & (UInt32{1} << 31);
    });
    if (unused) RemapPoints(op, target);
  }
}

}  // namespace host::modeling
