// Adversarial-input benchmark: files that the reader accepts and that were once slow far out of
// proportion to their size, each imported whole (the import command's driver with its default
// options, materials, textures, the optimise pass) beside an ordinary generated building of at
// least the same file size:
//   - grouping: many shaders, layers and elements (each material and layer pair a group);
//   - texture name: one texture name of some hundred thousand bytes;
//   - far point: a building with one point at 1e300, for the welds of the modelling commands;
//   - colliding points: corners at different places that all had one key of the weld's former hash.
//
//   adversarial_bench [--scale N] [--case K]   (N multiplies the sizes, default 1; K runs one case only)
//
// Printed per case: both file sizes, both times (best of three runs), and the ratio of the
// adversarial file's time to the ordinary building's; the target is a ratio of at most 3.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "adversarial_scenes.h"
#include "bench_util.h"
#include "host/host.h"
#include "host/testing.h"
#include "import_c4d_Controller.h"
#include "plugin_folder.h"
#include "sample_building.h"
#include "scene_writer.h"

namespace {

using benchutil::Clock;
using benchutil::IntArg;
using benchutil::Seconds;

constexpr int kRuns = 3;

// Seconds of the best whole import of the file (a fresh folder each run, so that textures are
// extracted every time); negative when an import failed.
double ImportSeconds(const std::vector<uint8_t>& bytes, const std::string& folder) {
  double best = 1e30;
  for (int run = 0; run < kRuns; ++run) {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    std::filesystem::create_directories(folder, ec);
    const std::string path = folder + "/case.KELVO";
    if (!testscene::SaveBytes(path, bytes)) return -1;
    host::test::Reset();
    host::test::SetRecording(false);  // a real host keeps no records for tests
    host::test::SetConsoleEcho(nullptr);
    host::test::SetStatusEcho(nullptr);
    kelvo_test::UnloadPlugin();
    if (kelvo_test::StartPlugin(KELVO_PLUGIN_DIR) != host::ENTRY_OK) return -1;
    host::AddModuleEntry(c4d_main);
    host::Document* doc = host::Document::Alloc();
    doc->SetDocumentName(host::String("Untitled 1"));
    doc->SetDocumentPath(host::FileName(host::String(folder)));
    host::InsertDocument(doc);
    const auto start = Clock::now();
    host::Int32 code = 0;
    {
      cController controller;
      if (controller.settings == nullptr) return -1;
      code = controller.Run(doc, true, host::FileName(host::String(path)));
      controller.Release();
    }
    const double seconds = Seconds(start);
    host::test::ClearConsole();
    if (code != 0) {
      std::fprintf(stderr, "adversarial_bench: the import ended with %d\n", code);
      return -1;
    }
    best = std::min(best, seconds);
  }
  std::filesystem::remove_all(folder);
  return best;
}

// An ordinary building whose file is at least bytes long.
std::vector<uint8_t> OrdinaryOfSize(size_t bytes) {
  testscene::BuildingOptions options;
  const std::vector<uint8_t> small = testscene::WriteScene(testscene::SampleBuilding(options));
  const double perPolygon =
      static_cast<double>(small.size()) / static_cast<double>(testscene::SamplePolygonCount(options));
  auto polygons = static_cast<int64_t>(static_cast<double>(bytes) / perPolygon);
  for (;;) {
    std::vector<uint8_t> file =
        testscene::WriteScene(testscene::SampleBuilding(testscene::OptionsForPolygons(polygons, options)));
    if (file.size() >= bytes) return file;
    polygons = polygons * 5 / 4 + 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  host::StartWithMemoryPolicy(argv);
  const int scale = std::max(1, IntArg(argc, argv, "--scale", 1));
  const std::string folder = "/tmp/adversarial_bench_" + std::to_string(getpid());
  testscene::BuildingOptions far;
  far = testscene::OptionsForPolygons(150000 * scale, far);
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"grouping (shaders x layers x elements)", testscene::WriteScene(testscene::ManyGroupsScene(300 * scale, 6000 * scale))},
      {"texture name", testscene::WriteScene(testscene::LongTextureNameScene(320000 * scale))},
      {"far point", testscene::WriteScene(testscene::FarPointBuilding(far))},
      {"colliding points", testscene::WriteScene(testscene::CollidingPointsScene(20000 * scale))},
  };
  std::printf("%-40s %12s %10s %12s %10s %8s\n", "case", "file bytes", "time s", "ordinary B", "time s", "ratio");
  bool allWithin = true;
  const int only = IntArg(argc, argv, "--case", -1);
  for (int k = 0; k < static_cast<int>(std::size(cases)); ++k) {
    if (only >= 0 && k != only) continue;
    const auto& c = cases[k];
    const std::vector<uint8_t> ordinary = OrdinaryOfSize(c.bytes.size());
    const double adversarial = ImportSeconds(c.bytes, folder);
    const double normal = ImportSeconds(ordinary, folder);
    if (adversarial < 0 || normal < 0) return 1;
    const double ratio = adversarial / normal;
    allWithin = allWithin && ratio <= 3.0;
    std::printf("%-40s %12zu %10.3f %12zu %10.3f %8.2f\n", c.name, c.bytes.size(), adversarial, ordinary.size(), normal,
                ratio);
    std::fflush(stdout);
  }
  std::printf("every adversarial file within 3x of an ordinary one: %s\n", allWithin ? "yes" : "no");
  kelvo_test::UnloadPlugin();
  return 0;
}
