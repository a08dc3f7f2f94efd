// Modelling commands of the stand-in host: welding and clean-up (227), merging triangles (222),
// the commands that only record (217, 255), failures and the call log.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/testing.h"
#include "host_doc_fixture.h"
#include "host/testing_scene.h"

namespace {

using host::Container;
using host::CPolygon;
using host::Int32;
using host::Object;
using host::PolygonObject;
using host::UVWStruct;
using host::UVWTag;
using host::Vector;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct Mesh {
  std::vector<Vector> points;
  std::vector<CPolygon> polygons;
};

bool SamePoint(const Vector& a, const Vector& b) {
  const auto same = [](double x, double y) { return x == y || (std::isnan(x) && std::isnan(y)); };
  return same(a.x, b.x) && same(a.y, b.y) && same(a.z, b.z);
}

std::string Describe(const Mesh& m) {
  std::string s = "points:";
  for (const Vector& p : m.points) {
    s += " (" + std::to_string(p.x) + "," + std::to_string(p.y) + "," + std::to_string(p.z) + ")";
  }
  s += " polygons:";
  for (const CPolygon& p : m.polygons) {
    s += " (" + std::to_string(p.a) + "," + std::to_string(p.b) + "," + std::to_string(p.c) + "," +
         std::to_string(p.d) + ")";
  }
  return s;
}

bool SameMesh(const Mesh& a, const Mesh& b) {
  if (a.points.size() != b.points.size() || a.polygons != b.polygons) return false;
  for (std::size_t i = 0; i < a.points.size(); ++i) {
    if (!SamePoint(a.points[i], b.points[i])) return false;
  }
  return true;
}

class HostModeling : public kelvo_test::HostDocumentTest {
 protected:
  // A polygon object in the document, filled with the mesh.
  PolygonObject* Make(const Mesh& m) {
    PolygonObject* op =
        PolygonObject::Alloc(static_cast<Int32>(m.points.size()), static_cast<Int32>(m.polygons.size()));
    EXPECT_NE(op, nullptr);
    if (op == nullptr) return nullptr;
    for (std::size_t i = 0; i < m.points.size(); ++i) op->GetPointW()[i] = m.points[i];
    for (std::size_t i = 0; i < m.polygons.size(); ++i) op->GetPolygonW()[i] = m.polygons[i];
    doc_->InsertObject(op);
    return op;
  }

  static Mesh Read(const PolygonObject* op) {
    Mesh m;
    m.points.assign(op->GetPointR(), op->GetPointR() + op->GetPointCount());
    m.polygons.assign(op->GetPolygonR(), op->GetPolygonR() + op->GetPolygonCount());
    return m;
  }

  bool Optimize(Object* op, bool weld, double tolerance, bool degenerate, bool unused) {
    Container bc;
    bc.SetBool(host::OPTIMIZE_WELD_POINTS, weld);
    bc.SetBool(host::OPTIMIZE_REMOVE_UNUSED, unused);
    bc.SetBool(host::OPTIMIZE_REMOVE_DEGENERATE, degenerate);
    bc.SetFloat(host::OPTIMIZE_TOLERANCE, tolerance);
    return Send(host::COMMAND_OPTIMIZE, op, &bc);
  }

  bool Merge(Object* op, double angle, bool convexOnly, bool ngons = false) {
    Container bc;
    bc.SetBool(host::MERGE_KEEP_NGON_EDGES, ngons);
    bc.SetBool(host::MERGE_CONVEX_ONLY, convexOnly);
    bc.SetFloat(host::MERGE_ANGLE, angle);
    return Send(host::COMMAND_MERGE_TRIANGLES, op, &bc);
  }

  bool Send(Int32 command, Object* op, const Container* bc) {
    host::ModelingCommandData cd;
    cd.doc = doc_;
    cd.objects = {op};
    cd.bc = bc;
    return host::SendModelingCommand(command, cd);
  }

};

// Two triangles that make the unit square in the xy plane, each with corners of its own.
Mesh SplitSquare() {
  return Mesh{{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}, {1, 1, 0}, {0, 1, 0}},
              {CPolygon(0, 1, 2), CPolygon(3, 4, 5)}};
}

// The switches of command 227.
struct Switches {
  bool weld = false;
  double tolerance = 0.0;
  bool degenerate = false;
  bool unused = false;
  Switches Degenerate() const {
    Switches s = *this;
    s.degenerate = true;
    return s;
  }
  Switches Unused() const {
    Switches s = *this;
    s.unused = true;
    return s;
  }
};
Switches Weld(double tolerance) { return Switches{true, tolerance}; }
const Switches kNoWeld{false, 1.0};

struct WeldCase {
  const char* name;
  Mesh in;
  Switches switches;
  Mesh want;
};

