// Small scene files, sound and damaged, that start a fuzzing run: every accepted version with
// float32 and float64 reals, 8-bit strings, refused versions and files damaged in the ways the
// reader has to refuse.
#pragma once
#include <string>
#include <utility>
#include <vector>

namespace testscene {

// (file name, bytes) pairs; the names are unique and end in ".KELVO".
std::vector<std::pair<std::string, std::vector<uint8_t>>> SeedScenes();

}  // namespace testscene
