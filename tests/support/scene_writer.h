// A writer of scene files for the tests, built from the file layout alone (not from the reader),
// so that the reader is checked against an independent description of the format.
//
// A SceneDesc is a plain description of one file: the header, every section's records and the
// parameter blocks. WriteScene lays it out for desc.header.version: fields that a version lacks
// are simply not written (so a 2.10 desc may leave them at any value), and the sections that a
// version lacks (Shader C4D, CameraSet) are left out together with their counts. The version may
// be any raw code; the layout of an unknown code follows the numeric comparisons (2.11+ means
// code >= 20011, 2.20+ code >= 20200, 2.50 code >= 20500).
//
// Strings in the desc are UTF-8. Body strings are written as UTF-8 when header.utf8Strings is
// set, else converted to ISO-8859-1 (characters outside it become '?'); the two header texts
// are always UTF-8. A std::string may hold zero bytes: they are written as they stand, so
// "ab\0cd" gives a string of count 5 whose text ends after "ab".
//
// Damage changes the written bytes afterwards: it patches int32 fields found by their place in
// the scene (section, record, field, occurrence), overrides counts of the count block, patches
// raw bytes, cuts the body and truncates the file. Every patch keeps the file's length, so the
// offsets in the layout stay valid.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testscene {

// Version codes.
constexpr int32_t kV200 = 20000, kV201 = 20001, kV205 = 20005, kV206 = 20006;
constexpr int32_t kV210 = 20010, kV211 = 20011, kV212 = 20012, kV213 = 20013;
constexpr int32_t kV220 = 20200, kV250 = 20500;
// The six accepted versions, oldest first.
constexpr std::array<int32_t, 6> kAcceptedVersions = {kV210, kV211, kV212, kV213, kV220, kV250};

// Sections in file order; also the order of the counts in the count block.
enum class Section : int {
  Shader,
  Texture,
  Internal,   // Shader Internal
  ShaderC4D,  // 2.20+ only
  Class,
  Story,
  Layer,
  Element,
  Point,
  Uvw,
  Normal,
  Polygon,
  Light,
  CameraSet,  // 2.20+ only
  Camera,
  Count
};
constexpr int kSectionCount = static_cast<int>(Section::Count);
const char* SectionName(Section section);  // "Shader", "Texture", "Shader Internal", ...

struct Vec3 {
  double x = 0, y = 0, z = 0;
};

// ---------------------------------------------------------------- header

struct Header {
  std::array<uint8_t, 8> magic = {'K', 'L', 'V', 'O', 'B', 'I', 'N', 0};
  std::array<uint8_t, 256> block{};  // header block, not interpreted
  int32_t version = kV250;
  std::string text1 = "Kelvo test writer";
  std::string text2 = "Test scene";
  std::string versionText = "2.50";  // 2.13+: written into an 8-byte field (cut to 8 bytes)
  bool doubleReals = true;
  bool flag2 = false;
  bool utf8Strings = true;
  int32_t unitCode = 1;
  double unitFactor = 1.0;  // written with the width chosen by doubleReals
  bool flag4 = false;
  int32_t headerNumber = 0;  // 2.11+
};

// ---------------------------------------------------------------- parameter blocks

struct Param {
  std::string name;
  int32_t type = 0;  // 0 none, 1 real, 2 text, 4 table of texts, any other table of reals
  double real = 0;   // type 1
  std::string text;  // type 2
  // Tables (any type but 0, 1, 2): rows and cols are written as they stand, then every cell of
  // textCells (type 4) or realCells (other types). A consistent table has
  // rows * max(cols, 1) cells; the helpers below make consistent ones.
  int32_t rows = 0;
  int32_t cols = 0;
  std::vector<double> realCells;
  std::vector<std::string> textCells;

  static Param None(std::string name);
  static Param Real(std::string name, double value);
  static Param Text(std::string name, std::string value);
  static Param RealTable(std::string name, int32_t rows, int32_t cols, std::vector<double> cells,
                         int32_t type = 3);
  static Param TextTable(std::string name, int32_t rows, int32_t cols, std::vector<std::string> cells);
};

struct ParamBlock {
  std::vector<Param> params;  // paramCount is params.size()
};

// ---------------------------------------------------------------- records

struct Shader {
  std::string name;
  int32_t number = 0;
  int32_t kind = 0;
  Vec3 colour;  // red, green, blue
};

