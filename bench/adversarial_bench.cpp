// Adversarial-input benchmark: files that the reader accepts and that were once slow far out of
// proportion to their size, each imported whole (the import command's driver with its default
// options, materials, textures, the optimise pass) beside an ordinary generated building of at
// least the same file size:
//   - grouping: many shaders, layers and elements (each material and layer pair a group);
//   - texture name: one texture name of some hundred thousand bytes;
//   - long layer and part names: a layer and a part kind named by a mebibyte each, a thousand
//     materials on the layer and a thousand lights in the part (every material's object is named
//     after its layer, every light after its part);
//   - far point: a building with one point at 1e300, for the welds of the modelling commands;
//   - colliding points: corners at different places that all had one key of the weld's former hash;
//   - elements under one parent: tens of thousands of elements on one layer, story and material,
//     grouped by element, imported and then updated (the update, which finds every element's
//     null again by name among its siblings, is timed);
//   - materials under one layer: tens of thousands of materials on one layer, one polygon object
//     each with no material groups, imported and then updated (timed): every object is found
//     again by name among its siblings;
//   - textures of many materials: thousands of materials, each with a texture of its own among as
//     many, each found by its name (imported once, timed);
//   - materials by story and class: ten thousand materials and as many classes, each material on
//     one element, imported with story and class groups (once counted per story or class for
//     every material, and a class level walked every class for each material);
//   - lamps as copies: tens of thousands of library-part lamps, each with a light of its own,
//     built as copies (every element's lights were once found by a walk over all the lights);
//   - part kinds: thousands of library-part kinds placed a few times each, built as instances,
//     imported and then updated (timed): every kind's nulls and instance objects are found again
//     by name, in the instance pass and in the update;
//   - placements of one kind: tens of thousands of placements of one part built as instances,
//     imported and then updated (timed): every instance object is found again among its siblings.
//   - stories and empty classes: tens of thousands of stories, each with an element, and as many
//     classes of which one holds polygons, imported without materials with story and class
//     groups (every story's class level once walked every class);
//   - light groups of one hash: one light with tens of thousands of parameters, each of a group
//     of its own, every group name with the same hash of the in-house maps (the light's groups
//     are filed by name in such a map).
// The files found by name, the file of materials by story and class, the lamps and the stories
// with empty classes import the ordinary building with the same options, updated the same way
// where they are.
//
//   adversarial_bench [--scale N] [--case K]   (N multiplies the sizes, default 1; K runs one case only)
//
// Printed per case: both file sizes, both times (the best of three rounds, each of which imports
// the case's files once in turn), and the ratio of the adversarial file's time to the ordinary
// building's; the target is a ratio of at most 3.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "adversarial_scenes.h"
#include "bench_host.h"
#include "bench_util.h"
#include "host/host.h"
#include "host/testing.h"
#include "import_c4d_Controller.h"
#include "kelvo_symbols.h"
#include "options_answer.h"
#include "plugin_folder.h"
#include "sample_building.h"
#include "scene_writer.h"

