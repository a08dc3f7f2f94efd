// Light benchmark: the lights of a scene file built again and again after one whole import, so that
// the light path is timed on its own (inside a whole import it is a small share, and a shared
// machine's noise hides its changes).
//
//   lights_bench --import FILE [--rounds N]
//
// Imports FILE as import_bench does (the options' defaults), then has the import's light builder
// build every light of the file N more times (5) into the same document, each round as the
// import's light stage does: a new lights group holding every light. Printed: the lights that
// each round built, the best round's seconds and its microseconds per light.
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench_host.h"
#include "bench_util.h"
#include "host/host.h"
#include "host/testing.h"
#include "import_c4d_Controller.h"
#include "import_c4d_Light.h"
#include "import_c4d_Loader.h"
#include "plugin_folder.h"

namespace {

using benchutil::Clock;
using benchutil::IntArg;
using benchutil::Seconds;

constexpr int kDefaultRounds = 5;

std::string PathArg(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string(argv[i]) == "--import") return argv[i + 1];
  }
  return std::string();
}

// The lights each round builds: those of no instance group (the light stage's own).
int StageLights(const cLoader& loader) {
  int count = 0;
  for (host::Int32 i = 0; i < loader.lightRead; ++i) count += loader.lights[i].instanceGroup == -1 ? 1 : 0;
  return count;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string path = PathArg(argc, argv);
  const int rounds = IntArg(argc, argv, "--rounds", kDefaultRounds);
  if (path.empty() || rounds < 1) {
    std::fprintf(stderr, "usage: lights_bench --import FILE [--rounds N]\n");
    return 2;
  }
  host::StartWithMemoryPolicy(argv);
  const std::string folder = std::filesystem::path(path).parent_path().string();
  host::Document* doc = benchutil::StartHostWithDocument(folder);
  if (doc == nullptr) return 1;

  cController controller;
  if (controller.settings == nullptr) return 1;
  const host::Int32 code = controller.Run(doc, true, host::FileName(host::String(path)));
  if (code != 0 || controller.loader == nullptr || controller.light == nullptr) {
    std::fprintf(stderr, "lights_bench: the import ended with %d\n", code);
    return 1;
  }
  const int lights = StageLights(*controller.loader);
  double best = -1.0;
  for (int round = 0; round < rounds; ++round) {
    const auto start = Clock::now();
    const host::Int32 built = controller.light->CreateLights();
    const double seconds = Seconds(start);
    if (built != 0) {
      std::fprintf(stderr, "lights_bench: building the lights ended with %d\n", built);
      return 1;
    }
    if (best < 0.0 || seconds < best) best = seconds;
  }
  controller.Release();
  std::printf("lights %d rounds %d best %.4f s, %.2f us per light\n", lights, rounds, best,
              lights > 0 ? best * 1e6 / lights : 0.0);
  return 0;
}
