// Small scene files, sound and damaged, that start a fuzzing run: every accepted version with
// float32 and float64 reals, 8-bit strings, refused versions and files damaged in the ways the
// reader has to refuse; and, for the fuzzing of whole imports, small scenes that reach every
// stage of the build (names starting with "import_"): materials with embedded images, awkward
// texture names, library parts, lights, cameras in sets, several layers, stories and classes,
// polygon fans and degenerate polygons.
#pragma once
#include <string>
#include <utility>
#include <vector>

namespace testscene {

// (file name, bytes) pairs; the names are unique and end in ".KELVO".
std::vector<std::pair<std::string, std::vector<uint8_t>>> SeedScenes();

}  // namespace testscene
