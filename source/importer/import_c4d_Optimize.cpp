/*
 * Runs the host's modelling commands on single polygon objects, and an optimise pass over a whole
 * tree of them. Send builds one modelling command for one object in the settings' document and, on
 * success, tells the object its geometry changed. The command helpers take their options from
 * cSettings; RunCommand227 with fixed uses set values instead. Run fixes the progress total, then
 * OptimizeTree walks the tree children first and calls OptimizeObject on each polygon object. The
 * count field is shared by these calls, and Run does not reset it.
 */
#include "import_c4d_Optimize.h"

#include <algorithm>

#include "import_c4d_Progress.h"
#include "import_c4d_Settings.h"
#include "velmar_Console.h"

namespace {

constexpr host::Int32 COMMAND_217 = 217;
constexpr host::Int32 COMMAND_PHONG = 255;
constexpr host::Int32 kProgressEvery = 10;
constexpr const char* kObjectLine = "----------------------------------------";

// Text "points / polygons" for the log; a null object gives "0 / 0".
host::String Counts(const host::PolygonObject* poly) {
  const host::Int32 points = poly != nullptr ? poly->GetPointCount() : 0;
  const host::Int32 polygons = poly != nullptr ? poly->GetPolygonCount() : 0;
  return host::String::FromInt(points) + " / " + host::String::FromInt(polygons);
}

// The polygon objects of the subtree of object, object included: every one the pass works on.
host::Int32 PolygonObjectsIn(const host::Object* object) {
  // Recurses once per level, so the stack depth follows the depth of the tree.
  host::Int32 n = object->GetType() == host::Opolygon ? 1 : 0;
  for (const host::Object* child = object->GetDown(); child != nullptr; child = child->GetNext()) {
    n += PolygonObjectsIn(child);
  }
  return n;
}

}  // namespace

cOptimize::cOptimize(cSettings* importSettings) : settings(importSettings) {}

bool cOptimize::Send(host::Int32 command, host::Object* object, const host::Container* values) {
  host::ModelingCommandData data;
  data.doc = settings->document;
  data.objects.push_back(object);
  data.bc = values;
  data.mode = host::MODELINGCOMMANDMODE::ALL;
  data.flags = host::MODELINGCOMMANDFLAGS::NONE;
  // On failure no geometry message or event is sent, and the caller gets false.
  if (!host::SendModelingCommand(command, data)) return false;
  host::SendNodeMessage(object, host::MSG_GEOMETRY_CHANGED);
  host::EventAdd(host::EVENT::NONE);
  return true;
}

bool cOptimize::RunCommand217(host::Object* object) { return Send(COMMAND_217, object, nullptr); }

bool cOptimize::RunCommand222(host::Object* object) {
  host::Container values;
  values.SetBool(host::MERGE_KEEP_NGON_EDGES, settings->command222Opt2143);
  values.SetBool(host::MERGE_CONVEX_ONLY, settings->command222Opt2121);
  values.SetFloat(host::MERGE_ANGLE, settings->command222Angle);
  return Send(host::COMMAND_MERGE_TRIANGLES, object, &values);
}

bool cOptimize::RunCommand227(host::Object* object, bool fixed) {
  host::Container values;
  // With fixed set, points are welded and unused ones dropped, degenerate polygons are kept, and
  // the tolerance is 0.
  values.SetBool(host::OPTIMIZE_WELD_POINTS, fixed ? true : settings->command227Opt2077);
  values.SetBool(host::OPTIMIZE_REMOVE_UNUSED, fixed ? true : settings->command227Opt2079);
  values.SetBool(host::OPTIMIZE_REMOVE_DEGENERATE, fixed ? false : settings->command227Opt2078);
  values.SetFloat(host::OPTIMIZE_TOLERANCE, fixed ? 0.0 : settings->command227Tolerance);
  return Send(host::COMMAND_OPTIMIZE, object, &values);
}

bool cOptimize::SetPhong(host::Object* object) {
  // A phong tag that cannot be made is a failed phong step, not a silent loss of smoothing.
  if (!object->SetPhong(/*on=*/true, /*angleLimit=*/true, settings->phongAngle)) return false;
  // Command 255 runs only after the tag has been made.
  if (settings->useCommand255 && !Send(COMMAND_PHONG, object, nullptr)) return false;
  return true;
}

host::Int32 cOptimize::Run(host::Object* root, host::Int32 progressTotal) {
  // The total handed in counts only the childless polygon objects; a polygon object that holds a
  // copy's lights is worked on as well, and the progress must not run past the whole.
  total = root != nullptr ? std::max(progressTotal, count + PolygonObjectsIn(root)) : progressTotal;
  ConsoleBlock(host::String("Optimizing"));
  host::StatusSetText(host::GetResString(IDS_STATUS_OPTIMIZE));
  const host::Int32 result = root != nullptr ? OptimizeTree(root) : 0;
  host::StatusClear();
  return result;
}

host::Int32 cOptimize::OptimizeTree(host::Object* object) {
  host::Object* child = object->GetDown();
  while (child != nullptr) {
    // The next sibling is taken first: the commands may change the child.
    host::Object* next = child->GetNext();
    const host::Int32 result = OptimizeTree(child);
    // The first failure or cancel ends the walk, so later siblings and all parents are not
    // visited.
    if (result != 0) return result;
    child = next;
  }
  if (object->GetType() != host::Opolygon) return 0;
  const host::Int32 result = OptimizeObject(object);
  if (result != 0) return result;
  // Checked before the increment, so progress shows at counts 0, 10, 20 and so on. A cancel there
  // returns before this object is counted.
  if (count % kProgressEvery == 0) {
    ShowProgress(count, total);
    if (UserCancelled()) return IDS_CANCELLED;
  }
  count += 1;
  return 0;
}

host::Int32 cOptimize::OptimizeObject(host::Object* object) {
  // The same pointer is read again after the commands to log the new counts.
  const host::PolygonObject* poly = host::ToPoly(object);
  ConsolePrint("%s", kObjectLine);
  ConsolePrintString(object->GetName());
  ConsolePrintString(host::String("Original:  Point / Polygon Number:   ") + Counts(poly));
  // Command 222 runs before 227. A failure of either skips the "Optimized" line.
  if (settings->useCommand222 && !RunCommand222(object)) return IDS_ERR_OPTIMIZE;
  if (settings->useCommand227 && !RunCommand227(object, /*fixed=*/false)) return IDS_ERR_OPTIMIZE;
  ConsolePrintString(host::String("Optimized: Point / Polygon Number:   ") + Counts(poly));
  return 0;
}
