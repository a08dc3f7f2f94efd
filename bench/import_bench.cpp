// Whole-import benchmark: generated buildings imported by the import command's driver (the
// options' defaults: material and layer groups, materials with their textures, cameras, lights,
// the optimise pass, sorting), each in a process of its own so that its peak memory is its own.
//
//   import_bench [--repeats N]   the suite: 10k, 100k, 1M and 3M source polygons with the
//                                building's 8 materials, and 1M with 5, 500 and 5,000 materials
//                                (their copies polygon by polygon, and element by element);
//                                N rounds (3) that import each building once, the best time counts
//   import_bench --polygons N [--materials M] [--storeys S] [--detail D] [--material-file 1]
//                [--copies-per-element 1]
//                                one import, printed as one "result" line
//   import_bench --polygons N [--materials M] --write-scene FILE [--write-obj FILE]
//                                writes the building (and the same geometry as OBJ) and ends
//   import_bench --groupings [--repeats N]
//                                1M source polygons with 5 and 5,000 materials under each
//                                grouping option set of the table below, and their ratios
//   import_bench --polygons N [--materials M] --grouping NAME
//                                one import under that option set
//   import_bench --import FILE --polygons N --materials M [--grouping NAME]
//                                (the child process of the others) imports the written FILE,
//                                labelled with N source polygons and M materials
//
// Each building is written once (by a child process, so that the generator's memory is never
// resident where an import runs), then imported in fresh processes that do nothing else first;
// the suite writes all of its buildings before the first import.
// Printed per import: the source polygons, the file size, the seconds of the import (from
// opening the file to the end of the driver; the generation of the file is not counted), the
// processor seconds of the import in its own code (user) and in the system on its behalf (system:
// above all its fresh pages), the peak resident memory above the memory before the import (VmHWM
// after a reset of the mark), and its ratio to the file size; then the ratios between sizes and
// material counts that the targets name, and the allocator's policy.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench_host.h"
#include "bench_util.h"
#include "host/host.h"
#include "host/testing.h"
#include "import_c4d_Controller.h"
#include "import_c4d_Settings.h"
#include "options_answer.h"
#include "plugin_folder.h"
#include "sample_building.h"
#include "scene_writer.h"

namespace {

using benchutil::Clock;
using benchutil::IntArg;
using benchutil::Seconds;
using benchutil::StatusKb;
using benchutil::StringArg;

// The generated building's shape unless the command line says otherwise.
testscene::BuildingOptions DefaultShape() {
  testscene::BuildingOptions shape;
  shape.storeys = 6;
  shape.detail = 1;
  return shape;
}

// The generated building of about this many source polygons (the building's own 8 materials for 0).
testscene::BuildingOptions BuildingFor(long long polygons, int materials, bool perElement = false,
                                       testscene::BuildingOptions base = DefaultShape()) {
  base.materials = materials;
  base.copiesPerElement = perElement;
  return testscene::OptionsForPolygons(polygons, base);
}

testscene::BuildingOptions Building(int argc, char** argv) {
  testscene::BuildingOptions base = DefaultShape();
  base.storeys = IntArg(argc, argv, "--storeys", base.storeys);
  base.detail = IntArg(argc, argv, "--detail", base.detail);
  base.materialFile = IntArg(argc, argv, "--material-file", 0) != 0;
  return BuildingFor(IntArg(argc, argv, "--polygons", 1000000), IntArg(argc, argv, "--materials", 0),
                     IntArg(argc, argv, "--copies-per-element", 0) != 0, base);
}

// Option sets whose builds walk the groups differently: the material groups of the defaults, one
// object per material in each layer, elements as the groups of those objects, and the group nulls
// by story and class without materials.
struct Grouping {
  const char* name;
  void (*set)(cSettings&);
};
constexpr Grouping kGroupings[] = {
    {"defaults", [](cSettings&) {}},
    {"objects-per-material", [](cSettings& s) { s.groupByMaterial = false; }},
    {"elements-without-material-groups",
     [](cSettings& s) {
       s.groupByMaterial = false;
       s.groupByElement = true;
     }},
    {"group-nulls-without-materials",
     [](cSettings& s) {
       s.importMaterials = false;
       s.groupByStory = true;
       s.groupByClass = true;
     }},
};
constexpr long long kGroupingPolygons = 1000000;
constexpr int kFewMaterials = 5;
constexpr int kManyMaterials = 5000;

const Grouping* FindGrouping(const std::string& name) {
  for (const Grouping& g : kGroupings) {
    if (name == g.name) return &g;
  }
  return nullptr;
}

// The building's geometry as OBJ: every point, its texture coordinates per corner, every polygon.
bool WriteObj(const testscene::SceneDesc& desc, const std::string& path) {
  std::FILE* out = std::fopen(path.c_str(), "w");
  if (out == nullptr) return false;
  for (const testscene::Vec3& p : desc.points) std::fprintf(out, "v %.9g %.9g %.9g\n", p.x, p.y, p.z);
  for (const std::vector<testscene::Uv>& uvs : desc.uvws) {
    for (const testscene::Uv& uv : uvs) std::fprintf(out, "vt %.9g %.9g\n", uv.u, uv.v);
  }
  long long vt = 1;
  int shader = -1;
  for (size_t j = 0; j < desc.polygons.size(); ++j) {
    const testscene::Polygon& polygon = desc.polygons[j];
    if (polygon.shaderIndex != shader) {
      shader = polygon.shaderIndex;
      std::fprintf(out, "usemtl m%d\n", shader);
    }
    std::fprintf(out, "f");
    for (int32_t point : polygon.points) std::fprintf(out, " %d/%lld", point + 1, vt++);
    std::fprintf(out, "\n");
  }
  return std::fclose(out) == 0;
}

// The file is written by a child process so that the generator's memory is not resident here.
bool WriteFiles(const testscene::BuildingOptions& options, const std::string& scene, const std::string& obj) {
  std::fflush(stdout);
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    const testscene::SceneDesc desc = testscene::SampleBuilding(options);
    const bool ok = testscene::SaveScene(scene, desc) && (obj.empty() || WriteObj(desc, obj));
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// One whole import of a written scene file into a fresh document; prints the result line. The
// process does nothing else first: the generator, run here, would leave freed memory that the
// import then reuses without the system's cost of fresh pages, more of it for some sizes than for
// others.
// The processor time of this process so far: in its own code, and in the system on its behalf
// (above all, fresh pages cleared and mapped for it).
struct CpuSeconds {
  double user = 0;
  double system = 0;
};
CpuSeconds CpuNow() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_usec);
  };
  return CpuSeconds{seconds(usage.ru_utime), seconds(usage.ru_stime)};
}

