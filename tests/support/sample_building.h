// A generator of realistic sample buildings as scene descriptions, for the example file, the
// benchmark and the tests that want a whole building rather than a hand-made scene.
//
// The building is a grid of bays × bays square bays on each storey: a slab per storey, columns
// at the grid nodes (prisms whose caps are n-gons), exterior walls with a window opening in every
// perimeter bay, interior walls with a doorway between bays, windows as library parts (two parts,
// many copies), a round table with four chairs in every bay (library parts, some chairs mirrored),
// a ceiling lamp in every bay (a library part that carries a spot light with a parameter block),
// a rug under every table (a flat library part: its height and nominal height are 0),
// a sun light, cameras in two camera sets, classes, layers and several materials with small
// embedded TIFF textures. Every polygon has a uvw record with the same corner count.
//
// Geometry is in metres with y up. A library part's polygons are its local geometry placed by
// its element's placement: mirrored (local x negated), scaled by size / base size, rotated by the
// angle about the vertical axis (x' = x cos a - z sin a, z' = x sin a + z cos a), then moved to
// the position.
#pragma once
#include <cstdint>
#include <vector>

#include "scene_writer.h"

namespace testscene {

struct BuildingOptions {
  int storeys = 2;
  int bays = 2;    // bays along each side of the square footprint
  int detail = 1;  // subdivision of walls and slabs, sides of columns and tables (1 or more)
  int32_t version = kV250;
  bool doubleReals = true;
  bool utf8Strings = true;
  // Materials from the material file that the sibling library writes (material mode 3), with an
  // image parameter in each textured material's block; else from the internal records (mode 2).
  bool materialFile = false;
  // 0: the building's eight materials. Otherwise exactly this many shaders: below eight, the
  // first ones, every polygon on its material modulo the count; from eight on, the eight and
  // plain copies "Material <n>", every polygon on its material or one of that material's copies
  // in turn (copies beyond a whole multiple of eight stay unused).
  int materials = 0;
  // With copies: an element's polygons of one material all take the same copy, the elements
  // taking the copies in turn, as a building whose elements each have their own materials;
  // else the polygons take them in turn, so that no two neighbouring polygons share a material.
  bool copiesPerElement = false;
};

SceneDesc SampleBuilding(const BuildingOptions& options = {});

// The smallest number of bays (other options kept) whose building has at least the given
// number of source polygons.
BuildingOptions OptionsForPolygons(int64_t polygons, BuildingOptions options = {});

// Source polygons of the building, without building it.
int64_t SamplePolygonCount(const BuildingOptions& options);

// A small uncompressed TIFF of size × size pixels in shades of the colour: pattern 0 bricks,
// 1 wood grain, 2 weave, 3 noise.
std::vector<uint8_t> TinyTiff(int size, int pattern, uint8_t r, uint8_t g, uint8_t b);

}  // namespace testscene
