// Scene files that the reader accepts and that once made parts of an import slow far out of
// proportion to their size: many shaders, layers and elements for the grouping; many library-part
// kinds and placements for the objects found again by name; a very long texture name; a building
// with one point very far away; points crafted to share one key of the weld's former hash. The
// benchmark times them against ordinary buildings of the same size, the tests import small ones
// and check the result.
#pragma once
#include <cstdint>
#include <vector>

#include "sample_building.h"
#include "scene_writer.h"

namespace testscene {

// groups shaders, groups layers and elements elements; element e on layer e % groups holds one
// quad of shader e % groups, so that every shader and every layer has polygons (the grouping once
// walked every element for every pair of shader and layer).
SceneDesc ManyGroupsScene(int groups, int elements);

// shaders shaders on one layer, element e holding one quad of shader e: with objects per material
// and no material groups, every material's polygon object is one of thousands under the layer's
// null, which an update finds again by name among its siblings.
SceneDesc ManyShadersOneLayerScene(int shaders);

// shaders shaders over stories stories and classes classes, element e holding one quad of shader
// e in story e % stories and class e % classes: with story and class groups, each material's
// groups once cost a count per story and per class, and a class level walked every class for each
// story of each material.
SceneDesc ManyShadersStoriesClassesScene(int shaders, int stories, int classes);

// parts placed library parts of kinds kinds (part p of kind p % kinds), each a quad at its own
// place, on one layer, story and shader: built as instances, every kind is a null among thousands
// of siblings and every placement an instance object among its kind's, which the import finds by
// name in the instance pass and in an update.
SceneDesc ManyPartKindsScene(int parts, int kinds);

// lamps placed library parts of one kind, each a quad at its own place with a light of its own
// (plain, without typed parameters): built as copies, every element asks for its lights, which
// were once found by a walk over all the lights of the file.
SceneDesc ManyLampsScene(int lamps);

// shaders shaders, each with a texture of its own among as many embedded textures (shader i names
// the texture listed last but i by its path), each on one quad: every material asks for its
// texture by name.
SceneDesc ManyTexturesScene(int shaders);

// One shader whose texture name (and its embedded texture's path) is nameBytes long, and a quad.
SceneDesc LongTextureNameScene(int nameBytes);

// count shaders, each on one quad of its own element, all on one layer whose name is nameBytes
// long, and one library part whose kind is named nameBytes long holding count spot lights: the
// default grouping names every material's object after the layer, and every light takes its
// part's name.
SceneDesc LongNamesScene(int count, int nameBytes);

// The building with its first point moved to (1e300, 0, 0).
SceneDesc FarPointBuilding(const BuildingOptions& options);

// One element of quads whose corners, every one at a place of its own, all had one key in the
// weld's former hash of a place (the coordinates' bits mixed and cut to 32 bits).
SceneDesc CollidingPointsScene(int quads);

// The 64-bit patterns of doubles as that former hash took them, for tests of the weld: count
// places (x, y, z), all finite and different, sharing one key.
std::vector<Vec3> CollidingPlaces(int count);

// stories stories, each with one element holding one quad, over filled of classes classes (story
// g's element in class (g % filled) * (classes - 1) / (filled - 1), the first and the last class
// among them; only the first with filled 1): the other classes hold no polygon, and with story and
// class groups but no materials, every story's class level once walked them all.
SceneDesc ManyStoriesEmptyClassesScene(int stories, int classes, int filled = 1);

// The n-th of the group names that all have one hash of the in-house maps (h * 31 + byte): bits
// of n choose "AB" or "B#" for each pair of bytes (65 * 31 + 66 == 66 * 31 + 35), upper case
// already and without the name separator. n below 2^pairs.
std::string CollidingGroupName(int n, int pairs);

// One sun whose parameter block holds params parameters, each of a group of its own, every
// group name with the same hash (CollidingGroupName): the light's groups are filed by name.
SceneDesc CollidingLightGroupsScene(int params);

}  // namespace testscene