int ImportOnce(const std::string& path, long long sourcePolygons, int materials, const Grouping* grouping) {
  const std::string folder = std::filesystem::path(path).parent_path().string();
  const auto bytes = static_cast<long long>(std::filesystem::file_size(path));
  host::Document* doc = benchutil::StartHostWithDocument(folder);
  if (doc == nullptr) return 1;
  host::test::ClearConsole();

  const long residentBefore = StatusKb("VmRSS");
  { std::ofstream("/proc/self/clear_refs") << "5"; }
  const CpuSeconds cpuBefore = CpuNow();
  const auto start = Clock::now();
  host::Int32 code = 0;
  {
    cController controller;
    if (controller.settings == nullptr) return 1;
    if (grouping != nullptr) {
      grouping->set(*controller.settings);
      kelvo_test::AnswerOptionsDialog(*controller.settings);  // the user confirms these options
    }
    code = controller.Run(doc, true, host::FileName(host::String(path)));
    controller.Release();
  }
  const double seconds = Seconds(start);
  const CpuSeconds cpuAfter = CpuNow();
  const long peakKb = StatusKb("VmHWM") - residentBefore;
  if (code != 0) {
    std::fprintf(stderr, "import_bench: the import ended with %d\n", code);
    return 1;
  }
  std::printf("result %lld %d %lld %.4f %.1f %.4f %.4f\n", sourcePolygons, materials, bytes, seconds,
              static_cast<double>(peakKb) / 1024.0, cpuAfter.user - cpuBefore.user, cpuAfter.system - cpuBefore.system);
  return 0;
}

struct Result {
  long long polygons = 0;
  int materials = 0;
  long long bytes = 0;
  double seconds = 0;
  double peakMb = 0;
  double userSeconds = 0;    // processor time of the import in its own code
  double systemSeconds = 0;  // and in the system on its behalf
  bool ok = false;
};

Result RunOnce(const char* self, const std::string& path, long long polygons, int materials, const char* grouping) {
  Result r;
  std::string command = std::string(self) + " --import " + path + " --polygons " + std::to_string(polygons) +
                        " --materials " + std::to_string(materials);
  if (grouping != nullptr) command += std::string(" --grouping ") + grouping;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return r;
  char line[512];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    if (std::sscanf(line, "result %lld %d %lld %lf %lf %lf %lf", &r.polygons, &r.materials, &r.bytes, &r.seconds,
                    &r.peakMb, &r.userSeconds, &r.systemSeconds) == 7) {
      r.ok = true;
    }
  }
  r.ok = pclose(pipe) == 0 && r.ok;
  return r;
}

