/*
 * Generates a procedural building as a SceneDesc for the scene writer: slabs, prism columns,
 * exterior walls with windows, partitions with doorways, furnished bays with lamps, a roof, a sun
 * and cameras. Generator runs these steps in a fixed order into one SceneDesc. Its Mesh appends
 * every point, polygon and uvw record and maps shader indices through the materials option. In
 * count mode the Mesh stores no geometry but still counts it, which OptionsForPolygons uses to
 * search for the smallest bay count reaching a polygon target. Modern file versions get parameter
 * blocks for materials and lights, older ones extra points for lights and cameras.
 */
#include "sample_building.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "tiff_writer.h"

namespace testscene {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Lengths are in metres; a building of n bays spans n times 6 m in x and in z.
constexpr double kBay = 6.0;      // bay width
constexpr double kStorey = 3.2;   // storey height
constexpr double kSlab = 0.25;    // slab thickness
constexpr double kWall = 0.3;     // exterior wall thickness
constexpr double kInner = 0.15;   // interior wall thickness

// The Material order is the shader index, since Materials pushes one shader per entry in this
// order; MaterialCount (8) is the size of one full set.
enum Material : int32_t { Concrete, Brick, Plaster, Glass, Oak, Steel, Fabric, Shade, MaterialCount };
// ClassId and LayerId are positions in desc_.classes and desc_.layers as Groupings fills them.
enum ClassId : int32_t { Walls, Slabs, Columns, Windows, Furniture, Lamps };
enum LayerId : int32_t { Structure, Facade, Interior, Lighting };

Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator*(Vec3 a, double k) { return {a.x * k, a.y * k, a.z * k}; }
double Length(Vec3 a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }

// The placement of a library part: local geometry to model coordinates.
struct Placement {
  Vec3 position;
  double angleDeg = 0;
  Vec3 scale{1, 1, 1};
  bool mirrored = false;

  // Mirrors x first, then scales, then turns about the vertical axis by angleDeg and translates; y
  // is only scaled and raised. Example: p = (1, 0, 0) at angle 90 and position 0 gives (0, 0, 1).
  Vec3 Apply(Vec3 p) const {
    const double x = (mirrored ? -p.x : p.x) * scale.x;
    const double y = p.y * scale.y;
    const double z = p.z * scale.z;
    const double a = angleDeg * kPi / 180.0;
    const double c = std::cos(a), s = std::sin(a);
    return {position.x + x * c - z * s, position.y + y, position.z + x * s + z * c};
  }
};

// Appends points, polygons and uvws (one uvw record per polygon, same corner count); in count
// mode only counts them.
class Mesh {
 public:
  // desc_ is held by reference, so the Mesh writes straight into the SceneDesc it was given and
  // must not outlive it.
  Mesh(SceneDesc& desc, bool countOnly, int materials, bool copiesPerElement)
      : desc_(desc), countOnly_(countOnly), materials_(materials), copiesPerElement_(copiesPerElement) {}

  // The counters run in both modes, so points is also the index the next point gets when nothing
  // is stored.
  int64_t polygons = 0;
  int64_t points = 0;

  void Place(const Placement* placement) { placement_ = placement; }

  // Returns the point's index, which equals its position in desc_.points when storing; with a
  // placement set the point is stored transformed.
  int32_t Point(Vec3 p) {
    if (!countOnly_) desc_.points.push_back(placement_ ? placement_->Apply(p) : p);
    return static_cast<int32_t>(points++);
  }

  // Each face gets exactly one uvw record pushed with its polygon, so desc_.polygons and
  // desc_.uvws stay the same length.
  void Face(int32_t shader, int32_t element, std::vector<int32_t> corners, std::vector<Uv> uvs) {
    ++polygons;
    if (countOnly_) return;
    desc_.polygons.push_back(Polygon{MaterialOf(shader, element), element, std::move(corners)});
    desc_.uvws.push_back(std::move(uvs));
  }