TEST_F(HostModeling, OptimizeWeldsAndCleansAsDocumented) {
  const Vector o{0, 0, 0}, x{1, 0, 0}, y{0, 1, 0}, xy{1, 1, 0};
  const Mesh square{{o, x, xy, y}, {CPolygon(0, 1, 2), CPolygon(0, 2, 3)}};
  const Vector nan{kNaN, 0, 0}, minusZero{-0.0, 0, 0}, alsoZero{0.0, -0.0, 0};
  const Vector far1{5, 5, 5}, far2{6, 5, 5}, far3{5, 6, 5};
  // Pairs 0.002, 0.008 and 0.0098 apart that straddle cell borders on the x, y and z axis.
  const Vector ax{-0.001, 5, -3}, bx{0.001, 5, -3}, ay{7, 999.996, 2}, by{7, 1000.004, 2};
  const Vector az{-4, 1, -0.0049}, bz{-4, 1, 0.0049};
  // With cells of 1/16 counted from 2^20 cells below the lowest point, the second point lies just
  // below a cell border and the third exactly the tolerance of 1/64 above it, where its place in
  // cells rounds onto the border plus the tolerance.
  const Vector lowest{-65536, 0, 0}, belowBorder{-0.125 - 0x1p-37, 0, 0}, aboveBorder{-0.109375 - 0x1p-37, 0, 0};
  const Vector farOut{1e300, 0, 0}, infinite{kInf, 0, 0};
  const WeldCase cases[] = {
      {"corners at one place weld at tolerance 0", SplitSquare(), Weld(0.0).Unused(), square},
      {"a distance equal to the tolerance welds",
       {{o, {0.01, 0, 0}, x}, {CPolygon(0, 1, 2)}},
       Weld(0.01),
       {{o, x}, {CPolygon(0, 0, 1)}}},
      {"a distance equal to the tolerance welds beside a point far out",
       {{o, {0.01, 0, 0}, x, farOut}, {CPolygon(0, 1, 2, 3)}},
       Weld(0.01),
       {{o, x, farOut}, {CPolygon(0, 0, 1, 2)}}},
      {"a distance equal to the tolerance welds across a cell border where the place rounds",
       {{lowest, belowBorder, aboveBorder}, {CPolygon(0, 1, 2)}},
       Weld(0.015625),
       {{lowest, belowBorder}, {CPolygon(0, 1, 1)}}},
      {"a distance just over the tolerance does not",
       {{o, {0.0101, 0, 0}, x}, {CPolygon(0, 1, 2)}},
       Weld(0.01),
       {{o, {0.0101, 0, 0}, x}, {CPolygon(0, 1, 2)}}},
      {"welding does not chain through a welded point",
       {{o, {0.6, 0, 0}, {1.2, 0, 0}}, {CPolygon(0, 1, 2)}},
       Weld(1.0),
       {{o, {1.2, 0, 0}}, {CPolygon(0, 0, 1)}}},
      {"a point joins the lowest-index kept point, not the nearest",
       {{o, {1.5, 0, 0}, {0.9, 0, 0}}, {CPolygon(0, 1, 2)}},
       Weld(1.0),
       {{o, {1.5, 0, 0}}, {CPolygon(0, 1, 0)}}},
      {"pairs across cell borders weld on every axis and side",
       {{ax, bx, ay, by, az, bz}, {CPolygon(0, 2, 4), CPolygon(1, 3, 5)}},
       Weld(0.01),
       {{ax, ay, az}, {CPolygon(0, 1, 2), CPolygon(0, 1, 2)}}},
      // A tolerance of 1 gives cells of 2, so the reach of a point on an odd coordinate spans three
      // cells on that axis: its own in the middle, and one on either side.
      {"a power-of-two tolerance finds a point in the middle cell of three",
       {{{1, 0.5, 0.5}, {1, 0.5, 0.5}, far1}, {CPolygon(0, 1, 2)}},
       Weld(1.0),
       {{{1, 0.5, 0.5}, far1}, {CPolygon(0, 0, 1)}}},
      {"a power-of-two tolerance finds a point in the last cell of three",
       {{{0.5, 2, 0.5}, {0.5, 1, 0.5}, far1}, {CPolygon(0, 1, 2)}},
       Weld(1.0),
       {{{0.5, 2, 0.5}, far1}, {CPolygon(0, 0, 1)}}},
      {"a power-of-two tolerance finds a point in the last cell of three, below zero",
       {{{0.5, 0.5, -2}, {0.5, 0.5, -3}, far1}, {CPolygon(0, 1, 2)}},
       Weld(1.0),
       {{{0.5, 0.5, -2}, far1}, {CPolygon(0, 0, 1)}}},
      {"a power-of-two tolerance finds a point in the middle cell of three, far out",
       {{{1, 0.5, 0.5}, {1, 0.5, 0.5}, {1e300, 0, 0}}, {CPolygon(0, 1, 2)}},
       Weld(1.0),
       {{{1, 0.5, 0.5}, {1e300, 0, 0}}, {CPolygon(0, 0, 1)}}},
      {"welding off keeps every point", SplitSquare(), kNoWeld, SplitSquare()},
      {"a negative tolerance welds nothing", SplitSquare(), Weld(-1.0), SplitSquare()},
      {"a tolerance that is not a number welds nothing", SplitSquare(), Weld(kNaN), SplitSquare()},
      {"points that are not finite never weld",
       {{nan, nan, o, o}, {CPolygon(0, 1, 2, 3)}},
       Weld(0.0),
       {{nan, nan, o}, {CPolygon(0, 1, 2, 2)}}},
      {"points that are not finite never weld, with a tolerance",
       {{nan, nan, o, o}, {CPolygon(0, 1, 2, 3)}},
       Weld(0.5),
       {{nan, nan, o}, {CPolygon(0, 1, 2, 2)}}},
      {"points that are not finite never weld, at an infinite tolerance",
       {{infinite, o, x}, {CPolygon(0, 1, 2)}},
       Weld(kInf),
       {{infinite, o}, {CPolygon(0, 1, 1)}}},
      {"minus zero and zero are one place",
       {{minusZero, alsoZero, x}, {CPolygon(0, 1, 2)}},
       Weld(0.0),
       {{minusZero, x}, {CPolygon(0, 0, 1)}}},
      {"polygons with fewer than three different corners go",
       {{o, x, xy},
        {CPolygon(0, 0, 1, 1), CPolygon(0, 1, 2, 2), CPolygon(0, 1, 1, 1), CPolygon(0, 0, 1, 2), CPolygon(2, 2, 2, 2)}},
       kNoWeld.Degenerate(),
       {{o, x, xy}, {CPolygon(0, 1, 2, 2), CPolygon(0, 0, 1, 2)}}},
      {"a quad whose third or fourth corner repeats its first goes when only two corners differ",
       {{o, x, xy}, {CPolygon(0, 1, 1, 0), CPolygon(0, 1, 0, 1), CPolygon(0, 1, 0, 2), CPolygon(0, 1, 2, 0)}},
       kNoWeld.Degenerate(),
       {{o, x, xy}, {CPolygon(0, 1, 0, 2), CPolygon(0, 1, 2, 0)}}},
      {"degenerate polygons stay when that is off",
       {{o, x}, {CPolygon(0, 0, 1, 1)}},
       kNoWeld,
       {{o, x}, {CPolygon(0, 0, 1, 1)}}},
      {"a triangle that welding collapses goes",
       {{o, {0.001, 0, 0}, x, far1, far2, far3}, {CPolygon(0, 1, 2), CPolygon(3, 4, 5)}},
       Weld(0.01).Degenerate().Unused(),
       {{far1, far2, far3}, {CPolygon(0, 1, 2)}}},
      {"a collapsed triangle stays without the degenerate switch",
       {{o, {0.001, 0, 0}, x}, {CPolygon(0, 1, 2)}},
       Weld(0.01).Unused(),
       {{o, x}, {CPolygon(0, 0, 1)}}},
      {"unused points go and the corners follow",
       {{o, x, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}}, {CPolygon(1, 3, 4)}},
       Switches{}.Unused(),
       {{x, {3, 0, 0}, {4, 0, 0}}, {CPolygon(0, 1, 2)}}},
      {"an unused first point goes alone",
       {{{2, 0, 0}, x, y, xy}, {CPolygon(1, 2, 3)}},
       Switches{}.Unused(),
       {{x, y, xy}, {CPolygon(0, 1, 2)}}},
      {"a point that only a quad's fourth corner uses stays",
       {{o, {2, 0, 0}, x, xy, y}, {CPolygon(0, 2, 3, 4)}},
       Switches{}.Unused(),
       {{o, x, xy, y}, {CPolygon(0, 1, 2, 3)}}},
      {"unused points stay when that is off",
       {{o, x, {2, 0, 0}, {3, 0, 0}}, {CPolygon(1, 2, 3)}},
       Switches{},
       {{o, x, {2, 0, 0}, {3, 0, 0}}, {CPolygon(1, 2, 3)}}},
      {"an object without polygons loses every point to the unused switch",
       {{o, x}, {}},
       Weld(0.0).Degenerate().Unused(),
       {{}, {}}},
  };
  for (const WeldCase& c : cases) {
    SCOPED_TRACE(c.name);
    PolygonObject* op = Make(c.in);
    ASSERT_NE(op, nullptr);
    EXPECT_TRUE(Optimize(op, c.switches.weld, c.switches.tolerance, c.switches.degenerate, c.switches.unused));
    const Mesh got = Read(op);
    EXPECT_TRUE(SameMesh(got, c.want)) << Describe(got) << "\nwanted " << Describe(c.want);
    Object* gone = op;
    Object::Free(gone);
  }
}