// The import as often as asked, each in a fresh process: the best time and the largest peak. On a
// shared or virtual machine one import's time can vary by half (the system backs fresh memory at
// varying cost), so the ratios compare best times.
int& Repeats() {
  static int repeats = 3;
  return repeats;
}

// A building written once for its imports, in a folder of its own.
struct Written {
  std::string folder;
  std::string path;
  long long polygons = 0;
  int materials = 0;
  bool ok = false;
};

Written Write(const testscene::BuildingOptions& options, int number) {
  Written w;
  w.folder = "/tmp/import_bench_" + std::to_string(getpid()) + "_" + std::to_string(number);
  std::filesystem::create_directories(w.folder);
  w.path = w.folder + "/building.KELVO";
  w.polygons = testscene::SamplePolygonCount(options);
  w.materials = options.materials;
  w.ok = WriteFiles(options, w.path, "");
  if (!w.ok) std::fprintf(stderr, "import_bench: cannot write the scene file\n");
  return w;
}

// Keeps the best time and the largest peak of the runs so far.
void Keep(Result& best, const Result& r) {
  const double peak = std::max(best.peakMb, r.peakMb);
  if (!best.ok || r.seconds < best.seconds) best = r;
  best.peakMb = peak;
}

Result RunChild(const char* self, const testscene::BuildingOptions& options, const char* grouping = nullptr) {
  Result best;
  const Written w = Write(options, 0);
  for (int i = 0; w.ok && i < Repeats(); ++i) {
    const Result r = RunOnce(self, w.path, w.polygons, w.materials, grouping);
    if (!r.ok) {
      best = r;
      break;
    }
    Keep(best, r);
  }
  std::filesystem::remove_all(w.folder);
  return best;
}

// A target of 0: the ratio is shown for what it says, against no target.
void PrintRatio(const char* what, double ratio, double target, bool atMost) {
  if (target == 0) {
    std::printf("  %-52s %7.2f\n", what, ratio);
    return;
  }
  const bool met = atMost ? ratio <= target : ratio >= target;
  std::printf("  %-52s %7.*f  (target %s %.1f: %s)\n", what, benchutil::Decimals(ratio, target, atMost, 2), ratio,
              atMost ? "at most" : "at least", target, met ? "met" : "NOT met");
}