  // A planar patch p0 + u·i/nu + v·j/nv of nu × nv quads, uvs in metres along u and v.
  void Patch(int32_t shader, int32_t element, Vec3 p0, Vec3 u, Vec3 v, int nu, int nv) {
    // Counts below 1 are raised to 1; an edge vector of zero length adds nothing, neither points
    // nor faces.
    nu = std::max(nu, 1);
    nv = std::max(nv, 1);
    const double lu = Length(u), lv = Length(v);
    if (lu <= 0 || lv <= 0) return;
    // Points are laid in rows of nu + 1 along u, one row per step of v, and at(i, j) finds a grid
    // corner from the first index. Example nu = 2, nv = 1: six points, and at(1, 1) = first + 4.
    const auto first = static_cast<int32_t>(points);
    for (int j = 0; j <= nv; ++j) {
      for (int i = 0; i <= nu; ++i) Point(p0 + u * (double(i) / nu) + v * (double(j) / nv));
    }
    auto at = [&](int i, int j) { return first + j * (nu + 1) + i; };
    for (int j = 0; j < nv; ++j) {
      for (int i = 0; i < nu; ++i) {
        // uvs are distances along the edges in metres: a 3 m by 2 m patch in 2 by 1 pieces has u
        // at 0, 1.5 and 3 and v at 0 and 2.
        const double u0 = lu * i / nu, u1 = lu * (i + 1) / nu, v0 = lv * j / nv, v1 = lv * (j + 1) / nv;
        // Corners go along u, then v; swapping the two edge vectors reverses the corner order.
        Face(shader, element, {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)},
             {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}});
      }
    }
  }

  // An axis-aligned box; each face is split into pieces of at most `step` metres.
  void Box(int32_t shader, int32_t element, Vec3 lo, Vec3 hi, double step) {
    const double dx = hi.x - lo.x, dy = hi.y - lo.y, dz = hi.z - lo.z;
    // Pieces per edge are ceil(d / step), at least 1; the 1e-9 keeps an exact multiple from
    // gaining a piece by rounding, so d = 3.0 with step 1.0 gives 3, not 4.
    auto n = [&](double d) { return std::max(1, static_cast<int>(std::ceil(d / step - 1e-9))); };
    // Each face starts at a corner of lo and spans two of the three extents; a zero extent makes
    // the four faces that use it add nothing in Patch.
    Patch(shader, element, {lo.x, hi.y, lo.z}, {0, 0, dz}, {dx, 0, 0}, n(dz), n(dx));  // top
    Patch(shader, element, {lo.x, lo.y, lo.z}, {dx, 0, 0}, {0, 0, dz}, n(dx), n(dz));  // bottom
    Patch(shader, element, {hi.x, lo.y, lo.z}, {0, dy, 0}, {0, 0, dz}, n(dy), n(dz));  // +x
    Patch(shader, element, {lo.x, lo.y, lo.z}, {0, 0, dz}, {0, dy, 0}, n(dz), n(dy));  // -x
    Patch(shader, element, {lo.x, lo.y, hi.z}, {dx, 0, 0}, {0, dy, 0}, n(dx), n(dy));  // +z
    Patch(shader, element, {lo.x, lo.y, lo.z}, {0, dy, 0}, {dx, 0, 0}, n(dy), n(dx));  // -z
  }

  // A vertical prism of `sides` sides; the caps are n-gons.
  void Prism(int32_t shader, int32_t element, double cx, double cz, double radius, double y0, double y1, int sides) {
    // Fewer than 3 sides are raised to 3. The points form a ring at y0, then a ring at y1, so
    // bottom + k and top + k are the ends of vertical edge k.
    sides = std::max(sides, 3);
    const auto bottom = static_cast<int32_t>(points);
    for (int k = 0; k < sides; ++k) {
      const double a = 2 * kPi * k / sides;
      Point({cx + radius * std::cos(a), y0, cz + radius * std::sin(a)});
    }
    const auto top = static_cast<int32_t>(points);
    for (int k = 0; k < sides; ++k) {
      const double a = 2 * kPi * k / sides;
      Point({cx + radius * std::cos(a), y1, cz + radius * std::sin(a)});
    }
    // edge is the chord of one side, so the side faces' u runs along the perimeter in metres and v
    // is the height.
    const double edge = 2 * radius * std::sin(kPi / sides);
    for (int k = 0; k < sides; ++k) {
      const int32_t k1 = (k + 1) % sides;
      const double u0 = edge * k, u1 = edge * (k + 1);
      Face(shader, element, {bottom + k, top + k, top + k1, bottom + k1}, {{u0, 0}, {u0, y1 - y0}, {u1, y1 - y0}, {u1, 0}});
    }
    std::vector<int32_t> topCap, bottomCap;
    std::vector<Uv> topUv, bottomUv;
    for (int k = 0; k < sides; ++k) {
      const double a = 2 * kPi * k / sides;
      const Uv uv{radius * std::cos(a), radius * std::sin(a)};
      // The top cap takes the top ring in reverse, with uvs from the same angles, so the two caps
      // wind in opposite orders. Example sides = 4: top + 0, top + 3, top + 2, top + 1.
      topCap.push_back(top + (sides - k) % sides);
      topUv.push_back({radius * std::cos(2 * kPi * ((sides - k) % sides) / sides),
                       radius * std::sin(2 * kPi * ((sides - k) % sides) / sides)});
      bottomCap.push_back(bottom + k);
      bottomUv.push_back(uv);
    }
    Face(shader, element, std::move(topCap), std::move(topUv));
    Face(shader, element, std::move(bottomCap), std::move(bottomUv));
  }

 private:
  // The shader a polygon of the building's material gets with the materials option.
  int32_t MaterialOf(int32_t shader, int32_t element) {
    // Materials 0 or below keep the building's shader. Fewer than 8 fold into the first materials
    // shaders: Oak (4) with 3 gives 1. Otherwise copies = materials / 8 full sets, the copy picked
    // by element index or by a running polygon counter: 20 materials give 2 copies, so Glass (3)
    // becomes 3 or 11, and shaders 16 to 19 get no polygons.
    if (materials_ <= 0) return shader;
    if (materials_ < MaterialCount) return shader % materials_;
    const int64_t copies = materials_ / MaterialCount;
    const int64_t copy = copiesPerElement_ ? element % copies : spread_++ % copies;
    return static_cast<int32_t>(shader + MaterialCount * copy);
  }

  SceneDesc& desc_;
  bool countOnly_;
  int materials_;
  bool copiesPerElement_;
  // Counts each polygon mapped with copiesPerElement off, so the copies cycle polygon by polygon.
  int64_t spread_ = 0;
  // Not owned; the library-part builders point it at their Placement while adding their geometry
  // and reset it to null afterwards.
  const Placement* placement_ = nullptr;
};

// Shifts one colour channel by delta, clamped to 0..255.
uint8_t Tint(uint8_t c, int delta) { return static_cast<uint8_t>(std::clamp(int(c) + delta, 0, 255)); }

// Where the embedded textures lay on the writer's side.
const std::string kTexturePath = "C:\\Users\\Architect\\Textures\\";