// Point i joins the lowest-index kept point within the tolerance: the rule, the slow way.
std::vector<std::size_t> ReferenceWeld(const std::vector<Vector>& points, double tolerance) {
  std::vector<std::size_t> target(points.size());
  std::vector<std::size_t> kept;
  for (std::size_t i = 0; i < points.size(); ++i) {
    target[i] = i;
    for (std::size_t k : kept) {
      const double dx = points[i].x - points[k].x, dy = points[i].y - points[k].y, dz = points[i].z - points[k].z;
      if (dx * dx + dy * dy + dz * dz <= tolerance * tolerance) {
        target[i] = k;
        break;
      }
    }
    if (target[i] == i) kept.push_back(i);
  }
  return target;
}

// The corners of the welded mesh whose point is not the one the slow rule welds them into.
int CornersWeldedWrongly(const Mesh& before, const Mesh& after, const std::vector<std::size_t>& want) {
  int wrong = 0;
  for (std::size_t j = 0; j < before.polygons.size(); ++j) {
    const CPolygon& b = before.polygons[j];
    const CPolygon& a = after.polygons[j];
    const Int32 was[4] = {b.a, b.b, b.c, b.d};
    const Int32 now[4] = {a.a, a.b, a.c, a.d};
    for (int k = 0; k < 4; ++k) {
      const Vector& welded = before.points[want[static_cast<std::size_t>(was[k])]];
      if (!SamePoint(after.points[static_cast<std::size_t>(now[k])], welded)) ++wrong;
    }
  }
  return wrong;
}

TEST_F(HostModeling, WeldingFindsEveryPointTheSlowRuleFinds) {
  struct Cloud {
    const char* name;
    double tolerance;
    double offset;  // moves the whole cloud, so cells are numbered far from zero
    double spread;
    bool farPoint;   // one more point at 1e300, which must not put the others into one cell
    bool scattered;  // each point scaled by a power of two from 2^-30 to 2^60: cells of many sizes
    bool alone;      // no neighbours within or just beyond the tolerance; copies of earlier points
  };
  const Cloud clouds[] = {
      {"exact duplicates", 0.0, 0.0, 1.0, false, false, false},
      {"small tolerance", 1e-3, 0.0, 1.0, false, false, false},
      {"cells of many points", 0.05, -3.0, 1.0, false, false, false},
      {"tolerance near the spread", 0.3, 0.0, 1.0, false, false, false},
      {"far from the origin", 0.01, 1.0e6, 1.0, false, false, false},
      {"tiny tolerance, large coordinates", 1e-9, 5.0e4, 1.0, false, false, false},
      {"cells wider than the tolerance needs", 1e-12, 1.0e3, 1.0, false, false, false},
      {"one point very far away", 0.01, 0.0, 1.0, true, false, false},
      {"one point very far away, exact duplicates", 0.0, 0.0, 1.0, true, false, false},
      {"across the bound of the smallest cells", 0.01, 0x1p44, 1.0, false, false, false},
      {"coordinates of every magnitude", 0.01, 0.0, 1.0, false, true, false},
      {"coordinates of every magnitude, exact duplicates", 0.0, 0.0, 1.0, false, true, false},
      // One-word cells of 1/16 for this tolerance (two base cells of 1/32): 2^21 of them per axis
      // span 131,072, the most that they take; a wider spread takes the cells of every tier.
      {"spread within half the one-word cells' reach", 0.01, 0.0, 32700.0, false, false, false},
      {"spread beyond half the one-word cells' reach", 0.01, 0.0, 33000.0, false, false, false},
      {"spread just within one-word cells", 0.01, 0.0, 65400.0, false, false, false},
      {"spread just beyond one-word cells", 0.01, 0.0, 66000.0, false, false, false},
      {"one-word cells far from the origin", 0.01, -5.0e5, 30000.0, false, false, false},
      // Every point apart from the others: as many cells as kept points, the most the weld's table
      // must hold, and copies of earlier points that must find them among all those cells.
      {"every point in a cell of its own", 0.01, 0.0, 10.0, false, false, true},
  };
  for (const Cloud& cloud : clouds) {
    SCOPED_TRACE(cloud.name);
    std::mt19937 random(1234);
    std::uniform_real_distribution<double> where(-cloud.spread, cloud.spread);
    std::uniform_real_distribution<double> near(-1.0, 1.0);
    std::vector<Vector> points;
    std::uniform_int_distribution<int> power(-30, 60);
    if (cloud.farPoint) points.push_back({1e300, 0.0, 0.0});
    while (points.size() < 3000) {
      Vector p{cloud.offset + where(random), cloud.offset + where(random), where(random)};
      if (cloud.scattered) p = Vector{std::ldexp(p.x, power(random)), std::ldexp(p.y, power(random)), p.z};
      points.push_back(p);
      if (cloud.alone) {
        if (points.size() % 5 == 0) points.push_back(points[points.size() / 2]);
        continue;
      }
      // Neighbours just inside and just outside the tolerance, and exact copies.
      const double t = cloud.tolerance;
      points.push_back({p.x + 0.55 * t * near(random), p.y + 0.55 * t * near(random), p.z + 0.55 * t * near(random)});
      points.push_back({p.x + 1.05 * t, p.y, p.z});
      if (points.size() % 7 == 0) points.push_back(p);
    }
    while (points.size() % 3 != 0) points.pop_back();
    Mesh m;
    m.points = points;
    for (Int32 i = 0; i + 2 < static_cast<Int32>(points.size()); i += 3) m.polygons.emplace_back(i, i + 1, i + 2);

    const std::vector<std::size_t> want = ReferenceWeld(points, cloud.tolerance);
    std::size_t keptCount = 0;
    for (std::size_t i = 0; i < want.size(); ++i) keptCount += want[i] == i ? 1 : 0;

    PolygonObject* op = Make(m);
    ASSERT_NE(op, nullptr);
    ASSERT_TRUE(Optimize(op, true, cloud.tolerance, false, false));
    EXPECT_EQ(op->GetPointCount(), static_cast<Int32>(keptCount));
    const Mesh got = Read(op);
    ASSERT_EQ(got.polygons.size(), m.polygons.size());
    EXPECT_EQ(CornersWeldedWrongly(m, got, want), 0);
    Object* gone = op;
    Object::Free(gone);
  }
}

