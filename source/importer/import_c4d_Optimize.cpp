#include "import_c4d_Optimize.h"

#include <cstring>

#include "import_c4d_Progress.h"
#include "import_c4d_Settings.h"
#include "velmar_Console.h"

namespace {

constexpr host::Int32 COMMAND_217 = 217;
constexpr host::Int32 COMMAND_PHONG = 255;
constexpr host::Int32 kProgressEvery = 10;
constexpr const char* kObjectLine = "----------------------------------------";

host::String Counts(const host::PolygonObject* poly) {
  const host::Int32 points = poly != nullptr ? poly->GetPointCount() : 0;
  const host::Int32 polygons = poly != nullptr ? poly->GetPolygonCount() : 0;
  return host::String::FromInt(points) + " / " + host::String::FromInt(polygons);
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
  if (!host::SendModelingCommand(command, data)) return false;
  host::SendNodeMessage(object, host::MSG_GEOMETRY_CHANGED);
  host::EventAdd(host::EVENT::NONE);
  return true;
}

bool cOptimize::RunCommand217(host::Object* object) { return Send(COMMAND_217, object, nullptr); }

template <typename Fill>
const host::Container& cOptimize::Values(CommandValues& kept, bool first, bool second, bool third, double number,
                                         Fill fill) {
  // The number is compared by its bits: a value that is not a number is still the same value.
  if (kept.made && kept.first == first && kept.second == second && kept.third == third &&
      std::memcmp(&kept.number, &number, sizeof number) == 0) {
    return kept.values;
  }
  kept.values = host::Container();
  fill(kept.values);
  kept.made = true;
  kept.first = first;
  kept.second = second;
  kept.third = third;
  kept.number = number;
  return kept.values;
}

bool cOptimize::RunCommand222(host::Object* object) {
  const bool keepEdges = settings->command222Opt2143;
  const bool convexOnly = settings->command222Opt2121;
  const double angle = settings->command222Angle;
  const host::Container& values =
      Values(merge_, keepEdges, convexOnly, false, angle, [&](host::Container& made) {
        made.SetBool(host::MERGE_KEEP_NGON_EDGES, keepEdges);
        made.SetBool(host::MERGE_CONVEX_ONLY, convexOnly);
        made.SetFloat(host::MERGE_ANGLE, angle);
      });
  return Send(host::COMMAND_MERGE_TRIANGLES, object, &values);
}

bool cOptimize::RunCommand227(host::Object* object, bool fixed) {
  const bool weld = fixed ? true : settings->command227Opt2077;
  const bool removeUnused = fixed ? true : settings->command227Opt2079;
  const bool removeDegenerate = fixed ? false : settings->command227Opt2078;
  const double tolerance = fixed ? 0.0 : settings->command227Tolerance;
  const host::Container& values =
      Values(fixed ? fixedWeld_ : weld_, weld, removeUnused, removeDegenerate, tolerance, [&](host::Container& made) {
        made.SetBool(host::OPTIMIZE_WELD_POINTS, weld);
        made.SetBool(host::OPTIMIZE_REMOVE_UNUSED, removeUnused);
        made.SetBool(host::OPTIMIZE_REMOVE_DEGENERATE, removeDegenerate);
        made.SetFloat(host::OPTIMIZE_TOLERANCE, tolerance);
      });
  return Send(host::COMMAND_OPTIMIZE, object, &values);
}

bool cOptimize::SetPhong(host::Object* object) {
  // A phong tag that cannot be made is a failed phong step, not a silent loss of smoothing.
  if (!object->SetPhong(/*on=*/true, /*angleLimit=*/true, settings->phongAngle)) return false;
  if (settings->useCommand255 && !Send(COMMAND_PHONG, object, nullptr)) return false;
  return true;
}

host::Int32 cOptimize::Run(host::Object* root, host::Int32 progressTotal) {
  total = progressTotal;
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
    if (result != 0) return result;
    child = next;
  }
  if (object->GetType() != host::Opolygon) return 0;
  const host::Int32 result = OptimizeObject(object);
  if (result != 0) return result;
  if (count % kProgressEvery == 0) {
    ShowProgress(count, total);
    if (UserCancelled()) return IDS_CANCELLED;
  }
  count += 1;
  return 0;
}

host::Int32 cOptimize::OptimizeObject(host::Object* object) {
  const host::PolygonObject* poly = host::ToPoly(object);
  ConsolePrint("%s", kObjectLine);
  ConsolePrintString(object->GetName());
  ConsolePrintString(host::String("Original:  Point / Polygon Number:   ") + Counts(poly));
  if (settings->useCommand222 && !RunCommand222(object)) return IDS_ERR_OPTIMIZE;
  if (settings->useCommand227 && !RunCommand227(object, /*fixed=*/false)) return IDS_ERR_OPTIMIZE;
  ConsolePrintString(host::String("Optimized: Point / Polygon Number:   ") + Counts(poly));
  return 0;
}