// A material's parameter block in modern files: version, the texture size in both directions with
// fixed angle and proportion values, then optionally the texture name and a gradient. With
// imageParameter the name is an indexed parameter holding the full embedded path, otherwise a
// plain one holding the leaf.
ParamBlock MaterialBlock(const std::string& texture, double size, bool gradient, bool imageParameter) {
  ParamBlock block;
  block.params = {Param::Real("C4D_VER_MAIN", 2),
                  Param::Real("C4D_VER_SUB", 50),
                  Param::Real("C4D_CHSIZE_HORSIZE", size),
                  Param::Real("C4D_CHSIZE_VERSIZE", size),
                  Param::Real("C4D_CHSIZE_DEPSIZE", 0),
                  Param::Real("C4D_CHSIZE_ANGLE", 0),
                  Param::Real("C4D_CHSIZE_KEEPPROP", 1),
                  Param::Real("C4D_CHSIZE_RANDORIG", 0)};
  // An image parameter names its image only with an index; the plain name is a note.
  // An image parameter names its image by the embedded texture's path.
  if (!texture.empty() && imageParameter) {
    block.params.push_back(Param::Text("C4D_SHIMAGE_FILE_1", kTexturePath + texture));
  } else if (!texture.empty()) {
    block.params.push_back(Param::Text("C4D_SHIMAGE_FILE", texture));
  }
  // Materials asks for the gradient only for Fabric.
  if (gradient) {
    block.params.push_back(Param::Real("C4D_CHGRA_STATE", 1));
    block.params.push_back(Param::RealTable("C4D_CHGRA_KNOTS", 2, 4, {0, 0.2, 0.2, 0.25, 1, 0.9, 0.9, 0.95}));
  }
  return block;
}

// A ceiling lamp's block in modern files. Intensity steps through 0.8, 0.85, 0.9 and 0.95 with bay
// % 4, and the IES switch alternates with bay % 2. The knots text lists 2 and 3, the indices
// carried by the two knot parameters after it.
ParamBlock SpotBlock(int bay) {
  ParamBlock block;
  block.params = {Param::Text("C4D_GEN_TYPE", "Spot"),
                  Param::RealTable("C4D_GEN_COLOR", 3, 1, {1.0, 0.93, 0.82}),
                  Param::Real("C4D_GEN_INTENSITY", 0.8 + 0.05 * (bay % 4)),
                  Param::Text("C4D_GEN_SHADOWTYPE", "Soft"),
                  Param::Real("C4D_DET_OUTERANGLE", 60),
                  Param::Real("C4D_DET_INNERANGLE", 20),
                  Param::Text("C4D_DET_FALLOFF", "InverseSquare"),
                  Param::Real("C4D_DET_RADIUS", 6),
                  Param::Real("C4D_PHO_USEIES", bay % 2),
                  Param::Text("C4D_PHO_FILE", "C:\\Users\\Architect\\IES\\downlight.ies"),
                  Param::Text("C4D_PHO_UNIT", "cd"),
                  Param::TextTable("C4D_SHA_NOTES", 2, 0, {"ceiling", "downlight"}),
                  Param::None("Exporter comment"),
                  // A warm glow towards the edge of the visible cone: a gradient of two knots.
                  Param::Real("C4D_VIS_USEGRADIENT", 1),
                  Param::Text("C4D_VIS_COLOR", "1"),
                  Param::Text("C4D_GRADIENTRGB_KNOTS_1", "2,3"),
                  Param::Real("C4D_GKRGB_POSITION_2", 0),
                  Param::RealTable("C4D_GKRGB_COLOR_2", 3, 1, {1.0, 0.95, 0.85}),
                  Param::Real("C4D_GKRGB_POSITION_3", 1),
                  Param::RealTable("C4D_GKRGB_COLOR_3", 3, 1, {0.9, 0.55, 0.2})};
  return block;
}

// The sun's block: an infinite light with an area shadow.
ParamBlock SunBlock() {
  ParamBlock block;
  block.params = {Param::Text("C4D_GEN_TYPE", "Infinite"), Param::RealTable("C4D_GEN_COLOR", 3, 1, {1.0, 0.98, 0.9}),
                  Param::Real("C4D_GEN_INTENSITY", 1.2), Param::Text("C4D_GEN_SHADOWTYPE", "Area"),
                  Param::Real("C4D_DET_INFINITANGLE", 0.5)};
  return block;
}

class Generator {
 public:
  // mesh_ gets desc_ by reference together with the material options and the counting mode.
  Generator(const BuildingOptions& o, bool countOnly) : o_(o), mesh_(desc_, countOnly, o.materials, o.copiesPerElement) {}

  // Header has to run first because it replaces desc_ as a whole. Storey runs before Sun, so the
  // lamps fill desc_.lights first and the sun's number, its list index at push time, follows
  // theirs.
  SceneDesc Run() {
    Header();
    Materials();
    Groupings();
    for (int s = 0; s < o_.storeys; ++s) Storey(s);
    Roof();
    Sun();
    Cameras();
    const double w = kBay * o_.bays;
    // The bounding box reaches the outer wall faces beyond the 0..w grid and the top of the roof
    // slab above the last storey.
    desc_.boxMin = {-kWall, 0, -kWall};
    desc_.boxMax = {w + kWall, kStorey * o_.storeys + kSlab, w + kWall};
    desc_.normals = {{0, 1, 0}, {0, -1, 0}, {1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}};
    return std::move(desc_);
  }

  int64_t Polygons() const { return mesh_.polygons; }

 private:
  int Detail() const { return std::max(o_.detail, 1); }
  // Detail 1 gives pieces of at most 3 m, detail 2 of 1.5 m; a detail below 1 counts as 1.
  double Step() const { return 3.0 / Detail(); }  // largest piece of a wall or slab face
  double Width() const { return kBay * o_.bays; }
  bool Modern() const { return IsModern(o_.version); }