TEST_F(HostModeling, PointsAcrossACellBorderWeldUpToTheToleranceAndNoFurther) {
  // Pairs of points on either side of a border of the weld's cells (powers of two: multiples of
  // 1/16 here), along one axis or several, at distances just within the tolerance and just beyond
  // it; the second point of each pair is given first or last. Whatever cells a point's reach
  // takes, it must find its partner exactly when the slow rule does.
  constexpr double kTolerance = 0.01;
  const double distances[] = {0.5 * kTolerance, 0.999999 * kTolerance, kTolerance, 1.000001 * kTolerance};
  const double borders[] = {0.0, 1.0 / 16.0, 3.0 / 16.0, -5.0 / 16.0, 1000.0 + 7.0 / 16.0};
  const Vector directions[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {-1, 0, 0}, {0, -1, 0}, {0, 0, -1},
                               {1, 1, 0}, {0, -1, 1}, {1, -1, 1}, {-1, -1, -1}};
  std::vector<Vector> points;
  for (const double border : borders) {
    for (const Vector& d : directions) {
      const double length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
      for (const double distance : distances) {
        for (const double share : {0.5, 0.1, 0.9}) {
          // The pair's points lie share and 1 - share of the distance on either side of the border.
          const double before = -share * distance / length, after = (1.0 - share) * distance / length;
          const Vector at{border + 3.0 * static_cast<double>(points.size()), border, border};
          points.push_back({at.x + before * d.x, at.y + before * d.y, at.z + before * d.z});
          points.push_back({at.x + after * d.x, at.y + after * d.y, at.z + after * d.z});
          points.push_back({at.x + 1.5, at.y, at.z});  // a third corner, far from both
        }
      }
    }
  }
  for (const bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "second points first" : "first points first");
    std::vector<Vector> given = points;
    if (reversed) {
      for (std::size_t i = 0; i + 2 < given.size(); i += 3) std::swap(given[i], given[i + 1]);
    }
    Mesh m;
    m.points = given;
    for (Int32 i = 0; i + 2 < static_cast<Int32>(given.size()); i += 3) m.polygons.emplace_back(i, i + 1, i + 2);
    const std::vector<std::size_t> want = ReferenceWeld(given, kTolerance);
    PolygonObject* op = Make(m);
    ASSERT_NE(op, nullptr);
    ASSERT_TRUE(Optimize(op, true, kTolerance, false, false));
    const Mesh got = Read(op);
    ASSERT_EQ(got.polygons.size(), m.polygons.size());
    std::size_t welded = 0;
    for (std::size_t i = 0; i < want.size(); ++i) welded += want[i] != i ? 1 : 0;
    EXPECT_GT(welded, 0U);
    EXPECT_LT(welded, want.size() / 3);  // the pairs beyond the tolerance stay apart
    EXPECT_EQ(CornersWeldedWrongly(m, got, want), 0);
    Object* gone = op;
    Object::Free(gone);
  }
}

TEST_F(HostModeling, APointFarDownALongListIsWeldedOrDroppedAlone) {
  // Thousands of points apart from each other, each in a triangle of its own points; at the end,
  // one point at the place of the first (welded into it) or one that no polygon uses (dropped).
  constexpr Int32 kTriangles = 1500;
  Mesh base;
  for (Int32 t = 0; t < kTriangles; ++t) {
    for (Int32 k = 0; k < 3; ++k) base.points.push_back(Vector{double(t), double(k), 0.0});
    base.polygons.emplace_back(3 * t, 3 * t + 1, 3 * t + 2);
  }
  for (bool unusedLast : {false, true}) {
    SCOPED_TRACE(unusedLast ? "the last point unused" : "the last point at the first's place");
    Mesh m = base;
    m.points.push_back(base.points[0]);
    if (!unusedLast) m.polygons.back().c = m.polygons.back().d = static_cast<Int32>(m.points.size()) - 1;
    PolygonObject* op = Make(m);
    ASSERT_NE(op, nullptr);
    ASSERT_TRUE(Optimize(op, !unusedLast, 0.0, false, unusedLast));
    const Mesh got = Read(op);
    ASSERT_EQ(got.points.size(), base.points.size());
    EXPECT_EQ(got.polygons.back(), unusedLast ? base.polygons.back()
                                              : CPolygon(3 * (kTriangles - 1), 3 * (kTriangles - 1) + 1, 0));
    Object* gone = op;
    Object::Free(gone);
  }
}

TEST_F(HostModeling, RemovedPolygonsTakeTheirUvwEntriesAndSelectionAlong) {
  Mesh m{{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}},
         {CPolygon(0, 0, 1, 1), CPolygon(0, 1, 2), CPolygon(3, 3, 3, 3), CPolygon(0, 1, 2, 3), CPolygon(2, 2, 3, 3)}};
  PolygonObject* op = Make(m);
  ASSERT_NE(op, nullptr);
  // Two UVW tags, one shorter than the polygon list, and a selection; entry j carries u = j.
  UVWTag* full = static_cast<UVWTag*>(op->MakeTag(host::Tuvw));
  UVWTag* shorter = static_cast<UVWTag*>(op->MakeTag(host::Tuvw, full));
  ASSERT_NE(shorter, nullptr);
  ASSERT_TRUE(full->Resize(5));
  ASSERT_TRUE(shorter->Resize(2));
  for (Int32 j = 0; j < 5; ++j)
    full->Set(j, UVWStruct{{double(j), 0, 0}, {double(j), 1, 0}, {double(j), 2, 0}, {double(j), 3, 0}});
  for (Int32 j = 0; j < 2; ++j) shorter->Set(j, UVWStruct{{double(j) + 10, 0, 0}, {}, {}, {}});
  op->GetPolygonS()->Select(0);
  op->GetPolygonS()->Select(3);

  ASSERT_TRUE(Optimize(op, false, 0.0, true, false));
  EXPECT_EQ(Read(op).polygons, (std::vector<CPolygon>{CPolygon(0, 1, 2), CPolygon(0, 1, 2, 3)}));
  ASSERT_EQ(full->GetDataCount(), 2);
  EXPECT_EQ(full->Get(0).a.x, 1.0);
  EXPECT_EQ(full->Get(1).a.x, 3.0);
  EXPECT_EQ(full->Get(1).d.y, 3.0);
  ASSERT_EQ(shorter->GetDataCount(), 1);  // of its two entries, polygon 1's stays
  EXPECT_EQ(shorter->Get(0).a.x, 11.0);
  EXPECT_FALSE(op->GetPolygonS()->IsSelected(0));
  EXPECT_TRUE(op->GetPolygonS()->IsSelected(1));
  EXPECT_EQ(op->GetPolygonS()->GetCount(), 1);

  // Welding and dropping points leaves the UVW entries alone: they belong to the corners.
  ASSERT_TRUE(Optimize(op, true, 5.0, false, true));
  EXPECT_EQ(full->GetDataCount(), 2);
  EXPECT_EQ(full->Get(1).c.y, 2.0);
}

struct MergeCase {
  const char* name;
  Mesh in;
  double angle;
  bool convexOnly;
  bool ngons;
  std::vector<CPolygon> want;
};

