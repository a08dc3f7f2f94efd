// Writes a generated sample building as a scene file, or the fuzzing seed files.
//
//   make_sample [FILE] [--storeys N] [--bays N] [--detail N] [--version CODE] [--float32] [--latin1]
//               [--material-file]
//   make_sample --seeds FOLDER
//
// FILE defaults to "sample_building.KELVO"; the defaults make a small building of a few
// thousand polygons. --material-file asks for materials from the material file (material mode 3).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "sample_building.h"
#include "scene_writer.h"
#include "seed_scenes.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: make_sample [FILE] [--storeys N] [--bays N] [--detail N] [--version CODE] [--float32] "
               "[--latin1] [--material-file]\n       make_sample --seeds FOLDER\n");
  return 2;
}

int WriteSeeds(const std::string& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  int written = 0;
  for (const auto& [name, bytes] : testscene::SeedScenes()) {
    const std::string path = (std::filesystem::path(folder) / name).string();
    if (!testscene::SaveBytes(path, bytes)) {
      std::fprintf(stderr, "make_sample: cannot write %s\n", path.c_str());
      return 1;
    }
    ++written;
  }
  std::printf("%d seed files in %s\n", written, folder.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  testscene::BuildingOptions options;
  std::string out = "sample_building.KELVO";
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    auto number = [&]() { return std::atoi(argv[++i]); };
    if (arg == "--seeds" && hasValue) return WriteSeeds(argv[++i]);
    if (arg == "--storeys" && hasValue) {
      options.storeys = number();
    } else if (arg == "--bays" && hasValue) {
      options.bays = number();
    } else if (arg == "--detail" && hasValue) {
      options.detail = number();
    } else if (arg == "--version" && hasValue) {
      options.version = number();
    } else if (arg == "--float32") {
      options.doubleReals = false;
    } else if (arg == "--latin1") {
      options.utf8Strings = false;
    } else if (arg == "--material-file") {
      options.materialFile = true;
    } else if (!arg.empty() && arg[0] != '-') {
      out = arg;
    } else {
      return Usage();
    }
  }
  if (options.storeys < 1 || options.bays < 1 || options.detail < 1) return Usage();

  const testscene::SceneDesc desc = testscene::SampleBuilding(options);
  if (!testscene::SaveScene(out, desc)) {
    std::fprintf(stderr, "make_sample: cannot write %s\n", out.c_str());
    return 1;
  }
  std::printf("%s: %zu polygons, %zu points, %zu elements, %zu lights, %zu cameras\n", out.c_str(),
              desc.polygons.size(), desc.points.size(), desc.elements.size(), desc.lights.size(), desc.cameras.size());
  return 0;
}