// Each option set at 1M polygons with few and many materials; the time's ratio between them.
int Groupings(const char* self) {
  std::printf("%-34s %10s %10s %8s\n", "option set", "seconds 5", "5,000", "ratio");
  for (const Grouping& g : kGroupings) {
    const Result few = RunChild(self, BuildingFor(kGroupingPolygons, kFewMaterials), g.name);
    const Result many = RunChild(self, BuildingFor(kGroupingPolygons, kManyMaterials), g.name);
    if (!few.ok || !many.ok) {
      std::fprintf(stderr, "import_bench: an import under %s failed\n", g.name);
      return 1;
    }
    std::printf("%-34s %10.3f %10.3f %8.2f\n", g.name, few.seconds, many.seconds, many.seconds / few.seconds);
    std::fflush(stdout);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  host::StartWithMemoryPolicy(argv);
  const std::string scene = StringArg(argc, argv, "--write-scene");
  if (!scene.empty()) {
    return WriteFiles(Building(argc, argv), scene, StringArg(argc, argv, "--write-obj")) ? 0 : 1;
  }
  const std::string name = StringArg(argc, argv, "--grouping");
  const Grouping* grouping = name.empty() ? nullptr : FindGrouping(name);
  if (!name.empty() && grouping == nullptr) {
    std::fprintf(stderr, "import_bench: no option set %s\n", name.c_str());
    return 1;
  }
  const std::string imported = StringArg(argc, argv, "--import");
  if (!imported.empty()) {
    return ImportOnce(imported, IntArg(argc, argv, "--polygons", 0), IntArg(argc, argv, "--materials", 0), grouping);
  }
  if (IntArg(argc, argv, "--polygons", 0) > 0) {
    Repeats() = std::max(1, IntArg(argc, argv, "--repeats", 1));
    const Result r = RunChild(argv[0], Building(argc, argv), grouping != nullptr ? grouping->name : nullptr);
    if (!r.ok) return 1;
    std::printf("result %lld %d %lld %.4f %.1f %.4f %.4f\n", r.polygons, r.materials, r.bytes, r.seconds, r.peakMb,
                r.userSeconds, r.systemSeconds);
    return 0;
  }
  Repeats() = std::max(1, IntArg(argc, argv, "--repeats", Repeats()));
  if (argc > 1 && std::string(argv[1]) == "--groupings") return Groupings(argv[0]);

  std::printf("allocator: %s\n", host::test::MemoryPolicy());
  std::printf("the host's records for tests: off\n");
  std::printf("every file written first, then imported in %d rounds over all of them, each timed import after an "
              "untimed one of the same file, each in a fresh process that does nothing else: the best time, the "
              "largest peak\n",
              Repeats());
  std::printf("%12s %10s %12s %10s %8s %8s %12s %10s\n", "polygons", "materials", "file MB", "seconds", "user s",
              "system s", "peak MB", "peak/file");
  struct Case {
    long long polygons;
    int materials;
    bool perElement;  // the copies of a material go element by element, not polygon by polygon
  };
  const Case cases[] = {{10000, 0, false},   {100000, 0, false},  {1000000, 0, false},   {3000000, 0, false},
                        {1000000, 5, false}, {1000000, 500, false}, {1000000, 5000, false}, {1000000, 500, true},
                        {1000000, 5000, true}};
  // Every building is written first, then the rounds import each in turn: a slow spell of the
  // machine (on a shared or virtual one the same import can take half again as long for a minute)
  // then falls on one round of every case instead of on every run of one case. Each timed import
  // comes right after an untimed one of the same building: on a virtual machine, memory that no
  // process has used for a while costs far more to touch again than memory just freed (the host
  // of the machine takes it back), and a timed import would otherwise pay that cost for the
  // memory the case before it did not use, which a larger case does more than a smaller one.
  constexpr std::size_t kCases = std::size(cases);
  std::vector<Written> written;
  for (std::size_t i = 0; i < kCases; ++i) {
    written.push_back(Write(BuildingFor(cases[i].polygons, cases[i].materials, cases[i].perElement),
                            static_cast<int>(i)));
  }
  sync();  // the files' pages reach the disk now, not while the imports are timed
  const auto removeAll = [&] {
    for (const Written& w : written) std::filesystem::remove_all(w.folder);
  };
  std::vector<Result> results(kCases);
  for (int round = 0; round < Repeats(); ++round) {
    for (std::size_t i = 0; i < kCases; ++i) {
      const auto run = [&] {
        return written[i].ok ? RunOnce(argv[0], written[i].path, written[i].polygons, written[i].materials, nullptr)
                             : Result{};
      };
      const Result warm = run();
      const Result r = warm.ok ? run() : warm;
      if (!r.ok) {
        std::fprintf(stderr, "import_bench: the import of %lld polygons with %d materials failed\n",
                     cases[i].polygons, cases[i].materials);
        removeAll();
        return 1;
      }
      Keep(results[i], r);
    }
  }
  removeAll();
  for (std::size_t i = 0; i < kCases; ++i) {
    const Result& r = results[i];
    const std::string materials = r.materials == 0 ? std::string("8") : std::to_string(r.materials);
    std::printf("%12lld %10s %12.1f %10.3f %8.3f %8.3f %12.1f %10.2f%s\n", r.polygons, materials.c_str(),
                static_cast<double>(r.bytes) / 1048576.0, r.seconds, r.userSeconds, r.systemSeconds, r.peakMb,
                r.peakMb * 1048576.0 / static_cast<double>(r.bytes), cases[i].perElement ? "  copies per element" : "");
  }
  std::printf("ratios:\n");
  const auto size = [&](size_t a, size_t b) {
    return static_cast<double>(results[a].polygons) / static_cast<double>(results[b].polygons);
  };
  std::printf("  (source polygons 100k / 10k: %.2f, 1M / 100k: %.2f, 3M / 1M: %.2f)\n", size(1, 0), size(2, 1),
              size(3, 2));
  PrintRatio("time 100k / 10k", results[1].seconds / results[0].seconds, 0, true);
  PrintRatio("time 1M / 100k", results[2].seconds / results[1].seconds, 0, true);
  PrintRatio("time 3M / 1M", results[3].seconds / results[2].seconds, 3.3, true);
  // Beside the time, where it went: the import's own work, and the system's work for its memory,
  // which on a virtual machine can grow faster than the memory does.
  PrintRatio("  its processor time in the import's own code", results[3].userSeconds / results[2].userSeconds, 0,
             true);
  PrintRatio("  its processor time in the system", results[3].systemSeconds / results[2].systemSeconds, 0, true);
  PrintRatio("time 1M with 500 materials / 1M with 5", results[5].seconds / results[4].seconds, 1.3, true);
  PrintRatio("time 1M with 5,000 materials / 1M with 5", results[6].seconds / results[4].seconds, 1.3, true);
  PrintRatio("the same, copies per element: 500 / 5", results[7].seconds / results[4].seconds, 1.3, true);
  PrintRatio("the same, copies per element: 5,000 / 5", results[8].seconds / results[4].seconds, 1.3, true);
  PrintRatio("peak memory of the 1M import / its file size",
             results[2].peakMb * 1048576.0 / static_cast<double>(results[2].bytes), 3.0, true);
  return 0;
}