// A fan of triangles around the side from point 0 to point 1: two coplanar ones across the side,
// the rest standing up out of the plane.
Mesh Fan(int triangles) {
  Mesh m{{{0, 0, 0}, {1, 0, 0}, {0.5, 1, 0}, {0.5, -1, 0}}, {CPolygon(0, 1, 2), CPolygon(1, 0, 3)}};
  for (int k = 2; k < triangles; ++k) {
    const double a = 0.2 * k;
    m.points.push_back({0.5, std::cos(a), 1.0 + std::sin(a)});
    m.polygons.emplace_back(k % 2 == 0 ? 0 : 1, k % 2 == 0 ? 1 : 0, static_cast<Int32>(m.points.size() - 1));
  }
  return m;
}

// A flat fan of triangles around point 0, over a quarter circle: point 0 is the end of two sides
// of every triangle. Listed backwards, the triangles come in the opposite order of their sides'
// point indices.
Mesh FlatFan(int triangles, bool backwards) {
  Mesh m{{{0, 0, 0}}, {}};
  const double quarter = std::acos(0.0);
  for (int k = 0; k <= triangles; ++k) {
    const double a = quarter * k / triangles;
    m.points.push_back({std::cos(a), std::sin(a), 0});
  }
  for (Int32 j = 0; j < triangles; ++j) {
    const Int32 t = backwards ? triangles - 1 - j : j;
    m.polygons.emplace_back(0, t + 1, t + 2);
  }
  return m;
}

// The flat fan merged: each triangle at an even place in the list takes the next one, across
// their side from point 0.
std::vector<CPolygon> FlatFanMerged(int triangles, bool backwards) {
  std::vector<CPolygon> quads;
  for (Int32 j = 0; j + 1 < triangles; j += 2) {
    const Int32 t = backwards ? triangles - 1 - j : j;
    quads.push_back(backwards ? CPolygon(0, t, t + 1, t + 2) : CPolygon(0, t + 1, t + 2, t + 3));
  }
  return quads;
}

// The fan merged at any angle: each triangle takes the next one, the earliest of the later ones
// whose side runs the other way (one standing triangle's third corner is point k + 2).
std::vector<CPolygon> FanMergedInPairs(int triangles) {
  std::vector<CPolygon> quads;
  for (Int32 k = 0; k + 1 < triangles; k += 2) quads.emplace_back(0, k + 3, 1, k + 2);
  return quads;
}