namespace {

using benchutil::Clock;
using benchutil::IntArg;
using benchutil::Seconds;

constexpr int kRuns = 3;
// The most time that an adversarial file may take against an ordinary building of its size.
constexpr double kMostRatio = 3.0;
// The most time that twice the file may take for the cases judged by growth: linear gives 2 (up to
// about 2.5 here, as the larger trees leave the caches and the allocator's lists grow), quadratic 4.
constexpr double kMostGrowth = 3.0;

// How a case is imported: the default options, or options of its own answered in the options
// dialog, every library part chosen as instances in the instance dialog, and a first import that
// the timed one updates in the same document.
struct HowImported {
  bool groupByMaterial = true;
  bool groupByElement = false;
  bool groupByStoryAndClass = false;
  bool asInstances = false;
  bool asObjects = false;
  bool update = false;
  bool importMaterials = true;
};

// One import of the file into doc through the driver; its result code.
host::Int32 ImportOnce(host::Document* doc, const std::string& path, const HowImported& how, bool updating) {
  cController controller;
  if (controller.settings == nullptr) return -1;
  if (!how.groupByMaterial || how.groupByElement || how.groupByStoryAndClass || how.asInstances || how.asObjects ||
      how.update || !how.importMaterials) {
    cSettings& wanted = *controller.settings;
    wanted.groupByMaterial = how.groupByMaterial;
    wanted.groupByElement = how.groupByElement;
    wanted.groupByStory = how.groupByStoryAndClass;
    wanted.groupByClass = how.groupByStoryAndClass;
    wanted.instances = how.asInstances || how.asObjects;
    wanted.importMaterials = how.importMaterials;
    if (updating) {
      wanted.importMode = ImportMode::kUpdate;
      wanted.importRoot = doc->GetFirstObject();
    }
    kelvo_test::AnswerOptionsDialog(wanted);
    if (how.asInstances) {
      host::test::QueueDialogAnswer({{{IDC_INSTANCE_INSTANCES, host::Value(host::Int32{1})}}, host::DIALOG_OK});
    }
    if (how.asObjects) {
      host::test::QueueDialogAnswer({{{IDC_INSTANCE_OBJECTS, host::Value(host::Int32{1})}}, host::DIALOG_OK});
    }
  }
  const host::Int32 code = controller.Run(doc, true, host::FileName(host::String(path)));
  controller.Release();
  return code;
}

// Seconds of one whole import of the file (in a fresh folder, so that textures are extracted every
// time; with an update, of the update only); negative when the import failed.
double ImportSeconds(const std::vector<uint8_t>& bytes, const std::string& folder, const HowImported& how = {}) {
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  std::filesystem::create_directories(folder, ec);
  const std::string path = folder + "/case.KELVO";
  if (!testscene::SaveBytes(path, bytes)) return -1;
  host::Document* doc = benchutil::StartHostWithDocument(folder);
  if (doc == nullptr) return -1;
  host::Int32 code = how.update ? ImportOnce(doc, path, how, /*updating=*/false) : 0;
  const auto start = Clock::now();
  if (code == 0) code = ImportOnce(doc, path, how, /*updating=*/how.update);
  const double seconds = Seconds(start);
  host::test::ClearConsole();
  std::filesystem::remove_all(folder, ec);
  if (code != 0) {
    std::fprintf(stderr, "adversarial_bench: the import ended with %d\n", code);
    return -1;
  }
  return seconds;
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
  HowImported byElementUpdated;
  byElementUpdated.groupByElement = true;
  byElementUpdated.update = true;
  HowImported perMaterialUpdated;
  perMaterialUpdated.groupByMaterial = false;
  perMaterialUpdated.update = true;
  HowImported byStoryAndClass;
  byStoryAndClass.groupByStoryAndClass = true;
  HowImported asObjects;
  asObjects.asObjects = true;
  HowImported storiesClassesNoMaterials;
  storiesClassesNoMaterials.groupByStoryAndClass = true;
  storiesClassesNoMaterials.importMaterials = false;
  HowImported instancesUpdated;
  instancesUpdated.asInstances = true;
  instancesUpdated.update = true;
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    HowImported how;
    std::vector<uint8_t> half;  // the same kind of file at half the size, or none
  } cases[] = {
      {"grouping (shaders x layers x elements)",
       testscene::WriteScene(testscene::ManyGroupsScene(300 * scale, 6000 * scale)), {}, {}},
      {"texture name", testscene::WriteScene(testscene::LongTextureNameScene(320000 * scale)), {}, {}},
      {"long layer and part names", testscene::WriteScene(testscene::LongNamesScene(1000 * scale, 1 << 20)), {}, {}},
      {"far point", testscene::WriteScene(testscene::FarPointBuilding(far)), {}, {}},
      {"colliding points", testscene::WriteScene(testscene::CollidingPointsScene(20000 * scale)), {}, {}},
      {"elements under one parent, updated", testscene::WriteScene(testscene::ManyGroupsScene(1, 20000 * scale)),
       byElementUpdated, testscene::WriteScene(testscene::ManyGroupsScene(1, 10000 * scale))},
      {"materials under one layer, updated",
       testscene::WriteScene(testscene::ManyShadersOneLayerScene(20000 * scale)),
       perMaterialUpdated, testscene::WriteScene(testscene::ManyShadersOneLayerScene(10000 * scale))},
      {"textures of many materials", testscene::WriteScene(testscene::ManyTexturesScene(10000 * scale)), {},
       testscene::WriteScene(testscene::ManyTexturesScene(5000 * scale))},
      {"materials by story and class",
       testscene::WriteScene(testscene::ManyShadersStoriesClassesScene(10000 * scale, 10 * scale, 10000 * scale)),
       byStoryAndClass,
       testscene::WriteScene(testscene::ManyShadersStoriesClassesScene(5000 * scale, 5 * scale, 5000 * scale))},
      {"lamps as copies", testscene::WriteScene(testscene::ManyLampsScene(20000 * scale)), asObjects,
       testscene::WriteScene(testscene::ManyLampsScene(10000 * scale))},
      {"part kinds as instances, updated",
       testscene::WriteScene(testscene::ManyPartKindsScene(20000 * scale, 5000 * scale)),
       instancesUpdated, testscene::WriteScene(testscene::ManyPartKindsScene(10000 * scale, 2500 * scale))},
      {"placements of one kind, updated", testscene::WriteScene(testscene::ManyPartKindsScene(20000 * scale, 1)),
       instancesUpdated, testscene::WriteScene(testscene::ManyPartKindsScene(10000 * scale, 1))},
      {"stories and empty classes, no materials",
       testscene::WriteScene(testscene::ManyStoriesEmptyClassesScene(20000 * scale, 20000 * scale)),
       storiesClassesNoMaterials,
       testscene::WriteScene(testscene::ManyStoriesEmptyClassesScene(10000 * scale, 10000 * scale))},
      {"light groups of one hash", testscene::WriteScene(testscene::CollidingLightGroupsScene(40000 * scale)), {},
       testscene::WriteScene(testscene::CollidingLightGroupsScene(20000 * scale))},
  };
  std::printf("%-40s %12s %10s %12s %10s %8s\n", "case", "file bytes", "time s", "ordinary B", "time s", "ratio");
  bool allWithin = true;
  bool allLinear = true;
  const int only = IntArg(argc, argv, "--case", -1);
  for (int k = 0; k < static_cast<int>(std::size(cases)); ++k) {
    if (only >= 0 && k != only) continue;
    const auto& c = cases[k];
    const std::vector<uint8_t> ordinary = OrdinaryOfSize(c.bytes.size());
    // The best of kRuns rounds, each of which imports the case's files once in turn: a slow spell
    // of the machine (tens of milliseconds here can be half again as long for a while) then falls
    // on one round of all of them instead of on every run of one, which made a file's growth
    // against its half look quadratic in single runs.
    const std::vector<uint8_t>* files[] = {&c.bytes, &ordinary, c.half.empty() ? nullptr : &c.half};
    double best[std::size(files)] = {1e30, 1e30, 1e30};
    for (int run = 0; run < kRuns; ++run) {
      for (std::size_t f = 0; f < std::size(files); ++f) {
        if (files[f] == nullptr) continue;
        const double seconds = ImportSeconds(*files[f], folder, c.how);
        if (seconds < 0) return 1;
        best[f] = std::min(best[f], seconds);
      }
    }
    const double adversarial = best[0], normal = best[1], halfSeconds = best[2];
    const double ratio = adversarial / normal;
    // The files judged by growth make far more objects per byte than a building (below): they are
    // judged by how their time grows, the others against the ordinary building.
    if (c.half.empty()) allWithin = allWithin && ratio <= kMostRatio;
    std::printf("%-40s %12zu %10.3f %12zu %10.3f %8.*f\n", c.name, c.bytes.size(), adversarial, ordinary.size(), normal,
                c.half.empty() ? benchutil::Decimals(ratio, kMostRatio, true, 2) : 2, ratio);
    if (!c.half.empty()) {
      // Each quad of these files is an element or a placement of its own (a null, a polygon object
      // or an instance object with tags), many more objects per byte than a building has; how the
      // time grows with the file tells whether finding (or grouping) them stays linear (a cost quadratic
      // in the siblings takes four times as long at twice the size).
      const double growth = adversarial / halfSeconds;
      allLinear = allLinear && growth <= kMostGrowth;
      std::printf("  at half the size %.3f s: twice the file takes %.*fx the time\n", halfSeconds,
                  benchutil::Decimals(growth, kMostGrowth, true, 2), growth);
    }
    std::fflush(stdout);
  }
  std::printf("every adversarial file but those judged by growth within %.0fx of an ordinary one: %s\n", kMostRatio,
              allWithin ? "yes" : "no");
  std::printf("every file judged by growth within %.1fx the time at twice the size: %s\n", kMostGrowth,
              allLinear ? "yes" : "no");
  kelvo_test::UnloadPlugin();
  return 0;
}