struct Texture {
  std::string name;  // written into the 32-byte name field (cut to 32 bytes, zero-padded)
  std::string path;
  std::vector<uint8_t> image;  // byteSize is image.size()
};

struct ShaderInternal {
  bool hasTexture = false;
  std::string textureName;
  double rotation = 0;  // degrees as stored
  double textureSizeX = 1, textureSizeY = 1;
  bool textureAsBump = false, textureAsAlpha = false;
  bool mirrorX = false, mirrorY = false;  // 2.11+
  bool hasSurface = false;
  double surface1 = 0, surface2 = 0, surface3 = 0;
  Vec3 surfaceColourA;
  double surface7 = 0, surface8 = 0, surface9 = 0, surface10 = 0;
  Vec3 surfaceColourB;
};

struct Class {
  int32_t kind = 0;  // 2.12+
  std::string name;
};

struct Story {
  int32_t number = 0;
  std::string name;
  double value1 = 0, value2 = 0;
};

struct Layer {
  std::string name;
};

struct Element {
  int32_t layerIndex = 0, classIndex = 0, storyIndex = 0;
  std::string name;  // 2.50
  bool isLibraryPart = false;
  // Placement, written only for library parts.
  std::string partName;
  Vec3 position;  // model x, y, z; the file stores them in the order x, z, y
  double angle = 0;  // degrees
  double sizeX = 1, sizeZ = 1;
  bool mirrored = false;
  double baseSizeX = 1, baseSizeZ = 1;
  double sizeY = 1, baseSizeY = 1;
  std::string placementName;  // 2.11 to 2.20
  bool libraryFlag = true;    // 2.20+
};

struct Uv {
  double u = 0, v = 0;
};

struct Polygon {
  int32_t shaderIndex = 0;
  int32_t elementIndex = 0;
  std::vector<int32_t> points;  // m = points.size(): any count, 0 included
};

struct Light {
  int32_t elementIndex = -1;  // 2.20+
  int32_t kind = 0;
  std::string name;
  int32_t number = 0;                  // 2.20+
  int32_t skipped1 = 0, skipped2 = 0;  // 2.10 to 2.13 only
  Vec3 colour, position, target;       // 2.20+
  int32_t positionPoint = 0;           // before 2.20: point indices
  int32_t colourPoint = 0;
  int32_t targetPoint = 0;
  int32_t shadowType = 0;
  double brightness = 1;
  double length1 = 0, angle1 = 0, angle2 = 0, value1 = 0, length2 = 0, length3 = 0, value2 = 0;
  ParamBlock params;  // 2.20+
};

struct Camera {
  std::string name;
  int32_t number = 0;     // 2.20+
  std::string extraName;  // 2.20+
  Vec3 position, target;  // 2.20+
  int32_t positionPoint = 0, targetPoint = 0;  // before 2.20
  double viewAngle = 45;  // degrees
  double roll = 0;        // 2.20+, degrees
  int32_t cameraSet = -1; // 2.20+
};

// ---------------------------------------------------------------- the scene

struct SceneDesc {
  Header header;
  Vec3 boxMin, boxMax;
  int32_t extraValue = 0;
  int32_t materialMode = 0;  // 2.20+
  std::vector<Shader> shaders;
  std::vector<Texture> textures;
  std::vector<ShaderInternal> internals;
  std::vector<ParamBlock> shaderC4Ds;  // 2.20+
  std::vector<Class> classes;
  std::vector<Story> stories;
  std::vector<Layer> layers;
  std::vector<Element> elements;
  std::vector<Vec3> points;
  std::vector<std::vector<Uv>> uvws;  // one source record per entry, m = its size
  std::vector<Vec3> normals;
  std::vector<Polygon> polygons;
  std::vector<Light> lights;
  std::vector<std::string> cameraSets;  // 2.20+
  std::vector<Camera> cameras;
};

// An empty scene of the given version: version text, counts of zero, reals of the given width.
SceneDesc EmptyScene(int32_t version = kV250, bool doubleReals = true);

// A small scene in which every section has records: 2 shaders (one with a texture), a texture
// with the given image bytes, classes, stories, layers, plain and library-part elements,
// a quad, a triangle and a hexagon with their uvws, lights with parameter blocks (2.20+) or
// point references (older), camera sets and cameras. Suits every accepted version.
SceneDesc SmallScene(int32_t version = kV250, bool doubleReals = true);

// ---------------------------------------------------------------- damage