  void Header() {
    // Everything added before this line would be lost, since the whole description is replaced.
    desc_ = EmptyScene(o_.version, o_.doubleReals);
    desc_.header.utf8Strings = o_.utf8Strings;
    desc_.header.text1 = "Kelvo sample building generator";
    desc_.header.text2 = "Sample building " + std::to_string(o_.storeys) + " storeys, " + std::to_string(o_.bays) +
                         "\xC3\x97" + std::to_string(o_.bays) + " bays";
    desc_.header.unitCode = 1;
    desc_.header.unitFactor = 1.0;
    desc_.header.headerNumber = 2024;
    desc_.extraValue = 1;
    // Materials from the internal shader records, so that the embedded textures are used, or
    // from the material file when asked for.
    desc_.materialMode = o_.materialFile ? 3 : 2;
  }

  void Materials() {
    struct Def {
      const char* name;
      Vec3 colour;
      const char* texture;  // empty: none
      int pattern;
      double size;
    };
    // defs is indexed by Material, so its order must follow the enum; pattern picks the TinyTiff
    // pattern, and size goes to the texture size and the material block.
    const Def defs[MaterialCount] = {
        {"Concrete - Smooth", {0.62, 0.61, 0.58}, "concrete.tif", 3, 2.0},
        {"Brick - Red", {0.58, 0.25, 0.18}, "brick.tif", 0, 1.0},
        {"Plaster - White", {0.92, 0.91, 0.88}, "", 0, 1.0},
        {"Glass - Clear", {0.7, 0.8, 0.85}, "", 0, 1.0},
        {"Oak - Natural", {0.65, 0.48, 0.3}, "oak.tif", 1, 0.8},
        {"Steel - Brushed", {0.55, 0.56, 0.58}, "", 0, 1.0},
        {"Fabric - Blue", {0.2, 0.28, 0.5}, "fabric.tif", 2, 0.4},
        {"Lamp shade", {0.98, 0.97, 0.92}, "", 0, 1.0},
    };
    for (int i = 0; i < MaterialCount; ++i) {
      const Def& d = defs[i];
      // Shader ids start at 100 and the third field cycles 0, 1, 2.
      desc_.shaders.push_back(Shader{d.name, 100 + i, i % 3, d.colour});
      ShaderInternal in;
      in.hasSurface = true;
      in.surface1 = 0.8;
      in.surface2 = i == Glass ? 0.9 : 0.1;
      in.surface3 = i == Steel ? 0.6 : 0.2;
      in.surfaceColourA = d.colour;
      in.surface7 = 0.5;
      in.surface8 = i == Glass ? 0.8 : 0.0;
      in.surface9 = 1.5;
      in.surface10 = 0;
      in.surfaceColourB = {1, 1, 1};
      // Only the four materials with a texture file get texture settings and an embedded 8 pixel
      // square TIFF in their own colour.
      if (*d.texture) {
        in.hasTexture = true;
        // The exporter names a shader's texture by the path it was embedded from.
        in.textureName = std::string("C:\\Users\\Architect\\Textures\\") + d.texture;
        in.rotation = i == Oak ? 90 : 0;
        in.textureSizeX = d.size;
        in.textureSizeY = d.size;
        in.textureAsBump = i == Concrete;
        in.mirrorX = i == Brick;
        const auto c = d.colour;
        desc_.textures.push_back(Texture{d.texture, kTexturePath + d.texture,
                                         TinyTiff(8, d.pattern, static_cast<uint8_t>(c.x * 255),
                                                  static_cast<uint8_t>(c.y * 255), static_cast<uint8_t>(c.z * 255))});
      }
      desc_.internals.push_back(in);
      // Modern files carry one block per shader, so shaderC4Ds keeps the length of shaders.
      if (Modern()) desc_.shaderC4Ds.push_back(MaterialBlock(d.texture, d.size, i == Fabric, o_.materialFile));
    }
    // With fewer than 8 materials the lists are cut to that many, matching the folding in
    // MaterialOf.
    if (o_.materials > 0 && o_.materials < MaterialCount) {
      desc_.shaders.resize(static_cast<size_t>(o_.materials));
      desc_.internals.resize(static_cast<size_t>(o_.materials));
      if (Modern()) desc_.shaderC4Ds.resize(static_cast<size_t>(o_.materials));
    }
    // Past 8, each extra shader takes its colour from the base set in turn and has no texture; its
    // index i is the shader + 8 times copy that MaterialOf hands out.
    for (int i = MaterialCount; i < o_.materials; ++i) {
      const Def& d = defs[i % MaterialCount];
      desc_.shaders.push_back(Shader{"Material " + std::to_string(i), 100 + i, i % 3, d.colour});
      ShaderInternal in;
      in.hasSurface = true;
      in.surface1 = 0.8;
      in.surfaceColourA = d.colour;
      in.surfaceColourB = {1, 1, 1};
      desc_.internals.push_back(in);
      if (Modern()) desc_.shaderC4Ds.push_back(MaterialBlock("", d.size, false, o_.materialFile));
    }
    // Each building embeds this IES profile under the same path that SpotBlock's C4D_PHO_FILE
    // names.
    const std::string ies =
        "IESNA:LM-63-2002\n[TEST] sample downlight\nTILT=NONE\n1 1000 1 3 1 1 2 0.1 0.1 0\n1 1 60\n0 45 90\n0\n900 600 100\n";
    desc_.textures.push_back(Texture{"downlight.ies", "C:\\Users\\Architect\\IES\\downlight.ies",
                                     std::vector<uint8_t>(ies.begin(), ies.end())});
  }

