// Command 222: adjacent coplanar triangles become quads.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

#include "modeling_internal.h"
#include "scene_internal.h"

namespace host::modeling {
namespace {

Vector Sub(const Vector& a, const Vector& b) { return Vector{a.x - b.x, a.y - b.y, a.z - b.z}; }
Vector Add(const Vector& a, const Vector& b) { return Vector{a.x + b.x, a.y + b.y, a.z + b.z}; }
Vector Cross(const Vector& a, const Vector& b) {
  return Vector{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Dot(const Vector& a, const Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double Length(const Vector& a) { return std::sqrt(Dot(a, a)); }

Int32 Corner(const CPolygon& p, int k) { return k == 0 ? p.a : (k == 1 ? p.b : p.c); }
const Vector& Corner(const UVWStruct& uvw, int k) { return k == 0 ? uvw.a : (k == 1 ? uvw.b : uvw.c); }

Vector Normal(const Vector* points, const CPolygon& t) {
  return Cross(Sub(points[t.b], points[t.a]), Sub(points[t.c], points[t.a]));
}

// A triangle that may merge: three different corners and an area.
bool Mergeable(const Vector* points, const CPolygon& t) {
  if (!t.IsTriangle() || t.a == t.b || t.b == t.c || t.a == t.c) return false;
  const double area = Length(Normal(points, t));
  return area > 0.0 && std::isfinite(area);
}

constexpr std::size_t kMostSharers = 16;

// One side of a triangle: from corner edge to corner edge + 1. Sides are kept in runs by their
// lower point index (see MergeTriangles), so a side names only its higher one.
struct Edge {
  UInt32 higher;  // the higher of its two point indices
  Int32 triangle;
  std::int8_t edge;
  bool rising;  // runs from the lower point index to the higher one
};

// Two triangles that may become one quad across the shared side.
struct Pair {
  Int32 first;   // the earlier triangle
  Int32 second;  // the later one
  std::int8_t firstEdge;
  std::int8_t secondEdge;
  double side2;  // squared length of the shared side
};

// Objects of type T made in the block's first count places (trivial ones: nothing runs), for
// the block to hold one kind of item after another.
template <typename T>
T* MakeIn(std::byte* block, std::size_t count) {
  static_assert(std::is_trivially_default_constructible_v<T> && alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
  std::uninitialized_default_construct_n(reinterpret_cast<T*>(block), count);
  return std::launder(reinterpret_cast<T*>(block));
}

// The quad of the pair, starting at the first triangle's first corner: the first triangle's side
// from p to q is replaced by the path p, s, q through the second triangle's far corner s.
template <typename T>
void QuadOf(const T& a0, const T& a1, const T& a2, const T& s, int firstEdge, T out[4]) {
  const T quads[3][4] = {{a0, s, a1, a2}, {a0, a1, s, a2}, {a0, a1, a2, s}};
  for (int k = 0; k < 4; ++k) out[k] = quads[firstEdge][k];
}

bool StrictlyConvex(const Vector* points, const CPolygon& quad, const Vector& normal) {
  const Int32 corners[4] = {quad.a, quad.b, quad.c, quad.d};
  for (int k = 0; k < 4; ++k) {
    const Vector& prev = points[corners[(k + 3) % 4]];
    const Vector& here = points[corners[k]];
    const Vector& next = points[corners[(k + 1) % 4]];
    const Vector in = Sub(here, prev), out = Sub(next, here);
    const double turn = Dot(Cross(in, out), normal);
    // A straight corner (up to rounding) does not count as convex.
    if (!(turn > 1e-12 * Length(in) * Length(out) * Length(normal))) return false;
  }
  return true;
}

}  // namespace

void MergeTriangles(PolygonObject& op, const MergeSettings& settings) {
  const Int32 count = op.GetPolygonCount();
  const Vector* points = op.GetPointR();
  CPolygon* polygons = op.GetPolygonW();
  if (!(settings.angle >= 0.0)) return;

  std::vector<std::uint8_t> mergeable(static_cast<std::size_t>(count), 0);
  std::size_t triangles = 0;
  for (Int32 t = 0; t < count; ++t) {
    mergeable[static_cast<std::size_t>(t)] = Mergeable(points, polygons[t]) ? 1 : 0;
    triangles += mergeable[static_cast<std::size_t>(t)];
  }
  // The sides in the order of their key, then of their triangle: counted out by their lower point,
  // then each point's few sides sorted. Nearly linear, where one sort of all sides is not.
  const auto pointCount = static_cast<std::size_t>(op.GetPointCount());
  std::vector<Int32> starts(pointCount + 1, 0);
  const auto sideKey = [&](const CPolygon& tri, int e) {
    const auto from = static_cast<std::uint32_t>(Corner(tri, e));
    const auto to = static_cast<std::uint32_t>(Corner(tri, (e + 1) % 3));
    return from < to ? (std::uint64_t{from} << 32 | to) : (std::uint64_t{to} << 32 | from);
  };
  for (Int32 t = 0; t < count; ++t) {
    if (!mergeable[static_cast<std::size_t>(t)]) continue;
    for (int e = 0; e < 3; ++e) ++starts[(sideKey(polygons[t], e) >> 32) + 1];
  }
  for (std::size_t k = 0; k < pointCount; ++k) starts[k + 1] += starts[k];
  // One block holds the sides, and then, once they are done with, the pairs in their order: a pair
  // takes the room of two sides and a surface pairs at most one in two of its sides, so the pairs
  // nearly always fit where the sides were, instead of in fresh memory of their own.
  const std::size_t sideCount = 3 * triangles;
  const std::size_t blockBytes = std::max<std::size_t>(sideCount * sizeof(Edge), 1);
  std::unique_ptr<std::byte[]> block(new std::byte[blockBytes]);
  Edge* const edges = MakeIn<Edge>(block.get(), sideCount);
  {
    std::vector<Int32> fill(starts.begin(), starts.end() - 1);
    for (Int32 t = 0; t < count; ++t) {
      if (!mergeable[static_cast<std::size_t>(t)]) continue;
      const CPolygon& tri = polygons[t];
      for (int e = 0; e < 3; ++e) {
        const std::uint64_t key = sideKey(tri, e);
        const bool rising =
            static_cast<std::uint32_t>(Corner(tri, e)) < static_cast<std::uint32_t>(Corner(tri, (e + 1) % 3));
        edges[static_cast<std::size_t>(fill[key >> 32]++)] =
            Edge{static_cast<UInt32>(key), t, static_cast<std::int8_t>(e), rising};
      }
    }
  }
  const auto before = [](const Edge& l, const Edge& r) {
    return l.higher != r.higher ? l.higher < r.higher : l.triangle < r.triangle;
  };
  for (std::size_t k = 0; k < pointCount; ++k) {
    const Int32 sides = starts[k + 1] - starts[k];
    if (sides < 2) continue;  // nothing to order (and no pointer past the sides to form)
    Edge* first = edges + starts[k];
    std::sort(first, first + sides, before);  // the other point and triangle: no two sides are equal
  }

  std::vector<Pair> pairs;
  pairs.reserve(sideCount / 2);  // a closed surface of triangles shares each side once
  for (std::size_t k = 0; k < pointCount; ++k) {
    // The sides of the run of point k that share their higher point share the whole side.
    const auto runEnd = static_cast<std::size_t>(starts[k + 1]);
    for (std::size_t begin = static_cast<std::size_t>(starts[k]), end = begin; begin < runEnd; begin = end) {
      end = begin + 1;
      while (end < runEnd && edges[end].higher == edges[begin].higher) ++end;
      // A side that many triangles share is no surface to flatten; trying every pairing there
      // would make a crafted fan quadratic.
      if (end - begin > kMostSharers) continue;
      for (std::size_t i = begin; i < end; ++i) {
        for (std::size_t j = i + 1; j < end; ++j) {
          const Edge& x = edges[i];
          const Edge& y = edges[j];
          // Same winding means the side runs opposite ways; the sort put the earlier triangle first.
          if (x.rising == y.rising || x.triangle == y.triangle) continue;
          const CPolygon& first = polygons[x.triangle];
          const CPolygon& second = polygons[y.triangle];
          const Vector n1 = Normal(points, first), n2 = Normal(points, second);
          if (!(std::atan2(Length(Cross(n1, n2)), Dot(n1, n2)) <= settings.angle)) continue;
          const Int32 p = Corner(first, x.edge), q = Corner(first, (x.edge + 1) % 3);
          pairs.push_back(
              Pair{x.triangle, y.triangle, x.edge, y.edge, Dot(Sub(points[q], points[p]), Sub(points[q], points[p]))});
        }
      }
    }
  }
  std::vector<Int32>().swap(starts);

  // The pairs by their first triangle, each triangle's longest shared side first: counted out by
  // the first triangle into the sides' block (or a block of their own where they do not fit), then
  // each triangle's few pairs (three sides of at most kMostSharers sharers) sorted; a triangle has
  // one pair per side and second triangle, so no two are equal.
  const std::size_t pairCount = pairs.size();
  if (pairCount * sizeof(Pair) > blockBytes) block.reset(new std::byte[pairCount * sizeof(Pair)]);
  Pair* const ordered = MakeIn<Pair>(block.get(), pairCount);
  {
    std::vector<Int32> pairStarts(static_cast<std::size_t>(count) + 1, 0);
    for (const Pair& pair : pairs) ++pairStarts[static_cast<std::size_t>(pair.first) + 1];
    for (std::size_t t = 0; t < static_cast<std::size_t>(count); ++t) pairStarts[t + 1] += pairStarts[t];
    for (const Pair& pair : pairs) {
      ordered[static_cast<std::size_t>(pairStarts[static_cast<std::size_t>(pair.first)]++)] = pair;
    }
    std::vector<Pair>().swap(pairs);
    const auto longerFirst = [](const Pair& l, const Pair& r) {
      if (l.side2 != r.side2) return l.side2 > r.side2;
      if (l.second != r.second) return l.second < r.second;
      return l.firstEdge < r.firstEdge;
    };
    for (std::size_t begin = 0, end = 0; begin < pairCount; begin = end) {
      end = begin + 1;
      while (end < pairCount && ordered[end].first == ordered[begin].first) ++end;
      std::sort(ordered + begin, ordered + end, longerFirst);
    }
  }

  std::vector<std::uint8_t> taken(static_cast<std::size_t>(count), 0);
  std::vector<std::uint8_t> remove(static_cast<std::size_t>(count), 0);
  const std::vector<UVWTag*> uvws = UVWTagsOf(op);
  BaseSelect* selection = op.GetPolygonS();
  bool merged = false;
  for (std::size_t k = 0; k < pairCount; ++k) {
    const Pair& pair = ordered[k];
    const auto f = static_cast<std::size_t>(pair.first), s = static_cast<std::size_t>(pair.second);
    if (taken[f] || taken[s]) continue;
    const CPolygon& first = polygons[pair.first];
    const CPolygon& second = polygons[pair.second];
    const int far = (pair.secondEdge + 2) % 3;
    Int32 corners[4];
    QuadOf(first.a, first.b, first.c, Corner(second, far), pair.firstEdge, corners);
    const CPolygon quad(corners[0], corners[1], corners[2], corners[3]);
    if (settings.convexOnly && !StrictlyConvex(points, quad, Add(Normal(points, first), Normal(points, second)))) {
      continue;
    }
    for (UVWTag* tag : uvws) {
      if (pair.first >= tag->GetDataCount()) continue;
      const UVWStruct a = tag->Get(pair.first), b = tag->Get(pair.second);  // b is zero when missing
      Vector uv[4];
      QuadOf(a.a, a.b, a.c, Corner(b, far), pair.firstEdge, uv);
      tag->Set(pair.first, UVWStruct{uv[0], uv[1], uv[2], uv[3]});
    }
    if (selection->IsSelected(pair.second)) selection->Select(pair.first);
    polygons[pair.first] = quad;
    taken[f] = taken[s] = 1;
    remove[s] = 1;
    merged = true;
  }
  if (merged) RemovePolygons(op, remove);
}

}  // namespace host::modeling
