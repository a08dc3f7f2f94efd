// Modelling commands: dispatch, the record of every call, and the failures tests ask for.
#include "host/modeling.h"

#include <algorithm>
#include <map>
#include <new>

#include "host/polygon.h"
#include "host/testing.h"
#include "host/testing_scene.h"
#include "internal.h"
#include "modeling_internal.h"

namespace host {
namespace {

struct Failure {
  Int64 skip = 0;  // calls still to pass before failures start
  Int64 fail = 0;  // calls that fail after that
};

struct ModelingState {
  std::vector<test::ModelingCommandRecord> log;
  std::map<Int32, Failure> failures;
};

ModelingState& State() {
  static ModelingState state;
  return state;
}

bool InjectedFailure(Int32 command) {
  auto& failures = State().failures;
  const auto it = failures.find(command);
  if (it == failures.end() || it->second.fail <= 0) return false;
  if (it->second.skip > 0) {
    --it->second.skip;
    return false;
  }
  --it->second.fail;
  return true;
}

// Every corner names a point of the object.
bool CornersInRange(const PolygonObject& op) {
  const Int32 pointCount = op.GetPointCount();
  const CPolygon* polygons = op.GetPolygonR();
  const auto count = static_cast<std::size_t>(std::max(op.GetPolygonCount(), 0));
  // A corner k is outside exactly when k or (points - 1 - k) has its top bit set (as unsigned
  // words: a negative k, or one of points and more; with no points, every k): one subtraction and
  // two ors per corner and no branch. Every command sent looks at every corner of its objects.
  constexpr UInt32 kTop = UInt32{1} << 31;
  const UInt32 last = static_cast<UInt32>(pointCount) - 1;
  // The corners as one run of words (the unsigned view of a signed word may alias it).
  static_assert(sizeof(CPolygon) == 4 * sizeof(Int32));
  const auto* corners = reinterpret_cast<const UInt32*>(polygons);
  return !modeling::AnyInBlocks(4 * count, [&](std::size_t i) { return (corners[i] | (last - corners[i])) & kTop; });
}

bool Run(Int32 command, const ModelingCommandData& data) {
  if (command != COMMAND_OPTIMIZE && command != COMMAND_MERGE_TRIANGLES && command != 217 && command != 255) {
    return false;
  }
  if (data.objects.empty()) return false;
  std::vector<PolygonObject*> polygons;
  for (Object* object : data.objects) {
    if (object == nullptr) return false;
    if (PolygonObject* op = ToPoly(object)) {
      if (!CornersInRange(*op)) return false;
      polygons.push_back(op);
    }
  }
  const Container none;
  const Container& bc = data.bc != nullptr ? *data.bc : none;
  if (command == COMMAND_OPTIMIZE) {
    modeling::OptimizeSettings settings;
    settings.weld = bc.GetBool(OPTIMIZE_WELD_POINTS);
    settings.tolerance = bc.GetFloat(OPTIMIZE_TOLERANCE);
    settings.removeDegenerate = bc.GetBool(OPTIMIZE_REMOVE_DEGENERATE);
    settings.removeUnused = bc.GetBool(OPTIMIZE_REMOVE_UNUSED);
    for (PolygonObject* op : polygons) modeling::Optimize(*op, settings);
  } else if (command == COMMAND_MERGE_TRIANGLES) {
    modeling::MergeSettings settings;
    settings.angle = bc.GetFloat(MERGE_ANGLE);
    settings.convexOnly = bc.GetBool(MERGE_CONVEX_ONLY);
    for (PolygonObject* op : polygons) modeling::MergeTriangles(*op, settings);
  }
  return true;
}

}  // namespace

bool SendModelingCommand(Int32 command, ModelingCommandData& data) {
  // The record is taken before the command runs: it shows what the caller asked for.
  const bool recording = test::Recording();
  test::ModelingCommandRecord record;
  if (recording) {
    record.command = command;
    record.doc = data.doc;
    for (Object* object : data.objects) record.objects.emplace_back(object);
    record.hasSettings = data.bc != nullptr;
    if (data.bc != nullptr) record.settings = *data.bc;
    record.mode = data.mode;
    record.flags = data.flags;
  }

  bool ok = false;
  if (!InjectedFailure(command)) {
    try {
      ok = Run(command, data);
    } catch (const std::bad_alloc&) {
      ok = false;  // the work space of a command did not fit in memory
    }
  }
  if (recording) {
    record.succeeded = ok;
    State().log.push_back(std::move(record));
  }
  return ok;
}

namespace internal {
void ResetModeling() { State() = ModelingState{}; }
}  // namespace internal

namespace test {
const std::vector<ModelingCommandRecord>& ModelingCommands() { return State().log; }
void ClearModelingCommands() { State().log.clear(); }
void FailModelingCommand(Int32 command, Int64 skip, Int64 count) {
  State().failures[command] = Failure{skip < 0 ? 0 : skip, count < 0 ? 0 : count};
}
}  // namespace test

}  // namespace host