  void Groupings() {
    // Each class pairs an id with a name; its position in the list is the ClassId value.
    desc_.classes = {{4, "Walls"}, {5, "Slabs"}, {44, "Columns"}, {12, "Windows"}, {20, "Furniture"}, {7, "Lamps"}};
    desc_.layers = {{"Structure"}, {"Fa\xC3\xA7" "ade"}, {"Interior"}, {"Lighting"}};
    for (int s = 0; s < o_.storeys; ++s) {
      const std::string name = s == 0 ? "Ground floor" : "Floor " + std::to_string(s);
      // Story s starts at s times 3.2 m and is 3.2 m high.
      desc_.stories.push_back(Story{s, name, s * kStorey, kStorey});
    }
  }

  // Returns the new element's index in desc_.elements.
  int32_t AddElement(std::string name, int32_t layer, int32_t cls, int32_t story) {
    Element e;
    e.layerIndex = layer;
    e.classIndex = cls;
    e.storyIndex = story;
    e.name = std::move(name);
    desc_.elements.push_back(std::move(e));
    return static_cast<int32_t>(desc_.elements.size() - 1);
  }

  // A library-part element; its geometry is added in local coordinates under the placement.
  int32_t AddPart(std::string name, const std::string& part, int32_t layer, int32_t cls, int32_t story,
                  const Placement& p, Vec3 baseSize) {
    // el is taken only after AddElement has pushed, since a push may move the vector's storage;
    // the placed sizes are the base sizes scaled by the placement.
    const int32_t e = AddElement(std::move(name), layer, cls, story);
    Element& el = desc_.elements[static_cast<size_t>(e)];
    el.isLibraryPart = true;
    el.partName = part;
    el.position = p.position;
    el.angle = p.angleDeg;
    el.mirrored = p.mirrored;
    el.baseSizeX = baseSize.x;
    el.baseSizeY = baseSize.y;
    el.baseSizeZ = baseSize.z;
    el.sizeX = baseSize.x * p.scale.x;
    el.sizeY = baseSize.y * p.scale.y;
    el.sizeZ = baseSize.z * p.scale.z;
    el.placementName = part;
    el.libraryFlag = true;
    return e;
  }