// int32 fields that damage can patch. Within one record the fields of one kind are counted in
// the order in which they are written (the occurrence below): for StringLength every string of
// the record counts, parameter names, text values and text cells included; for PointIndex the
// corners; for TableRows/TableCols every table of the record's block.
enum class Field {
  StringLength,   // the count of a string
  TextureSize,    // Texture: byteSize
  CornerCount,    // Uvw, Polygon: m
  ParamCount,     // Shader C4D block, Light (2.20+): paramCount
  ParamType,      // the type of a parameter
  TableRows,
  TableCols,
  LayerIndex,     // Element
  ClassIndex,     // Element
  StoryIndex,     // Element
  ShaderIndex,    // Polygon
  ElementIndex,   // Polygon, Light (2.20+)
  PointIndex,     // Polygon corners
  PositionPoint,  // Light, Camera before 2.20
  ColourPoint,    // Light before 2.20
  TargetPoint,    // Light, Camera before 2.20
  CameraSetIndex, // Camera 2.20+
  Other           // any other int32 (kinds, numbers, unit code, ...); not patchable by name
};

// The header's fields are found with Section::Count as their section and record 0
// (StringLength 0 and 1 are the two header texts).
constexpr Section kHeader = Section::Count;

struct Patch {
  Section section;
  int32_t record = 0;
  Field field;
  int32_t value = 0;
  int32_t occurrence = 0;
};

struct Damage {
  std::array<std::optional<int32_t>, kSectionCount> counts{};  // replaces a count in the block
  std::vector<Patch> patches;           // a patch whose field does not exist throws
  // Raw bytes at an offset of the finished file (after cut, gap and count block, before the
  // truncation); the file grows when they reach past its end.
  std::vector<std::pair<int64_t, std::vector<uint8_t>>> bytes;
  std::optional<int64_t> bodyCutAt;     // drops the body from this offset on; the count block stays
  int64_t gapBeforeCounts = 0;          // zero bytes between the body and the count block
  std::optional<int64_t> truncateAt;    // keeps only the first bytes of the finished file

  Damage& Count(Section section, int32_t value);
  Damage& Set(Section section, int32_t record, Field field, int32_t value, int32_t occurrence = 0);
};

// ---------------------------------------------------------------- output

// Where a patchable int32 was written.
struct Mark {
  Section section;
  int32_t record;
  Field field;
  int32_t occurrence;
  int64_t offset;
};

struct Layout {
  int64_t headerEnd = 0;  // offset of the body (the bounding box)
  // Offset of each section's first byte; for absent sections (old versions) -1. A section with
  // no records starts where the next one starts.
  std::array<int64_t, kSectionCount> sectionStart{};
  // Offset of each record's first byte, per section.
  std::array<std::vector<int64_t>, kSectionCount> recordStart;
  int64_t bodyEnd = 0;          // first byte after the body (before any cut)
  int64_t countBlockStart = 0;  // in the finished file (after cut and gap, before truncation)
  int32_t countBlockSize = 0;   // 52 or 60
  int64_t fileSize = 0;         // of the finished file (after truncation)
  std::vector<Mark> marks;      // before any cut

  // The offset of a patchable field; throws std::out_of_range when there is none.
  int64_t Offset(Section section, int32_t record, Field field, int32_t occurrence = 0) const;
  // The offset just past a section's last record (the next section's start, or the body's end).
  int64_t SectionEnd(Section section) const;
};

struct WrittenScene {
  std::vector<uint8_t> bytes;
  Layout layout;
};

WrittenScene WriteSceneWithLayout(const SceneDesc& desc, const Damage& damage = {});
std::vector<uint8_t> WriteScene(const SceneDesc& desc, const Damage& damage = {});

// Writes bytes to a file; false when that fails.
bool SaveBytes(const std::string& path, const std::vector<uint8_t>& bytes);
bool SaveScene(const std::string& path, const SceneDesc& desc, const Damage& damage = {});

// The counts that the writer puts in the count block (before damage): the sizes of the desc's
// vectors, 0 for the sections the version lacks.
std::array<int32_t, kSectionCount> DescCounts(const SceneDesc& desc);

// Version helpers, by the numeric comparisons of the layout.
bool HasHeaderNumber(int32_t version);  // 2.11+
bool HasVersionText(int32_t version);   // 2.13+
bool IsModern(int32_t version);         // 2.20+
int32_t CountBlockSize(int32_t version);  // 52 or 60
std::string VersionLabel(int32_t version);  // "2.10" .. "2.50", else "Unknown"

}  // namespace testscene
