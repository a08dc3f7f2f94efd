// Modelling-command benchmark: a flat grid of split squares of at least a million triangles,
// every corner its own point (as the importer fills its polygon objects), with a UVW tag; then
// command 227 with the importer's fixed values (weld at tolerance 0, drop unused points), command
// 222 (merge coplanar triangles) and command 227 with the default options (tolerance 0.01, every
// switch on), as the optimise pass runs them.
//
//   modeling_bench [--polygons N] [--runs N]
//
// Printed per step: the best time over the runs and the point and polygon counts after it.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench_util.h"
#include "host/host.h"
#include "host/testing.h"

namespace {

using benchutil::Clock;
using benchutil::Seconds;

// The grid, filled straight into the arrays: side × side squares of two triangles each.
host::PolygonObject* Grid(int side) {
  const int squares = side * side;
  host::PolygonObject* op = host::PolygonObject::Alloc(squares * 6, squares * 2);
  if (op == nullptr) return nullptr;
  auto* uvw = static_cast<host::UVWTag*>(op->MakeTag(host::Tuvw));
  if (uvw == nullptr || !uvw->Resize(squares * 2)) return nullptr;
  host::Vector* p = op->GetPointW();
  host::CPolygon* polygons = op->GetPolygonW();
  host::UVWStruct* uv = uvw->GetDataAddressW();
  for (int row = 0, n = 0, t = 0; row < side; ++row) {
    for (int col = 0; col < side; ++col, n += 6, t += 2) {
      const host::Vector a{0.5 * col, 0.5 * row, 0}, b{0.5 * (col + 1), 0.5 * row, 0};
      const host::Vector c{0.5 * (col + 1), 0.5 * (row + 1), 0}, d{0.5 * col, 0.5 * (row + 1), 0};
      p[n] = a, p[n + 1] = b, p[n + 2] = c, p[n + 3] = a, p[n + 4] = c, p[n + 5] = d;
      polygons[t] = host::CPolygon(n, n + 1, n + 2);
      polygons[t + 1] = host::CPolygon(n + 3, n + 4, n + 5);
      uv[t] = host::UVWStruct{a, b, c, c};
      uv[t + 1] = host::UVWStruct{a, c, d, d};
    }
  }
  return op;
}

bool Run(host::Int32 command, host::Object* op, const host::Container& bc) {
  host::ModelingCommandData cd;
  cd.objects = {op};
  cd.bc = &bc;
  return host::SendModelingCommand(command, cd);
}

}  // namespace

int main(int argc, char** argv) {
  host::StartWithMemoryPolicy(argv);
  long polygons = 1000000;
  int runs = 3;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--polygons") == 0) polygons = std::atol(argv[i + 1]);
    if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
  }
  const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(polygons) / 2.0)));

  host::Container fixed;
  fixed.SetBool(host::OPTIMIZE_WELD_POINTS, true);
  fixed.SetBool(host::OPTIMIZE_REMOVE_UNUSED, true);
  fixed.SetBool(host::OPTIMIZE_REMOVE_DEGENERATE, false);
  fixed.SetFloat(host::OPTIMIZE_TOLERANCE, 0.0);
  host::Container merge;
  merge.SetBool(host::MERGE_KEEP_NGON_EDGES, false);
  merge.SetBool(host::MERGE_CONVEX_ONLY, true);
  merge.SetFloat(host::MERGE_ANGLE, 0.0017453292519943296);
  host::Container options;
  options.SetBool(host::OPTIMIZE_WELD_POINTS, true);
  options.SetBool(host::OPTIMIZE_REMOVE_UNUSED, true);
  options.SetBool(host::OPTIMIZE_REMOVE_DEGENERATE, true);
  options.SetFloat(host::OPTIMIZE_TOLERANCE, 0.01);

  struct Step {
    const char* name;
    double best = 1e300;
    host::Int32 points = 0, polygons = 0;
  };
  Step steps[] = {{"fill (per-corner points)"}, {"227 weld at 0, unused"}, {"222 merge"}, {"227 tolerance 0.01, all"}};
  for (int run = 0; run < runs; ++run) {
    host::test::Reset();
    host::test::SetRecording(false);  // a real host keeps no records for tests
    Clock::time_point start = Clock::now();
    host::PolygonObject* op = Grid(side);
    if (op == nullptr) {
      std::fprintf(stderr, "out of memory building the grid\n");
      return 1;
    }
    const auto note = [&](Step& step) {
      step.best = std::min(step.best, Seconds(start));
      step.points = op->GetPointCount();
      step.polygons = op->GetPolygonCount();
      start = Clock::now();
    };
    note(steps[0]);
    bool ok = Run(host::COMMAND_OPTIMIZE, op, fixed);
    note(steps[1]);
    ok = ok && Run(host::COMMAND_MERGE_TRIANGLES, op, merge);
    note(steps[2]);
    ok = ok && Run(host::COMMAND_OPTIMIZE, op, options);
    note(steps[3]);
    host::Object* gone = op;
    host::Object::Free(gone);
    if (!ok) {
      std::fprintf(stderr, "a command failed\n");
      return 1;
    }
  }
  std::printf("grid of %d x %d squares, %d triangles, best of %d runs\n", side, side, 2 * side * side, runs);
  for (const Step& step : steps) {
    std::printf("  %-26s %8.3f s   points %9d   polygons %9d\n", step.name, step.best, step.points, step.polygons);
  }
  return 0;
}