  void Storey(int s) {
    // A slab fills y0..yw and the walls yw..yt; storey 1 has its slab from 3.2 m and walls from
    // 3.45 m to 6.4 m.
    const double y0 = s * kStorey;
    const double yw = y0 + kSlab;          // top of the slab, foot of the walls
    const double yt = (s + 1) * kStorey;   // top of the walls
    const double w = Width();
    const int n = o_.bays;

    const int32_t slab = AddElement("Slab " + std::to_string(s), Structure, Slabs, s);
    // The slab reaches out to the outer faces of the exterior walls.
    mesh_.Box(Concrete, slab, {-kWall, y0, -kWall}, {w + kWall, yw, w + kWall}, Step());

    // Columns stand on every grid corner, (n + 1) squared of them: 2 bays give 9.
    for (int i = 0; i <= n; ++i) {
      for (int j = 0; j <= n; ++j) {
        const int32_t col = AddElement("Column " + std::to_string(s) + "-" + std::to_string(i) + "-" + std::to_string(j),
                                       Structure, Columns, s);
        // The column sides grow with detail: 8 at detail 1.
        mesh_.Prism(Concrete, col, i * kBay, j * kBay, 0.2, yw, yt, 6 + 2 * Detail());
      }
    }

    // Exterior walls with a window opening per bay; the window parts sit in the openings.
    for (int side = 0; side < 4; ++side) {
      // The four sides walk around the square, each bay starting at a corner and running along
      // dir; side 2 runs from (w - 6b, w) towards -x.
      for (int b = 0; b < n; ++b) {
        Vec3 a, dir;
        double angle = 0;
        switch (side) {
          case 0: a = {b * kBay, 0, 0}; dir = {1, 0, 0}; angle = 0; break;
          case 1: a = {w, 0, b * kBay}; dir = {0, 0, 1}; angle = 90; break;
          case 2: a = {w - b * kBay, 0, w}; dir = {-1, 0, 0}; angle = 180; break;
          default: a = {0, 0, w - b * kBay}; dir = {0, 0, -1}; angle = 270; break;
        }
        // Walls along z get the narrower window, 0.9 m instead of 1.2 m, centred in the bay: 1.2 m
        // gives an opening from 2.4 m to 3.6 m.
        const bool narrow = side % 2 == 1;
        const double width = narrow ? 0.9 : 1.2, sill = 0.9, height = 1.5;
        const int32_t wall = AddElement("Wall " + std::to_string(s) + "-" + std::to_string(side) + "-" + std::to_string(b),
                                        Facade, Walls, s);
        // Ground-storey exterior walls are brick, upper ones plaster.
        Wall(wall, s == 0 ? Brick : Plaster, a, dir, kBay, kWall, yw, yt, (kBay - width) / 2, (kBay + width) / 2,
             yw + sill, yw + sill + height);
        Placement p;
        // The window's origin is the bay's middle on the sill; the angle turns its local x onto
        // dir, as 90 degrees maps (1, 0, 0) to (0, 0, 1) for side 1.
        p.position = a + dir * (kBay / 2);
        p.position.y = yw + sill;
        p.angleDeg = angle;
        Window(s, narrow ? "Window 90x150" : "Window 120x150", p, {width, height, 0.1});
      }
    }

    // Interior walls with a doorway between neighbouring bays along x.
    for (int i = 1; i < n; ++i) {
      for (int j = 0; j < n; ++j) {
        const int32_t wall = AddElement("Partition " + std::to_string(s) + "-" + std::to_string(i) + "-" + std::to_string(j),
                                        Interior, Walls, s);
        Wall(wall, Plaster, {i * kBay, 0, j * kBay}, {0, 0, 1}, kBay, kInner, yw, yt, 2.5, 3.5, yw, yw + 2.1);
      }
    }

    // Furniture and a lamp in every bay.
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < n; ++j) {
        const Vec3 centre{(i + 0.5) * kBay, yw, (j + 0.5) * kBay};
        const std::string at = std::to_string(s) + "-" + std::to_string(i) + "-" + std::to_string(j);
        Placement table;
        table.position = centre;
        // Tables turn in 15 degree steps, 0 to 75, with (i + j) % 6.
        table.angleDeg = 15.0 * ((i + j) % 6);
        Table("Table " + at, s, table);
        for (int c = 0; c < 4; ++c) {
          Placement chair;
          const double a = c * kPi / 2;
          // Chairs sit 0.9 m from the centre, the first on +z, each turned 180 degrees past its
          // quarter turn; every second one is mirrored.
          chair.position = centre + Vec3{0.9 * std::sin(a), 0, 0.9 * std::cos(a)};
          chair.angleDeg = c * 90.0 + 180.0;
          chair.mirrored = c % 2 == 1;
          Chair("Chair " + at + "-" + std::to_string(c), s, chair);
        }
        // A rug under the table: a flat part, its nominal and placed height 0.
        Placement rug;
        rug.position = centre;
        rug.angleDeg = 90.0 * ((i + j) % 2);
        Rug("Rug " + at, s, rug);
        Placement lamp;
        // The lamp's origin is the ceiling at the top of the walls; its geometry hangs below
        // through negative local y.
        lamp.position = {centre.x, yt, centre.z};
        // The bay number i·n + j lets Lamp pick which lamps get a parameter block.
        Lamp("Lamp " + at, s, lamp, i * n + j);
      }
    }
  }

  void Roof() {
    const double y = o_.storeys * kStorey;
    // The roof sits on top of the last storey and belongs to its story; with no storeys it sits at
    // height 0 on story 0.
    const int32_t roof = AddElement("Roof", Structure, Slabs, std::max(o_.storeys - 1, 0));
    mesh_.Box(Concrete, roof, {-kWall, y, -kWall}, {Width() + kWall, y + kSlab, Width() + kWall}, Step());
  }

  // A wall from a along dir (horizontal unit vector) of the given length and thickness, with a
  // rectangular opening between the offsets o0..o1 and the heights h0..h1.
  void Wall(int32_t e, int32_t shader, Vec3 a, Vec3 dir, double length, double thick, double yb, double yt, double o0,
            double o1, double h0, double h1) {
    // across is dir turned a quarter in the horizontal plane; the two faces lie half the thickness
    // either side of the line through a.
    const Vec3 across{dir.z, 0, -dir.x};
    const Vec3 outer = a + across * (-thick / 2);
    const Vec3 inner = a + across * (thick / 2);
    // us and vs cut the wall into a 3 by 3 grid at the opening's edges. For a 6 m wall with a 1.2
    // m window: us 0, 2.4, 3.6, 6 and vs yw, yw + 0.9, yw + 2.4, yt. The centre cell is the
    // opening; cells of zero size, such as below a doorway, are skipped.
    const double us[4] = {0, o0, o1, length};
    const double vs[4] = {yb, h0, h1, yt};
    const int d = Detail();
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) {
        if (i == 1 && j == 1) continue;  // the opening
        const double du = us[i + 1] - us[i], dv = vs[j + 1] - vs[j];
        if (du <= 0 || dv <= 0) continue;
        const Vec3 lo = dir * us[i] + Vec3{0, vs[j], 0};
        // The two faces pass their edges in opposite orders, so their corners wind oppositely.
        mesh_.Patch(shader, e, outer + lo, {0, dv, 0}, dir * du, d, d);
        mesh_.Patch(shader, e, inner + lo, dir * du, {0, dv, 0}, d, d);
      }
    }
    // Reveals of the opening, the ends and the top of the wall.
    const Vec3 t = across * thick;
    const Vec3 o = outer;
    // A sill reveal exists only when the opening starts above the wall foot, so a doorway has
    // none.
    if (h0 > yb) mesh_.Patch(shader, e, o + dir * o0 + Vec3{0, h0, 0}, dir * (o1 - o0), t, d, 1);
    mesh_.Patch(shader, e, o + dir * o0 + Vec3{0, h1, 0}, t, dir * (o1 - o0), 1, d);
    mesh_.Patch(shader, e, o + dir * o0 + Vec3{0, h0, 0}, t, {0, h1 - h0, 0}, 1, d);
    mesh_.Patch(shader, e, o + dir * o1 + Vec3{0, h0, 0}, {0, h1 - h0, 0}, t, d, 1);
    // These three close the wall's two ends and its top, the top in 2d pieces along the length.
    mesh_.Patch(shader, e, o + Vec3{0, yb, 0}, t, {0, yt - yb, 0}, 1, d);
    mesh_.Patch(shader, e, o + dir * length + Vec3{0, yb, 0}, {0, yt - yb, 0}, t, d, 1);
    mesh_.Patch(shader, e, o + Vec3{0, yt, 0}, dir * length, t, 2 * d, 1);
  }

  // Library parts: local geometry around the part's origin (x across, y up, z depth).
  void Window(int s, const std::string& part, const Placement& p, Vec3 size) {
    // The element count at this point goes into the name, so windows of the same part get distinct
    // names.
    const int32_t e = AddPart(part + " " + std::to_string(desc_.elements.size()), part, Facade, Windows, s, p, size);
    mesh_.Place(&p);
    // Four oak boxes 0.06 m thick frame one glass pane in the part's z = 0 plane.
    const double hw = size.x / 2, h = size.y, f = 0.06, hd = size.z / 2;
    mesh_.Box(Oak, e, {-hw, 0, -hd}, {hw, f, hd}, 1.0);
    mesh_.Box(Oak, e, {-hw, h - f, -hd}, {hw, h, hd}, 1.0);
    mesh_.Box(Oak, e, {-hw, f, -hd}, {-hw + f, h - f, hd}, 1.0);
    mesh_.Box(Oak, e, {hw - f, f, -hd}, {hw, h - f, hd}, 1.0);
    mesh_.Patch(Glass, e, {-hw + f, f, 0}, {2 * (hw - f), 0, 0}, {0, h - 2 * f, 0}, 1, 1);
    // Resetting keeps the walls and slabs that follow untransformed.
    mesh_.Place(nullptr);
  }

  void Table(const std::string& name, int s, const Placement& p) {
    const int32_t e = AddPart(name, "Table round 120", Interior, Furniture, s, p, {1.2, 0.75, 1.2});
    mesh_.Place(&p);
    // The top has 8 sides per detail step; the stem is a thin hexagon and the foot a flat disc.
    const int sides = 8 * Detail();
    mesh_.Prism(Oak, e, 0, 0, 0.6, 0.72, 0.75, sides);
    mesh_.Prism(Steel, e, 0, 0, 0.05, 0.02, 0.72, 6);
    mesh_.Prism(Steel, e, 0, 0, 0.3, 0, 0.02, sides);
    mesh_.Place(nullptr);
  }

  void Rug(const std::string& name, int s, const Placement& p) {
    // The base height is 0, so the rug is one flat patch at local y 0.
    const int32_t e = AddPart(name, "Rug 200x140", Interior, Furniture, s, p, {2.0, 0.0, 1.4});
    mesh_.Place(&p);
    mesh_.Patch(Fabric, e, {-1.0, 0.0, -0.7}, {2.0, 0, 0}, {0, 0, 1.4}, 1, 1);
    mesh_.Place(nullptr);
  }

  void Chair(const std::string& name, int s, const Placement& p) {
    const int32_t e = AddPart(name, "Chair", Interior, Furniture, s, p, {0.45, 0.9, 0.5});
    mesh_.Place(&p);
    const double step = 1.0;
    mesh_.Box(Fabric, e, {-0.225, 0.43, -0.25}, {0.225, 0.47, 0.25}, step);  // seat
    mesh_.Box(Oak, e, {-0.225, 0.47, 0.21}, {0.225, 0.9, 0.25}, step);       // back
    // Four legs, each 0.03 m square, near the corners of the seat.
    for (double x : {-0.2, 0.17}) {
      for (double z : {-0.22, 0.19}) mesh_.Box(Steel, e, {x, 0, z}, {x + 0.03, 0.43, z + 0.03}, step);
    }
    mesh_.Place(nullptr);
  }

  void Lamp(const std::string& name, int s, const Placement& p, int bay) {
    const int32_t e = AddPart(name, "Ceiling lamp", Lighting, Lamps, s, p, {0.5, 0.6, 0.5});
    mesh_.Place(&p);
    // A rod reaches 0.4 m down from the ceiling and the shade fills 0.4 m to 0.6 m below it.
    mesh_.Prism(Steel, e, 0, 0, 0.01, -0.4, 0, 4);
    mesh_.Prism(Shade, e, 0, 0, 0.25, -0.6, -0.4, 8 + 4 * Detail());
    mesh_.Place(nullptr);

    Light light;
    light.elementIndex = e;
    light.kind = 2;
    light.name = name + " light";
    light.number = static_cast<int32_t>(desc_.lights.size());
    light.colour = {1.0, 0.93, 0.82};
    // The light sits 0.55 m below the ceiling, inside the shade, and aims straight down by one
    // storey height.
    light.position = p.position + Vec3{0, -0.55, 0};
    light.target = {p.position.x, p.position.y - kStorey, p.position.z};
    light.shadowType = 1;
    light.brightness = 0.8;
    light.length1 = 6;
    light.angle1 = 20;
    light.angle2 = 60;
    light.value1 = 0.5;
    light.length2 = 0.5;
    light.length3 = 6;
    light.value2 = 1;
    if (Modern()) {
      // Some lamps come without their typed parameters, as an exporter without their light
      // type's tables writes them: those are built from the record alone.
      if (bay % 4 != 2) light.params = SpotBlock(bay);
    } else {
      // Older files take the position, the colour and the target from points.
      light.positionPoint = mesh_.Point(light.position);
      light.colourPoint = mesh_.Point(light.colour);
      light.targetPoint = mesh_.Point(light.target);
    }
    desc_.lights.push_back(std::move(light));
  }

  void Sun() {
    Light sun;
    // -1 for the element index: the sun is tied to no element, unlike the lamps.
    sun.elementIndex = -1;
    sun.kind = 0;
    sun.name = "Sun";
    sun.number = static_cast<int32_t>(desc_.lights.size());
    sun.colour = {1.0, 0.98, 0.9};
    sun.position = {-50, 80, -30};
    sun.target = {Width() / 2, 0, Width() / 2};
    sun.shadowType = 2;
    sun.brightness = 1.2;
    if (Modern()) {
      sun.params = SunBlock();
    } else {
      sun.positionPoint = mesh_.Point(sun.position);
      sun.colourPoint = mesh_.Point(sun.colour);
      sun.targetPoint = mesh_.Point(sun.target);
    }
    desc_.lights.push_back(std::move(sun));
  }

  void Cameras() {
    const double w = Width(), h = kStorey * o_.storeys;
    const Vec3 centre{w / 2, h / 2, w / 2};
    // Camera sets exist only in modern files; a camera's set indexes this list, or is -1 in older
    // files.
    if (Modern()) desc_.cameraSets = {"Exterior views", "Interior views"};
    auto add = [&](std::string name, Vec3 position, Vec3 target, double viewAngle, int32_t set) {
      Camera c;
      c.name = std::move(name);
      // Camera numbers start at 1, unlike light numbers, which start at 0.
      c.number = static_cast<int32_t>(desc_.cameras.size()) + 1;
      c.extraName = set == 0 ? "exterior" : "interior";
      c.position = position;
      c.target = target;
      c.viewAngle = viewAngle;
      c.roll = 0;
      c.cameraSet = Modern() ? set : -1;
      if (!Modern()) {
        c.positionPoint = mesh_.Point(position);
        c.targetPoint = mesh_.Point(target);
      }
      desc_.cameras.push_back(std::move(c));
    };
    add("South-west", {-w, h * 1.2, -w}, centre, 50, 0);
    add("North-east", {2 * w, h * 1.5, 2 * w}, centre, 50, 0);
    // The 0.01 m offset in z keeps the aerial view from pointing exactly straight down.
    add("Aerial", {w / 2, h + 4 * w, w / 2 - 0.01}, centre, 35, 0);
    for (int s = 0; s < o_.storeys; ++s) {
      // Interior cameras stand at 1.6 m above each slab near one corner and look across the
      // diagonal, slightly down.
      const double y = s * kStorey + kSlab + 1.6;
      add("Storey " + std::to_string(s) + " interior", {0.5, y, 0.5}, {w - 0.5, y - 0.3, w - 0.5}, 70, 1);
    }
  }

  BuildingOptions o_;
  SceneDesc desc_;
  // mesh_ is declared after desc_, so desc_ is already constructed when mesh_ takes its reference.
  Mesh mesh_;
};

}  // namespace

