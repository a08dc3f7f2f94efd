// Full-import benchmark: a generated building of at least a million source polygons, read and
// built into a document by the scene builders as the import driver runs them, with the default
// grouping (material and layer), then the optimise pass with the default values.
//
//   import_bench [--polygons N] [--storeys N] [--detail N]
//
// Printed per stage, in seconds: "read" (ReadInfo + ReadScene), "index" (the index tables),
// "build" (the objects pass: nulls, polygon objects with their per-corner points, polygons, UVW,
// phong and texture tags, and each object's own commands 217 and the fixed weld 227 that joins
// the corners at the same place) and "optimise" (commands 222 and 227 with the user's values over
// every polygon object). Then the points and polygons before and after, and the peak
// resident memory (VmHWM) of the process over the whole import, above the resident memory
// before the file was read.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "host/host.h"
#include "host/testing.h"
#include "host/testing_scene.h"
#include "import_c4d_Attrib.h"
#include "import_c4d_Hierarchy.h"
#include "import_c4d_Ids.h"
#include "import_c4d_Light.h"
#include "import_c4d_Loader.h"
#include "import_c4d_Memory.h"
#include "import_c4d_Polygon.h"
#include "import_c4d_Settings.h"
#include "bench_util.h"
#include "sample_building.h"
#include "scene_writer.h"

namespace {

using benchutil::Clock;
using benchutil::IntArg;
using benchutil::Seconds;
using benchutil::StatusKb;

// The file is written by a child process so that the generator's memory is not resident here.
bool WriteFile(const testscene::BuildingOptions& options, const std::string& path) {
  std::fflush(stdout);
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    const testscene::SceneDesc desc = testscene::SampleBuilding(options);
    std::printf("Building: %d storeys, %d x %d bays, detail %d: %zu source polygons, %zu points, %zu elements\n",
                options.storeys, options.bays, options.bays, options.detail, desc.polygons.size(),
                desc.points.size(), desc.elements.size());
    std::fflush(stdout);
    _exit(testscene::SaveScene(path, desc) ? 0 : 1);
  }
  int status = 0;
  return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void Totals(host::Object* o, long long& points, long long& polygons, int& objects) {
  for (; o != nullptr; o = o->GetNext()) {
    if (const host::PolygonObject* poly = host::ToPoly(o)) {
      points += poly->GetPointCount();
      polygons += poly->GetPolygonCount();
      ++objects;
    }
    Totals(o->GetDown(), points, polygons, objects);
  }
}

}  // namespace

int main(int argc, char** argv) {
  testscene::BuildingOptions base;
  base.storeys = IntArg(argc, argv, "--storeys", 6);
  base.detail = IntArg(argc, argv, "--detail", 1);
  const testscene::BuildingOptions options =
      testscene::OptionsForPolygons(IntArg(argc, argv, "--polygons", 1000000), base);
  const std::string path = "/tmp/import_bench_" + std::to_string(getpid()) + ".KELVO";
  if (!WriteFile(options, path)) {
    std::fprintf(stderr, "import_bench: cannot write the scene file\n");
    return 1;
  }

  host::test::Reset();
  host::test::SetConsoleEcho(nullptr);
  host::test::SetStatusEcho(nullptr);
  for (host::Int32 id : {ID_KELVO_TAG, ID_NEWNULL_TAG, ID_UPDATE_TAG}) host::test::RegisterPlainTag(id, "tag");
  const long residentBefore = StatusKb("VmRSS");
  { std::ofstream("/proc/self/clear_refs") << "5"; }

  cSettings settings;
  settings.sceneFile = host::FileName(path.c_str());
  host::File* file = host::File::Alloc();
  // Freed after the reader, which closes it.
  struct FileFree {
    void operator()(host::File* f) const { host::File::Free(f); }
  };
  const std::unique_ptr<host::File, FileFree> fileOwner(file);
  if (file == nullptr || !file->Open(settings.sceneFile, host::FILEOPEN::READ, host::BYTEORDER::LITTLE)) return 1;
  cLoader loader(file, settings);
  auto start = Clock::now();
  host::Int32 code = loader.ReadInfo();
  if (code == 0) code = loader.ReadScene();
  const double readSeconds = Seconds(start);
  if (code != 0) {
    std::fprintf(stderr, "import_bench: the reader refused the file with %d\n", code);
    return 1;
  }

  host::Document* doc = host::Document::Alloc();
  host::InsertDocument(doc);
  host::Object* root = host::Object::Alloc(host::Onull);
  root->SetName("building");
  root->MakeTag(ID_KELVO_TAG);
  doc->InsertObject(root);
  settings.document = doc;
  settings.importRoot = root;
  settings.nameJoiner = " :: ";
  settings.instances = false;
  settings.materialPlacement = MaterialPlacement::kOnMaterialGroups;
  settings.splitByMaterial = settings.groupByMaterial;

  cAttrib attrib(&loader, &settings);
  cMemory memory(loader, settings, &attrib);
  cLight light(&loader, &attrib, &settings);
  cPolygonStats stats;
  start = Clock::now();
  code = memory.BuildElementPolygons();
  if (code == 0) code = memory.BuildShaderPolygons();
  const double indexSeconds = Seconds(start);

  cHierarchy hierarchy(&loader, &settings, &attrib, &memory, &stats, &light);
  host::test::ClearModelingCommands();
  start = Clock::now();
  if (code == 0) code = hierarchy.CreateObjects();
  const double buildSeconds = Seconds(start);
  long long points = 0, polygons = 0;
  int objects = 0;
  Totals(root->GetDown(), points, polygons, objects);

  start = Clock::now();
  if (code == 0) code = hierarchy.Optimize(root, objects);
  const double optimiseSeconds = Seconds(start);
  long long pointsAfter = 0, polygonsAfter = 0;
  int objectsAfter = 0;
  Totals(root->GetDown(), pointsAfter, polygonsAfter, objectsAfter);
  const long peakKb = StatusKb("VmHWM") - residentBefore;
  std::remove(path.c_str());
  if (code != 0) {
    std::fprintf(stderr, "import_bench: the build ended with %d\n", code);
    return 1;
  }

  std::printf("Source polygons stored: %d, corners: %d\n", loader.polygonStored, loader.cornerTotal);
  std::printf("read      %8.3f s\n", readSeconds);
  std::printf("index     %8.3f s\n", indexSeconds);
  std::printf("build     %8.3f s  (%d polygon objects; %d points per corner welded to %lld; %lld polygons)\n",
              buildSeconds, objects, stats.totalPoints, points, polygons);
  std::printf("optimise  %8.3f s  (%lld points, %lld polygons after commands 222 and 227)\n", optimiseSeconds,
              pointsAfter, polygonsAfter);
  std::printf("total     %8.3f s\n", readSeconds + indexSeconds + buildSeconds + optimiseSeconds);
  std::printf("peak resident memory above the start: %.1f MB\n", static_cast<double>(peakKb) / 1024.0);
  return 0;
}