TEST_F(HostModeling, MergeJoinsCoplanarNeighboursAsDocumented) {
  const double degree = std::acos(-1.0) / 180.0;
  const Vector p0{0, 0, 0}, p1{1, 0, 0}, p2{1, 1, 0}, p3{0, 1, 0};
  // Point 3 lifted so that the two halves of the square meet at 2 degrees.
  const Vector bent{0, 1, std::tan(2 * degree) / std::sqrt(2.0)};
  const std::vector<Vector> square{p0, p1, p2, p3};
  const std::vector<Vector> twoSquares{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}};
  // A quad whose first corner lies on the straight line from its last to its second, in
  // coordinates where that corner's turn comes out a rounding error above zero.
  const Vector onLine{-0.7, 0.7, 0}, along{0.8, 0.3, 0};
  const Vector ahead{onLine.x + along.x, onLine.y + along.y, 0}, behind{onLine.x - along.x, onLine.y - along.y, 0};
  const std::vector<Vector> roundedStraight{onLine, ahead, {ahead.x - along.y, ahead.y + along.x, 0}, behind};
  // A quad (0, 1, 3, 2) whose last corner, point 2, bends inwards.
  const std::vector<Vector> inwardLast{{0, 2, 0}, {0, 0, 0}, {0.5, 0.5, 0}, {2, 0, 0}};
  const MergeCase cases[] = {
      {"two halves of a square",
       {square, {CPolygon(0, 1, 2), CPolygon(0, 2, 3)}},
       0.1 * degree,
       true,
       false,
       {CPolygon(0, 1, 2, 3)}},
      {"split along the other diagonal",
       {square, {CPolygon(0, 1, 3), CPolygon(1, 2, 3)}},
       0.1 * degree,
       true,
       false,
       {CPolygon(0, 1, 2, 3)}},
      {"the shared side first in the earlier triangle",
       {square, {CPolygon(0, 2, 3), CPolygon(0, 1, 2)}},
       0.1 * degree,
       true,
       false,
       {CPolygon(0, 1, 2, 3)}},
      {"the n-gon switch changes nothing",
       {square, {CPolygon(0, 1, 2), CPolygon(0, 2, 3)}},
       0.1 * degree,
       true,
       true,
       {CPolygon(0, 1, 2, 3)}},
      {"two halves of a square at an angle of 0",
       {square, {CPolygon(0, 1, 2), CPolygon(0, 2, 3)}},
       0.0,
       true,
       false,
       {CPolygon(0, 1, 2, 3)}},
      {"bent more than the angle",
       {{p0, p1, p2, bent}, {CPolygon(0, 1, 2), CPolygon(0, 2, 3)}},
       1 * degree,
       true,
       false,
       {CPolygon(0, 1, 2), CPolygon(0, 2, 3)}},
      {"bent less than the angle",
       {{p0, p1, p2, bent}, {CPolygon(0, 1, 2), CPolygon(0, 2, 3)}},
       3 * degree,
       true,
       false,
       {CPolygon(0, 1, 2, 3)}},
      {"a negative angle merges nothing",
       {square, {CPolygon(0, 1, 2), CPolygon(0, 2, 3)}},
       -1.0,
       false,
       false,
       {CPolygon(0, 1, 2), CPolygon(0, 2, 3)}},
      {"sharing only a corner",
       {{p0, p1, p2, {2, 1, 0}, {2, 2, 0}}, {CPolygon(0, 1, 2), CPolygon(2, 3, 4)}},
       0.1 * degree,
       false,
       false,
       {CPolygon(0, 1, 2), CPolygon(2, 3, 4)}},
      {"a quad beside a triangle stays",
       {{p0, p1, p2, p3, {-1, 0.5, 0}}, {CPolygon(0, 1, 2, 3), CPolygon(0, 3, 4)}},
       0.1 * degree,
       false,
       false,
       {CPolygon(0, 1, 2, 3), CPolygon(0, 3, 4)}},
      {"opposite facing triangles",
       {square, {CPolygon(0, 1, 2), CPolygon(0, 3, 2)}},
       0.1 * degree,
       false,
       false,
       {CPolygon(0, 1, 2), CPolygon(0, 3, 2)}},
      {"opposite facing triangles at any angle",
       {square, {CPolygon(0, 1, 2), CPolygon(0, 3, 2)}},
       4.0,
       false,
       false,
       {CPolygon(0, 1, 2), CPolygon(0, 3, 2)}},
      {"a concave pair with the convex switch",
       {{p0, {2, 0, 0}, {0.5, 0.5, 0}, {0, 2, 0}}, {CPolygon(0, 1, 2), CPolygon(0, 2, 3)}},
       0.1 * degree,
       true,
       false,
       {CPolygon(0, 1, 2), CPolygon(0, 2, 3)}},
      {"a concave pair without it",
       {{p0, {2, 0, 0}, {0.5, 0.5, 0}, {0, 2, 0}}, {CPolygon(0, 1, 2), CPolygon(0, 2, 3)}},
       0.1 * degree,
       false,
       false,
       {CPolygon(0, 1, 2, 3)}},
      {"a concave last corner with the convex switch",
       {inwardLast, {CPolygon(0, 1, 2), CPolygon(1, 3, 2)}},
       0.1 * degree,
       true,
       false,
       {CPolygon(0, 1, 2), CPolygon(1, 3, 2)}},
      {"a concave last corner without it",
       {inwardLast, {CPolygon(0, 1, 2), CPolygon(1, 3, 2)}},
       0.1 * degree,
       false,
       false,
       {CPolygon(0, 1, 3, 2)}},
      {"a corner straight up to rounding is not convex",
       {roundedStraight, {CPolygon(0, 1, 2), CPolygon(0, 2, 3)}},
       0.1 * degree,
       true,
       false,
       {CPolygon(0, 1, 2), CPolygon(0, 2, 3)}},
      {"a straight corner is not convex",
       {{p0, {2, 0, 0}, {2, 2, 0}, {-2, 0, 0}}, {CPolygon(0, 1, 2), CPolygon(0, 2, 3)}},
       0.1 * degree,
       true,
       false,
       {CPolygon(0, 1, 2), CPolygon(0, 2, 3)}},
      {"each triangle takes the neighbour across its longest side",
       {twoSquares, {CPolygon(0, 1, 4), CPolygon(1, 5, 4), CPolygon(0, 4, 3), CPolygon(1, 2, 5)}},
       0.1 * degree,
       true,
       false,
       {CPolygon(0, 1, 4, 3), CPolygon(1, 2, 5, 4)}},
      // The last triangle lies between the other two: the first takes it, the second stays alone.
      {"a triangle taken by an earlier one joins no later one",
       {{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0}},
        {CPolygon(0, 1, 3), CPolygon(1, 2, 4), CPolygon(1, 4, 3)}},
       0.1 * degree,
       true,
       false,
       {CPolygon(0, 1, 4, 3), CPolygon(1, 2, 4)}},
      {"polygons between keep their order",
       {{p0, p1, p2, p3, {5, 5, 5}, {6, 5, 5}, {6, 6, 5}}, {CPolygon(0, 1, 2), CPolygon(4, 5, 6), CPolygon(0, 2, 3)}},
       0.1 * degree,
       true,
       false,
       {CPolygon(0, 1, 2, 3), CPolygon(4, 5, 6)}},
      {"a triangle without area never merges",
       {{p0, p1, {2, 0, 0}, {1, -1, 0}}, {CPolygon(0, 1, 2), CPolygon(2, 1, 3)}},
       0.1 * degree,
       false,
       false,
       {CPolygon(0, 1, 2), CPolygon(2, 1, 3)}},
      {"a side that 16 triangles share still merges", Fan(16), 0.1 * degree, false, false, {}},
      {"a side that 17 triangles share merges none", Fan(17), 0.1 * degree, false, false, Fan(17).polygons},
      // Every triangle of one winding pairs with every one of the other: more pairs than sides.
      {"a side that 16 triangles share merges them two by two at any angle", Fan(16), 180 * degree, false, false,
       FanMergedInPairs(16)},
      {"a few triangles around one point merge pair by pair", FlatFan(6, false), 0.1 * degree, false, false,
       FlatFanMerged(6, false)},
      {"a few triangles around one point, listed backwards, merge pair by pair", FlatFan(6, true), 0.1 * degree,
       false, false, FlatFanMerged(6, true)},
      {"many triangles around one point merge pair by pair", FlatFan(40, false), 0.1 * degree, false, false,
       FlatFanMerged(40, false)},
      {"many triangles around one point, listed backwards, merge pair by pair", FlatFan(40, true), 0.1 * degree,
       false, false, FlatFanMerged(40, true)},
  };
  for (const MergeCase& c : cases) {
    SCOPED_TRACE(c.name);
    PolygonObject* op = Make(c.in);
    ASSERT_NE(op, nullptr);
    EXPECT_TRUE(Merge(op, c.angle, c.convexOnly, c.ngons));
    const Mesh got = Read(op);
    if (c.want.empty()) {
      // The fan of 16: the two coplanar triangles became one quad, the others stayed.
      EXPECT_EQ(got.polygons.size(), c.in.polygons.size() - 1);
      EXPECT_EQ(got.polygons[0], CPolygon(0, 3, 1, 2));
    } else {
      EXPECT_EQ(got.polygons, c.want) << Describe(got);
    }
    EXPECT_EQ(got.points.size(), c.in.points.size());  // merging never touches the points
    Object* gone = op;
    Object::Free(gone);
  }
}

TEST_F(HostModeling, MergedTrianglesMergeTheirUvwEntriesAndSelection) {
  // Triangles A and B make the unit square; C stands apart between them.
  Mesh m{{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {5, 5, 5}, {6, 5, 5}, {6, 6, 5}},
         {CPolygon(0, 2, 3), CPolygon(4, 5, 6), CPolygon(0, 1, 2)}};
  PolygonObject* op = Make(m);
  ASSERT_NE(op, nullptr);
  UVWTag* first = static_cast<UVWTag*>(op->MakeTag(host::Tuvw));
  UVWTag* second = static_cast<UVWTag*>(op->MakeTag(host::Tuvw, first));
  ASSERT_NE(second, nullptr);
  for (UVWTag* tag : {first, second}) ASSERT_TRUE(tag->Resize(3));
  const double shift = 10;  // the second tag's entries are shifted, to tell the tags apart
  for (UVWTag* tag : {first, second}) {
    const double s = tag == first ? 0.0 : shift;
    tag->Set(0, UVWStruct{{s + 0, 0, 0}, {s + 1, 1, 0}, {s + 0, 1, 0}, {}});  // A: corners 0, 2, 3
    tag->Set(1, UVWStruct{{s + 7, 7, 0}, {s + 8, 8, 0}, {s + 9, 9, 0}, {}});  // C
    tag->Set(2, UVWStruct{{s + 0, 0, 0}, {s + 1, 0, 0}, {s + 1, 1, 0}, {}});  // B: corners 0, 1, 2
  }
  // A third tag holds A's entry alone: B's reads as zero.
  UVWTag* shorter = static_cast<UVWTag*>(op->MakeTag(host::Tuvw, second));
  ASSERT_NE(shorter, nullptr);
  ASSERT_TRUE(shorter->Resize(1));
  shorter->Set(0, UVWStruct{{20, 0, 0}, {21, 1, 0}, {20, 1, 0}, {}});
  op->GetPolygonS()->Select(2);  // B only

  ASSERT_TRUE(Merge(op, 0.01, true));
  // A comes first: its side 0-2 is replaced by the path 0, 1, 2 through B's far corner 1.
  ASSERT_EQ(Read(op).polygons, (std::vector<CPolygon>{CPolygon(0, 1, 2, 3), CPolygon(4, 5, 6)}));
  for (UVWTag* tag : {first, second}) {
    const double s = tag == first ? 0.0 : shift;
    ASSERT_EQ(tag->GetDataCount(), 2);
    EXPECT_EQ(tag->Get(0), (UVWStruct{{s + 0, 0, 0}, {s + 1, 0, 0}, {s + 1, 1, 0}, {s + 0, 1, 0}}));
    EXPECT_EQ(tag->Get(1).c, (Vector{s + 9, 9, 0}));
  }
  ASSERT_EQ(shorter->GetDataCount(), 1);
  EXPECT_EQ(shorter->Get(0), (UVWStruct{{20, 0, 0}, {}, {21, 1, 0}, {20, 1, 0}}));
  EXPECT_TRUE(op->GetPolygonS()->IsSelected(0));
  EXPECT_FALSE(op->GetPolygonS()->IsSelected(1));
}