// Builds a size by size image, at least 1, in the tint of r, g, b varied by pattern, and encodes
// it as a one-frame TIFF. Each pixel is one 32-bit word with red in the top byte and alpha 255.
std::vector<uint8_t> TinyTiff(int size, int pattern, uint8_t r, uint8_t g, uint8_t b) {
  kelvo_test::TiffFrame frame;
  frame.width = frame.height = static_cast<uint32_t>(std::max(size, 1));
  frame.pixels.reserve(static_cast<size_t>(frame.width) * frame.height);
  // The fixed seed repeats the same noise on every call, so equal arguments give equal bytes.
  uint32_t noise = 12345;
  for (uint32_t y = 0; y < frame.height; ++y) {
    for (uint32_t x = 0; x < frame.width; ++x) {
      int delta = 0;
      switch (pattern) {
        // Every fourth row is lighter by 60, as is every eighth column, with the columns shifted
        // by 4 on alternate bands of four rows.
        case 0: delta = (y % 4 == 3 || (x + (y / 4 % 2) * 4) % 8 == 0) ? 60 : 0; break;  // mortar lines
        // The grain shifts the tint by -16 to 16 in steps of 8.
        case 1: delta = static_cast<int>((x * 3 + y / 3) % 5) * 8 - 16; break;          // wood grain
        case 2: delta = ((x / 2 + y / 2) % 2) ? 25 : -25; break;                        // weave
        default:
          noise = noise * 1103515245u + 12345u;
          delta = static_cast<int>((noise >> 16) % 41) - 20;
          break;
      }
      frame.pixels.push_back((uint32_t{Tint(r, delta)} << 24) | (uint32_t{Tint(g, delta)} << 16) |
                             (uint32_t{Tint(b, delta)} << 8) | 0xFFu);
    }
  }
  const std::vector<unsigned char> bytes = kelvo_test::EncodeTiff({frame});
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

SceneDesc SampleBuilding(const BuildingOptions& options) { return Generator(options, false).Run(); }

// Counts with a Generator in count mode, so no points, polygons or uvws are stored.
int64_t SamplePolygonCount(const BuildingOptions& options) {
  Generator counter(options, true);
  counter.Run();
  return counter.Polygons();
}

// Finds the smallest bay count whose building has at least polygons polygons, keeping the other
// options. It doubles hi until the target is reached, then bisects between lo, below it, and hi,
// at or above it. Example: 1 and 2 bays short, 4 enough: doubling stops at lo = 2, hi = 4,
// bisection tries 3, and if that is short, 4 is the answer.
BuildingOptions OptionsForPolygons(int64_t polygons, BuildingOptions options) {
  options.bays = 1;
  if (SamplePolygonCount(options) >= polygons) return options;
  int lo = 1, hi = 2;  // count(lo) < polygons
  for (;;) {
    options.bays = hi;
    if (SamplePolygonCount(options) >= polygons) break;
    lo = hi;
    hi *= 2;
  }
  while (hi - lo > 1) {
    options.bays = lo + (hi - lo) / 2;
    if (SamplePolygonCount(options) >= polygons) {
      hi = options.bays;
    } else {
      lo = options.bays;
    }
  }
  // hi is the first count found to reach the target; one bay is answered at once when even one
  // reaches it.
  options.bays = hi;
  return options;
}

}  // namespace testscene
