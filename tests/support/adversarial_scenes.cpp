/*
 * Builds the scene descriptions the header lists. Each one starts from Base or OneShaderScene and
 * grows through AddElementQuad, which appends an element with one unit quad, or through AddQuad
 * directly, which keeps points, polygons and UV sets in step. The colliding places come from
 * running the weld hash backwards: Unfinish undoes its finishing steps using the multiplicative
 * inverse from Inverse, and x is then solved from y, z and the wanted key. The light-group names
 * are spelled bit by bit by CollidingGroupName. Every builder returns a fresh scene by value, and
 * no state is shared between calls.
 */
#include "adversarial_scenes.h"

#include <cstring>
#include <string>
#include <utility>

namespace testscene {

namespace {

// One quad of the given shader in the given element over four new points at p + corners.
void AddQuad(SceneDesc& s, int32_t shader, int32_t element, const Vec3 corners[4]) {
  // Indices start at the current point count, so the polygon refers to exactly the four points
  // appended next. One UV set is pushed with each polygon, so uvws stays index-aligned with
  // polygons.
  const auto first = static_cast<int32_t>(s.points.size());
  for (int k = 0; k < 4; ++k) s.points.push_back(corners[k]);
  s.polygons.push_back(Polygon{shader, element, {first, first + 1, first + 2, first + 3}});
  s.uvws.push_back({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
}

SceneDesc Base() {
  SceneDesc s = EmptyScene(kV250, true);
  s.materialMode = 2;
  s.classes = {{4, "Walls"}};
  s.stories = {{0, "Ground floor", 0, 3}};
  return s;
}

// The former weld hash of a place: the coordinates' bits mixed, then cut to their top 32 bits.
constexpr uint64_t kMulX = 0x9E3779B97F4A7C15ULL, kMulY = 0xC2B2AE3D27D4EB4FULL, kMulZ = 0x165667B19E3779F9ULL;
constexpr uint64_t kMix = 0xFF51AFD7ED558CCDULL;

// Gives the multiplicative inverse modulo 2^64 of an odd number. Any odd x squared is 1 modulo 8,
// so starting from x = odd is right in the low 3 bits. Six steps then give 6, 12, 24, 48 and 96
// correct bits, which is past 64. An even argument has no inverse.
uint64_t Inverse(uint64_t odd) {
  uint64_t x = odd;  // Newton's iteration doubles the correct low bits each step
  for (int i = 0; i < 6; ++i) x *= 2 - odd * x;
  return x;
}

// The mixed value whose finish (xor-shift, multiply, xor-shift) gives h.
uint64_t Unfinish(uint64_t h) {
  // A right xor-shift by 33 undoes itself on 64 bits, because shifting twice moves bits by 66 and
  // leaves nothing behind. The finish's steps therefore run in reverse, with the multiply undone
  // by kMix's inverse.
  h ^= h >> 33;
  h *= Inverse(kMix);
  h ^= h >> 33;
  return h;
}

uint64_t Bits(double v) {
  uint64_t b = 0;
  // memcpy reinterprets the double's bit pattern without breaking aliasing rules. FromBits does
  // the reverse.
  std::memcpy(&b, &v, sizeof b);
  return b;
}

double FromBits(uint64_t b) {
  double v = 0;
  std::memcpy(&v, &b, sizeof v);
  return v;
}

// Appending to a named prefix rather than writing "lit" + std::to_string(): GCC 12 at -O3 warns
// falsely about overlapping copies in the latter.
std::string Numbered(const char* prefix, int n) {
  std::string name(prefix);
  name += std::to_string(n);
  return name;
}

// The element as the next one of the scene, holding one unit quad of the shader at x = 2 * its
// number, away from every other element's.
void AddElementQuad(SceneDesc& s, const Element& element, int shader) {
  // The index is read before the push, so the quad's polygon names this element. With x = 2e,
  // neighbouring quads leave a one-unit gap; for example, element 3 spans x 6 to 7.
  const int e = static_cast<int>(s.elements.size());
  s.elements.push_back(element);
  const double x = e * 2.0;
  const Vec3 corners[4] = {{x, 0, 0}, {x + 1, 0, 0}, {x + 1, 1, 0}, {x, 1, 0}};
  AddQuad(s, shader, e, corners);
}

// The base scene with one layer and one shader with its internal record.
SceneDesc OneShaderScene(const char* layer, const Shader& shader) {
  SceneDesc s = Base();
  s.layers = {{layer}};
  s.shaders.push_back(shader);
  // Internals are pushed alongside shaders throughout, so they stay index-aligned with them.
  s.internals.push_back(ShaderInternal{});
  return s;
}

// A placed library part of the given kind whose quad (AddElementQuad) lies at x.
Element LibraryPart(std::string name, std::string kind, double x, double y = 0) {
  Element element;
  element.name = std::move(name);
  element.isLibraryPart = true;
  element.partName = std::move(kind);
  // Only the recorded position comes from x and y. The quad that AddElementQuad adds is placed by
  // the element's index, not by this position.
  element.position = {x, y, 0};
  return element;
}

}  // namespace

SceneDesc ManyGroupsScene(int groups, int elements) {
  SceneDesc s = Base();
  for (int i = 0; i < groups; ++i) {
    s.shaders.push_back(Shader{Numbered("S", i), i, 0, {0.5, 0.5, 0.5}});
    s.internals.push_back(ShaderInternal{});
    s.layers.push_back(Layer{Numbered("L", i)});
  }
  for (int e = 0; e < elements; ++e) {
    Element element;
    // Element e uses layer and shader e % groups; with groups 3, element 4 uses layer 1 and shader
    // 1. groups must be positive.
    element.layerIndex = e % groups;
    element.name = Numbered("E", e);
    AddElementQuad(s, element, e % groups);
  }
  return s;
}

SceneDesc ManyShadersOneLayerScene(int shaders) {
  SceneDesc s = Base();
  s.layers = {{"Layer"}};
  for (int e = 0; e < shaders; ++e) {
    s.shaders.push_back(Shader{Numbered("S", e), e, 0, {0.5, 0.5, 0.5}});
    s.internals.push_back(ShaderInternal{});
    Element element;
    element.name = Numbered("E", e);
    AddElementQuad(s, element, e);
  }
  return s;
}

SceneDesc ManyShadersStoriesClassesScene(int shaders, int stories, int classes) {
  SceneDesc s = Base();
  s.layers = {{"Layer"}};
  s.stories.clear();
  s.classes.clear();
  for (int g = 0; g < stories; ++g) s.stories.push_back(Story{g, Numbered("Storey ", g), 3.0 * g, 3.0 * g + 3});
  for (int c = 0; c < classes; ++c) s.classes.push_back(Class{4, Numbered("Class ", c)});
  for (int e = 0; e < shaders; ++e) {
    s.shaders.push_back(Shader{Numbered("S", e), e, 0, {0.5, 0.5, 0.5}});
    s.internals.push_back(ShaderInternal{});
    Element element;
    // Stories and classes are assigned round-robin, so both counts must be at least 1.
    element.storyIndex = e % stories;
    element.classIndex = e % classes;
    element.name = Numbered("E", e);
    AddElementQuad(s, element, e);
  }
  return s;
}

SceneDesc ManyPartKindsScene(int parts, int kinds) {
  SceneDesc s = OneShaderScene("Interior", Shader{"Oak", 1, 0, {0.6, 0.4, 0.2}});
  for (int p = 0; p < parts; ++p) {
    // Part p is of kind p % kinds; with kinds 4, parts 1, 5 and 9 are all "Kind 1".
    AddElementQuad(s, LibraryPart(Numbered("P", p), Numbered("Kind ", p % kinds), p * 2.0), 0);
  }
  return s;
}

SceneDesc ManyLampsScene(int lamps) {
  SceneDesc s = OneShaderScene("Lighting", Shader{"Shade", 1, 0, {0.9, 0.9, 0.8}});
  for (int e = 0; e < lamps; ++e) {
    AddElementQuad(s, LibraryPart(Numbered("Lamp ", e), "Ceiling lamp", e * 2.0, 3), 0);
    Light light;
    // Each light names element e and sits 2.5 up at x = 2e, with its target straight below at y =
    // 0.
    light.elementIndex = e;
    light.kind = 2;
    light.name = Numbered("Lamp light ", e);
    light.number = e;
    light.colour = {1.0, 0.93, 0.82};
    light.position = {e * 2.0, 2.5, 0};
    light.target = {e * 2.0, 0, 0};
    s.lights.push_back(light);
  }
  return s;
}

SceneDesc ManyTexturesScene(int shaders) {
  SceneDesc s = Base();
  s.layers = {{"Layer"}};
  for (int t = 0; t < shaders; ++t) {
    const std::string leaf = Numbered("T", t);
    s.textures.push_back(Texture{leaf + ".tif", "C:\\Textures\\" + leaf + ".tif", std::vector<uint8_t>(16, 7)});
  }
  for (int e = 0; e < shaders; ++e) {
    s.shaders.push_back(Shader{Numbered("S", e), e, 0, {0.5, 0.5, 0.5}});
    ShaderInternal in;
    in.hasTexture = true;
    // Shader e takes texture shaders - 1 - e, which reverses the order; with 3 shaders, shader 0
    // names the path of T2.tif.
    in.textureName = s.textures[static_cast<size_t>(shaders - 1 - e)].path;
    s.internals.push_back(in);
    Element element;
    element.name = Numbered("E", e);
    AddElementQuad(s, element, e);
  }
  return s;
}

SceneDesc LongTextureNameScene(int nameBytes) {
  SceneDesc s = Base();
  s.layers = {{"Layer"}};
  s.shaders.push_back(Shader{"Long", 1, 0, {0.5, 0.5, 0.5}});
  std::string name = "C:\\Textures\\";
  const std::string piece = "abcdefghij\xC3\xA9";  // whole characters, one of two bytes
  while (static_cast<int>(name.size() + piece.size()) + 4 <= nameBytes) name += piece;
  // The name never exceeds nameBytes. With 40, the 12-byte folder grows by 12-byte pieces to 24
  // and then 36 (36 + 12 + 4 > 40 stops it), and ".tif" brings it to exactly 40.
  name += ".tif";
  ShaderInternal in;
  in.hasTexture = true;
  in.textureName = name;
  s.internals.push_back(in);
  s.textures.push_back(Texture{"long.tif", name, std::vector<uint8_t>(64, 7)});
  Element element;
  element.name = "Wall";
  // The element is pushed directly and its quad is given element index 0 explicitly, at the
  // origin.
  s.elements.push_back(element);
  const Vec3 corners[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  AddQuad(s, 0, 0, corners);
  return s;
}

SceneDesc LongNamesScene(int count, int nameBytes) {
  SceneDesc s = Base();
  // Only the layer name and the part's kind are nameBytes long; shaders and elements keep short
  // names.
  s.layers = {{std::string(static_cast<size_t>(nameBytes), 'L')}};
  for (int e = 0; e < count; ++e) {
    s.shaders.push_back(Shader{Numbered("S", e), e, 0, {0.5, 0.5, 0.5}});
    s.internals.push_back(ShaderInternal{});
    Element element;
    element.name = "Wall";
    AddElementQuad(s, element, e);
  }
  // The part's index is the element count before it is added, so every light's elementIndex refers
  // to it.
  const auto part = static_cast<int32_t>(s.elements.size());
  AddElementQuad(s, LibraryPart("Lamp", std::string(static_cast<size_t>(nameBytes), 'P'), -2.0, 3), 0);
  for (int k = 0; k < count; ++k) {
    Light light;
    light.elementIndex = part;
    light.kind = 2;  // a spot, with its target
    light.name = "Spot";
    light.number = k;
    light.position = {-2.0, 2.5, 0};
    light.target = {-2.0, 0, 0};
    s.lights.push_back(light);
  }
  return s;
}

SceneDesc FarPointBuilding(const BuildingOptions& options) {
  SceneDesc s = SampleBuilding(options);
  // An empty building is returned unchanged.
  if (!s.points.empty()) s.points[0] = {1e300, 0, 0};
  return s;
}

std::vector<Vec3> CollidingPlaces(int count) {
  std::vector<Vec3> places;
  // The top 32 bits stay fixed while the low ones count up, so every hash has one top half.
  // Because Unfinish is a bijection, different lows give different places.
  const uint64_t key = 0x5EED5EEDULL << 32;
  const uint64_t inverseX = Inverse(kMulX);
  for (uint64_t low = 0; static_cast<int>(places.size()) < count; ++low) {
    // y and z ordinary coordinates; x the one that makes the key.
    const double y = 1.0 + static_cast<double>(low % 97), z = 2.0 + static_cast<double>(low % 89);
    const uint64_t mixed = Unfinish(key | low);
    // Taking the mixed value as Bits(x)*kMulX ^ Bits(y)*kMulY ^ Bits(z)*kMulZ, xoring out the y
    // and z terms and multiplying by kMulX's inverse solves for Bits(x).
    const uint64_t xBits = (mixed ^ (Bits(y) * kMulY) ^ (Bits(z) * kMulZ)) * inverseX;
    const double x = FromBits(xBits);
    // x - x is NaN for infinities and NaNs, so this test drops them. A skipped low only makes the
    // loop run longer.
    if (!(x - x == 0.0) || x == 0.0) continue;  // not finite, or a zero whose sign the hash folds
    places.push_back(Vec3{x, y, z});
  }
  return places;
}

SceneDesc CollidingPointsScene(int quads) {
  SceneDesc s = OneShaderScene("Layer", Shader{"Plain", 1, 0, {0.5, 0.5, 0.5}});
  Element element;
  element.name = "Crafted";
  s.elements.push_back(element);
  const std::vector<Vec3> places = CollidingPlaces(4 * quads);
  // Each quad takes the next four places as its corners, so no two corners share a position.
  for (int q = 0; q < quads; ++q) AddQuad(s, 0, 0, &places[static_cast<size_t>(4 * q)]);
  return s;
}

SceneDesc ManyStoriesEmptyClassesScene(int stories, int classes, int filled) {
  SceneDesc s = OneShaderScene("Layer", Shader{"Plain", 1, 0, {0.5, 0.5, 0.5}});
  s.stories.clear();
  s.classes.clear();
  for (int c = 0; c < classes; ++c) s.classes.push_back(Class{4, Numbered("Class ", c)});
  for (int g = 0; g < stories; ++g) {
    s.stories.push_back(Story{g, Numbered("Storey ", g), 3.0 * g, 3.0 * g + 3});
    Element element;
    element.storyIndex = g;
    // With classes 10 and filled 3, g % 3 = 0, 1, 2 gives classes 0, 9/2 = 4 and 18/2 = 9. With
    // filled 1, every element is in class 0.
    element.classIndex = filled > 1 ? (g % filled) * (classes - 1) / (filled - 1) : 0;
    element.name = Numbered("E", g);
    AddElementQuad(s, element, 0);
  }
  return s;
}

std::string CollidingGroupName(int n, int pairs) {
  std::string name;
  // Bits are read from the highest down; n = 5 with pairs 3 gives bits 1, 0, 1 and so "B#ABB#".
  // The name is always 2 * pairs bytes.
  for (int k = pairs - 1; k >= 0; --k) name += ((n >> k) & 1) != 0 ? "B#" : "AB";
  return name;
}

SceneDesc CollidingLightGroupsScene(int params) {
  // Enough pairs for 65,536 names, well inside the name field with "C4D_", "_" and the key.
  constexpr int kPairs = 16;
  SceneDesc s = OneShaderScene("Layer", Shader{"Plain", 1, 0, {0.5, 0.5, 0.5}});
  Element element;
  element.name = "Wall";
  AddElementQuad(s, element, 0);
  Light sun;
  sun.elementIndex = -1;
  sun.kind = 0;
  sun.name = "Sun";
  sun.colour = {1.0, 0.98, 0.9};
  sun.position = {-50, 80, -30};
  for (int p = 0; p < params; ++p) {
    // Parameter p gets group name p, so params must stay below 2^kPairs for the names to differ.
    std::string name = "C4D_";
    name += CollidingGroupName(p, kPairs);
    name += "_K";
    sun.params.params.push_back(Param::Real(std::move(name), 1.0));
  }
  // The sun is moved into the scene only after all its parameters are added.
  s.lights.push_back(std::move(sun));
  return s;
}

}  // namespace testscene