TEST_F(HostModeling, AGridOfSplitSquaresBecomesItsSquares) {
  // The shape the importer makes: every corner its own point, then welding, then merging. The
  // larger grid's points, polygons and UVW entries lie in blocks of mappings of their own, which
  // the commands shrink where they lie; the smaller grid's lie in the heap.
  for (const int side : {120, 450}) {
    SCOPED_TRACE(side);
    Mesh m;
    for (int row = 0; row < side; ++row) {
      for (int col = 0; col < side; ++col) {
        const Vector a{double(col), double(row), 0}, b{double(col + 1), double(row), 0};
        const Vector c{double(col + 1), double(row + 1), 0}, d{double(col), double(row + 1), 0};
        const auto base = static_cast<Int32>(m.points.size());
        m.points.insert(m.points.end(), {a, b, c, a, c, d});
        m.polygons.emplace_back(base, base + 1, base + 2);
        m.polygons.emplace_back(base + 3, base + 4, base + 5);
      }
    }
    PolygonObject* op = Make(m);
    ASSERT_NE(op, nullptr);
    // Each corner's UVW is its point's x and y.
    auto* uvw = static_cast<UVWTag*>(op->MakeTag(host::Tuvw));
    ASSERT_NE(uvw, nullptr);
    ASSERT_TRUE(uvw->Resize(static_cast<Int32>(m.polygons.size())));
    for (std::size_t j = 0; j < m.polygons.size(); ++j) {
      const auto at = [&](Int32 k) { return Vector{m.points[k].x, m.points[k].y, 0}; };
      const CPolygon& t = m.polygons[j];
      uvw->Set(static_cast<Int32>(j), UVWStruct{at(t.a), at(t.b), at(t.c), {}});
    }
    ASSERT_TRUE(Optimize(op, true, 0.0, false, true));
    EXPECT_EQ(op->GetPointCount(), (side + 1) * (side + 1));
    ASSERT_TRUE(Merge(op, 0.001, true));
    ASSERT_EQ(op->GetPolygonCount(), side * side);
    ASSERT_EQ(uvw->GetDataCount(), side * side);
    const Vector* p = op->GetPointR();
    for (Int32 j = 0; j < op->GetPolygonCount(); ++j) {
      const CPolygon& q = op->GetPolygonR()[j];
      // Each quad is one grid square: its corners span exactly one unit in x and y.
      const double width = std::fabs(p[q.a].x - p[q.c].x), height = std::fabs(p[q.a].y - p[q.c].y);
      ASSERT_FALSE(q.IsTriangle()) << j;
      ASSERT_EQ(width, 1.0) << j;
      ASSERT_EQ(height, 1.0) << j;
      const UVWStruct e = uvw->Get(j);
      const Int32 corners[4] = {q.a, q.b, q.c, q.d};
      const Vector uv[4] = {e.a, e.b, e.c, e.d};
      for (int k = 0; k < 4; ++k) {
        ASSERT_EQ(uv[k], (Vector{p[corners[k]].x, p[corners[k]].y, 0})) << j << " corner " << k;
      }
    }
    Object* gone = op;
    Object::Free(gone);
  }
}

