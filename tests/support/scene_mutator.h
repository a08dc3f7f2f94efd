// A structure-aware mutator of scene files for the fuzzing of whole imports (fuzz/import_fuzz.cpp): it maps where every value of a file
// lies (the header, the records of each body section, the count block at the end) and changes
// values inside records while keeping the layout whole, so that most mutated files still pass the
// reader and reach the stages behind it.
//
// The map is made by walking the bytes by the file layout alone (not by the reader), as far as
// the bytes go; whatever was walked can be mutated. A change of a count (a string's length, a
// polygon's corners, a texture's image, a parameter block, a table, a section's records, the
// presence flags of optional parts) inserts or removes the bytes it governs and updates the
// count, so the rest of the file stays where the layout expects it.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace scenefuzz {

// Sections in file order, as in the count block.
enum Sec : int {
  kShader, kTexture, kInternal, kShaderC4D, kClass, kStory, kLayer, kElement,
  kPoint, kUvw, kNormal, kPolygon, kLight, kCameraSet, kCamera, kSecCount
};
constexpr int kNoSection = -1;

// An int32 of the file; target is the section it indexes (kNoSection for other numbers).
struct IntField {
  size_t at;
  int target;
  bool noneAllowed;  // -1 means "none" (a light's element, a camera's camera set)
};

// A stored string: its int32 length at `at`, the bytes right behind it.
struct StringField {
  size_t at;
  int32_t length;
  bool path;  // a texture path or a texture reference
};

// A part of a record that is present only when the bool at `flag` is set: the bytes
// [begin, end) when present (then begin == flag + 1), else nothing.
enum class Part { kTextureUse, kSurface, kPlacement };
struct Optional {
  size_t flag;
  size_t begin;
  size_t end;
  Part part;
  bool present;
};

// A corner count m at `at` and its m corners behind it.
struct CornerList {
  size_t at;
  int32_t m;
  int sec;  // kUvw or kPolygon
  int32_t record;
};

// A texture's byteSize at `at` and its image behind it.
struct Image {
  size_t at;
  uint32_t size;
};

struct Param {
  size_t begin;   // the name's length
  size_t typeAt;  // the type
  size_t end;
  int32_t type;
};

// A parameter block: its count at `at`, then the parameters.
struct Block {
  size_t at;
  size_t end;
  std::vector<Param> params;
};

// A table of a parameter: rows and cols (rowsAt, rowsAt + 4), then the cells up to end.
struct Table {
  size_t rowsAt;
  int32_t rows;
  int32_t cols;
  bool texts;
  size_t cellsBegin;
  size_t end;
};

struct Layout {
  int32_t version = 0;
  bool modern = false;
  size_t real = 8;  // bytes of one real
  size_t headerEnd = 0;
  size_t countsAt = 0;  // the count block's first byte
  std::array<int32_t, kSecCount> counts{};
  // Each section's first byte and the byte behind its last record; 0 when the walk did not get
  // through the section.
  std::array<size_t, kSecCount> sectionBegin{};
  std::array<size_t, kSecCount> sectionEnd{};
  std::array<std::vector<std::pair<size_t, size_t>>, kSecCount> records;  // [begin, end) of each
  std::vector<IntField> ints;
  std::vector<size_t> reals;
  std::vector<size_t> bools;    // plain flags
  std::vector<size_t> names32;  // fixed 32-byte texture names
  std::vector<StringField> strings;
  std::vector<Optional> optionals;
  std::vector<CornerList> corners;
  std::vector<Image> images;
  std::vector<Block> blocks;
  std::vector<Table> tables;
  bool complete = false;  // the walk reached the count block with every record
  // Where a walk that stopped early stopped: the section, and the end of its last whole record
  // (or of the last whole section).
  int stoppedIn = kNoSection;
  size_t walkedEnd = 0;
};

// Whether a version has a section (Shader C4D and CameraSet only from 2.20 on).
bool HasSection(const Layout& layout, int sec);

// Maps the file. False when the header or the count block cannot be found (then nothing is
// mapped); otherwise the map holds everything up to the first record that does not fit.
bool ReadLayout(const uint8_t* data, size_t size, Layout& layout);

// Whether the reader would read the mapped file to its end: every record walked, every index in
// range, no material block without its shader, and as many texture-coordinate records as
// polygon records after the fans are split.
bool LooksReadable(const std::vector<uint8_t>& bytes, const Layout& layout);

// Makes a mapped file readable again where the reader would refuse it: cuts a body that does not
// fit its counts back to its whole records, brings indices into range, drops material blocks
// without their shader, and gives every polygon record texture coordinates of its corner
// count. False when nothing was changed (or the header cannot be mapped).
bool RepairScene(std::vector<uint8_t>& bytes);

// Changes the scene in place with a few structure-keeping mutations. False when the file could
// not be mapped or no mutation applied; the result never grows beyond maxSize.
bool MutateScene(std::vector<uint8_t>& bytes, size_t maxSize, std::minstd_rand& rng);

}  // namespace scenefuzz
