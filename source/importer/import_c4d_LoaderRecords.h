// The records of the scene data model, one array of each in cLoader. Lengths are in model
// units after the import scale, angles in radians; an index is a position in another array.
// cLoader holds each array in a velmar_OwnedArray: records holding host strings are built there,
// the others are plain. Every array starts zero-filled.
#pragma once
#include <type_traits>

#include "host/host.h"
#include "import_c4d_ParamBlock.h"

struct AcShader {
  host::String name;
  double colour[3]{};        // red, green, blue as stored
  host::Int32 polygonCount{};  // stored polygons that use the shader
  host::Int32 cornerCount{};
  host::Int32 number{};
  host::Int32 kind{};
};

struct AcTexture {
  host::String name;      // from the 32-byte name field
  host::String path;      // the texture's path on the writer's side
  host::String fileName;  // last component of the path without its suffix
  host::String suffix;    // without the dot
  host::UInt32 byteSize{};  // bytes of its image in cLoader::textureData
};

struct AcShaderInternal {
  bool hasTexture{};
  host::String textureName;
  double textureRotation{};  // radians, sign inverted against the file's degrees
  double textureSizeX{};
  double textureSizeY{};
  bool textureAsBump{};
  bool textureAsAlpha{};
  bool mirrorX{};
  bool mirrorY{};
  bool hasSurface{};
  double surface1{};
  double surface2{};
  double surface3{};
  double surfaceColourA[3]{};
  double surface7{};
  double surface8{};
  double surface9{};
  double surface10{};
  double surfaceColourB[3]{};
};

// Filled by the material side from the parameter blocks; the reader only allocates it.
struct AcShaderC4D {
  host::Int32 verMain{};
  host::Int32 verSub{};
  double horSize{};
  double verSize{};
  double depSize{};
  double angle{};
  bool keepProp{};
  bool randOrig{};
  bool grassState{};
  bool fromMaterialFile{};
  bool sizeValid{};
};

struct AcClass {
  host::Int32 kind{};  // element kind of the class, -1 for files before 2.12
  host::String name;
  host::Int32 polygonCount{};
  host::Int32 cornerCount{};
};

struct AcStory {
  host::Int32 number{};
  host::String name;
  double value1{};
  double value2{};
  host::Int32 polygonCount{};
  host::Int32 cornerCount{};
};

struct AcLayer {
  host::String name;
  host::Int32 polygonCount{};
  host::Int32 cornerCount{};
};

struct AcElement {
  host::Int32 polygonCount{};
  host::Int32 cornerCount{};
  host::Int32 instanceGroup{};  // -1 until the index tables place it in a group
  host::Int32 layerIndex{};
  host::Int32 classIndex{};
  host::Int32 storyIndex{};
  host::String name;
  bool kindFlag{};       // not a library part, and its class kind is 4, 5 or 44
  bool isLibraryPart{};  // the placement fields below are valid
  bool libraryFlag{};
  bool hasLights{};
  host::String partName;
  host::Vector position;
  double angle{};
  double sizeX{};
  double sizeZ{};
  double sizeY{};
  bool mirrored{};
  double baseSizeX{};
  double baseSizeZ{};
  double baseSizeY{};
};

// A corner's texture coordinates as the file gives them: the host's third coordinate is always 0
// here, and a record of a million-polygon building is a third smaller without it.
struct AcUv {
  double u{};
  double v{};
};

struct AcUvw {
  host::Int32 cornerCount{};  // 3 or 4
  AcUv corners[4];            // the fourth is meaningless for a triangle (zero)

  // The corner as the host's texture coordinates (u, v, 0).
  host::Vector Corner(host::Int32 k) const { return host::Vector{corners[k].u, corners[k].v, 0.0}; }
};

struct AcPolygon {
  host::Int32 shaderIndex{};
  host::Int32 elementIndex{};
  host::Int32 cornerCount{};    // 3 or 4
  host::Int32 pointIndex[4]{};  // the fourth is meaningless for a triangle
};

struct AcLight {
  host::Int32 elementIndex{};  // -1 for none
  host::String name;
  host::Vector position;
  host::Vector target;
  host::Int32 hostType{};  // 0, 1 or 4
  host::Int32 shadowType{};
  double colour[3]{};
  double brightness{};
  double length1{};
  double angle1{};
  double angle2{};
  double value1{};
  double length2{};
  double length3{};
  double value2{};
  AcParamBlock params{};  // empty for files before 2.20
  host::Int32 number{};
  host::Int32 instanceGroup{};  // -1 unless its element is in an instance group
};

struct AcCamera {
  host::String name;
  host::Vector position;
  host::Vector target;
  double viewAngle{};
  double roll{};
  host::Int32 cameraSet{};  // -1 for none
  host::String extraName;
  host::Int32 number{};
};

static_assert(std::is_trivially_copyable_v<AcShaderC4D>);
static_assert(std::is_trivially_copyable_v<AcUvw>);
static_assert(std::is_trivially_copyable_v<AcPolygon>);
static_assert(std::is_trivially_copyable_v<host::Vector>);
static_assert(std::is_trivially_copyable_v<AcParamBlock>);