TEST_F(HostModeling, CommandsFailWithoutChangingAnything) {
  const Mesh square = SplitSquare();
  PolygonObject* op = Make(square);
  ASSERT_NE(op, nullptr);
  Container weldAll;
  weldAll.SetBool(host::OPTIMIZE_WELD_POINTS, true);
  weldAll.SetBool(host::OPTIMIZE_REMOVE_UNUSED, true);

  struct Case {
    const char* name;
    Int32 command;
    std::vector<Object*> objects;
  };
  const Case cases[] = {
      {"an unknown command", 9999, {op}},
      {"no object", host::COMMAND_OPTIMIZE, {}},
      {"a null object in the list", host::COMMAND_OPTIMIZE, {op, nullptr}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host::ModelingCommandData cd;
    cd.doc = doc_;
    cd.objects = c.objects;
    cd.bc = &weldAll;
    EXPECT_FALSE(host::SendModelingCommand(c.command, cd));
    EXPECT_TRUE(SameMesh(Read(op), square));
  }

  // A corner that names no point fails the whole list before anything changes.
  PolygonObject* broken = Make({{{0, 0, 0}, {0, 0, 0}}, {CPolygon(0, 1, 2)}});
  PolygonObject* negative = Make({{{0, 0, 0}, {0, 0, 0}}, {CPolygon(0, 1, -1)}});
  for (PolygonObject* bad : {broken, negative}) {
    host::ModelingCommandData cd;
    cd.objects = {op, bad};
    cd.bc = &weldAll;
    for (Int32 command : {host::COMMAND_OPTIMIZE, host::COMMAND_MERGE_TRIANGLES}) {
      EXPECT_FALSE(host::SendModelingCommand(command, cd));
      EXPECT_TRUE(SameMesh(Read(op), square));
      EXPECT_EQ(bad->GetPointCount(), 2);
    }
  }

  // The extremes of a corner, in any place of a long list of good polygons, and an object whose
  // polygon has no points at all.
  struct BadCorner {
    const char* name;
    Int32 points;
    Int32 polygons;
    Int32 at;  // the polygon whose last corner is bad
    Int32 corner;
  };
  const BadCorner badCorners[] = {
      {"the first polygon's corner just past the points", 3, 1000, 0, 3},
      {"a corner past the points deep in the list", 3, 1000, 700, 3},
      {"the last polygon's corner at the largest index", 3, 1000, 999, std::numeric_limits<Int32>::max()},
      {"a corner at the most negative index", 3, 1000, 300, std::numeric_limits<Int32>::min()},
      {"a corner of an object without points", 0, 1, 0, 0},
  };
  for (const BadCorner& c : badCorners) {
    SCOPED_TRACE(c.name);
    Mesh mesh;
    mesh.points.assign(static_cast<std::size_t>(c.points), Vector{1, 2, 3});
    mesh.polygons.assign(static_cast<std::size_t>(c.polygons), CPolygon(0, 1, 2));
    mesh.polygons[static_cast<std::size_t>(c.at)].d = c.corner;
    PolygonObject* bad = Make(mesh);
    ASSERT_NE(bad, nullptr);
    host::ModelingCommandData cd;
    cd.objects = {bad};
    cd.bc = &weldAll;
    for (Int32 command : {host::COMMAND_OPTIMIZE, host::COMMAND_MERGE_TRIANGLES}) {
      EXPECT_FALSE(host::SendModelingCommand(command, cd));
      EXPECT_TRUE(SameMesh(Read(bad), mesh));
    }
    mesh.polygons[static_cast<std::size_t>(c.at)].d = c.points - 1;  // the same list, every corner good
    if (c.points > 0) {
      PolygonObject* good = Make(mesh);
      ASSERT_NE(good, nullptr);
      cd.objects = {good};
      EXPECT_TRUE(host::SendModelingCommand(host::COMMAND_MERGE_TRIANGLES, cd));
      Object* gone = good;
      Object::Free(gone);
    }
    Object* gone = bad;
    Object::Free(gone);
  }
}

TEST_F(HostModeling, InjectedFailuresHitOnlyTheirCommandAndCallNumbers) {
  const Mesh square = SplitSquare();
  PolygonObject* op = Make(square);
  ASSERT_NE(op, nullptr);
  host::test::FailModelingCommand(host::COMMAND_OPTIMIZE, 1, 2);  // the 2nd and 3rd calls of 227 fail
  host::test::FailModelingCommand(255, 0, 1);

  EXPECT_TRUE(Send(217, op, nullptr));
  EXPECT_FALSE(Send(255, op, nullptr));
  EXPECT_TRUE(Send(255, op, nullptr));
  EXPECT_TRUE(Optimize(op, false, 0.0, false, false));  // 1st call of 227
  EXPECT_FALSE(Optimize(op, true, 0.0, false, true));   // 2nd: fails, nothing welded
  EXPECT_TRUE(SameMesh(Read(op), square));
  EXPECT_TRUE(Merge(op, 0.0, false));                  // 222 is not affected
  EXPECT_FALSE(Optimize(op, true, 0.0, false, true));  // 3rd
  EXPECT_EQ(op->GetPointCount(), 6);
  EXPECT_TRUE(Optimize(op, true, 0.0, false, true));  // 4th: works again
  EXPECT_EQ(op->GetPointCount(), 4);

  std::vector<bool> results;
  for (const auto& r : host::test::ModelingCommands()) results.push_back(r.succeeded);
  EXPECT_EQ(results, (std::vector<bool>{true, false, true, true, false, true, false, true}));

  // Reset forgets the failures.
  host::Document::Free(doc_);
  host::test::Reset();
  doc_ = host::Document::Alloc();
  PolygonObject* fresh = Make(square);
  ASSERT_NE(fresh, nullptr);
  EXPECT_TRUE(Send(255, fresh, nullptr));
  EXPECT_EQ(host::test::ModelingCommands().size(), 1u);
}

TEST_F(HostModeling, TheLogKeepsEveryCallAndTheRecordingCommandsChangeNothing) {
  const Mesh square = SplitSquare();
  PolygonObject* op = Make(square);
  Object* null = Object::Alloc(host::Onull);
  ASSERT_NE(null, nullptr);
  doc_->InsertObject(null);
  UVWTag* uvw = static_cast<UVWTag*>(op->MakeTag(host::Tuvw));
  ASSERT_TRUE(uvw->Resize(2));
  uvw->Set(1, UVWStruct{{1, 2, 0}, {}, {}, {}});

  for (Int32 command : {217, 255}) {
    SCOPED_TRACE(command);
    host::ModelingCommandData cd;
    cd.doc = doc_;
    cd.objects = {op, null};
    EXPECT_TRUE(host::SendModelingCommand(command, cd));
    EXPECT_TRUE(SameMesh(Read(op), square));
    EXPECT_EQ(uvw->Get(1).a, (Vector{1, 2, 0}));
  }
  // Objects that are not polygon objects are passed over, not refused.
  host::ModelingCommandData onNull;
  onNull.objects = {null};
  Container weld;
  weld.SetBool(host::OPTIMIZE_WELD_POINTS, true);
  onNull.bc = &weld;
  onNull.mode = host::MODELINGCOMMANDMODE::POLYGONSELECTION;
  EXPECT_TRUE(host::SendModelingCommand(host::COMMAND_OPTIMIZE, onNull));

  const auto& log = host::test::ModelingCommands();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].command, 217);
  EXPECT_EQ(log[0].doc, doc_);
  ASSERT_EQ(log[0].objects.size(), 2u);
  EXPECT_EQ(log[0].objects[0].Get(), op);
  EXPECT_EQ(log[0].objects[1].Get(), null);
  EXPECT_FALSE(log[0].hasSettings);
  EXPECT_EQ(log[1].command, 255);
  EXPECT_EQ(log[2].doc, nullptr);
  EXPECT_TRUE(log[2].hasSettings);
  EXPECT_TRUE(log[2].settings.GetBool(host::OPTIMIZE_WELD_POINTS));
  EXPECT_EQ(log[2].mode, host::MODELINGCOMMANDMODE::POLYGONSELECTION);

  // The log keeps a copy of the settings, and its links let go of freed objects.
  weld.SetBool(host::OPTIMIZE_WELD_POINTS, false);
  EXPECT_TRUE(log[2].settings.GetBool(host::OPTIMIZE_WELD_POINTS));
  Object* gone = op;
  Object::Free(gone);
  EXPECT_EQ(log[0].objects[0].Get(), nullptr);
  host::test::ClearModelingCommands();
  EXPECT_TRUE(host::test::ModelingCommands().empty());
}

// The host program and the benchmarks turn the records for tests off; what they drive must work
// the same, and a test after them must find recording on again.
TEST_F(HostModeling, WithRecordingOffCommandsMessagesAndEventsWorkButLeaveNoRecords) {
  host::test::SetRecording(false);
  PolygonObject* op = Make(SplitSquare());
  ASSERT_NE(op, nullptr);
  EXPECT_TRUE(Optimize(op, true, 0.0, false, true));
  EXPECT_EQ(op->GetPointCount(), 4);  // the two shared corners were welded
  EXPECT_TRUE(host::SendNodeMessage(op, host::MSG_UPDATE, nullptr));
  host::EventAdd();
  host::SpecialEventAdd(1000001);
  EXPECT_TRUE(host::test::ModelingCommands().empty());
  EXPECT_TRUE(host::test::NodeMessages().empty());
  EXPECT_TRUE(host::test::Events().empty());
  EXPECT_TRUE(host::test::CoreEvents().empty());
  EXPECT_EQ(host::test::PendingCoreEvents(), 1);  // the core event itself is still delivered

  host::test::Reset();
  EXPECT_TRUE(host::test::Recording());
}

}  // namespace
