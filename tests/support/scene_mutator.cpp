/*
 * Mutates and repairs binary scene files for fuzzing by first mapping where every field of a file
 * lies. ReadLayout checks the magic and version, reads the section counts from the count block at
 * the file's end, then steps a Walk cursor through the header and each section's records. As it
 * goes it fills a Layout with the offsets of reals, index and plain ints, bools, strings, corner
 * lists, images, parameter blocks, tables and optional parts. MutateScene may first mend an
 * unreadable file with RepairScene, then applies one to three weighted mutations, each editing
 * bytes at offsets taken from the current Layout. Since most edits change the file's size, the
 * layout is read anew after every change, and section counts are rewritten at the file's end
 * through SetCount.
 */
#include "scene_mutator.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace scenefuzz {

// Ints and reals are copied with memcpy straight between the file bytes and native values, so the
// host's byte order must be the file's little-endian order.
static_assert(std::endian::native == std::endian::little, "the file layout is read and written in place");

namespace {

// ---------------------------------------------------------------- the file layout

constexpr size_t kMagicBytes = 8;
// The header starts with an 8-byte magic and a 256-byte block, and the version int follows at
// offset 264; ReadLayout and RepairScene both read it there.
constexpr size_t kHeaderBlockBytes = 256;
constexpr size_t kVersionTextBytes = 8;
constexpr size_t kNameFieldBytes = 32;
// The walk compares versions numerically (>= kV211, <= kV213, >= kV220), so these codes must rise
// with the version.
constexpr int32_t kV211 = 20011, kV212 = 20012, kV213 = 20013, kV220 = 20200, kV250 = 20500;
// Only these codes are mapped; ReadLayout refuses any other, and RepairScene rewrites any other to
// kV250.
constexpr int32_t kAcceptedVersions[] = {20010, kV211, kV212, kV213, kV220, kV250};
// One int32 count per section the version has; the two extra counts of the modern block match the
// two sections that HasSection grants only to modern files.
constexpr size_t kOldCountBlock = 52;     // 13 counts
constexpr size_t kModernCountBlock = 60;  // 15 counts, 2.20 on
// WalkBlock reads codes 3 and 4 as tables, and any other nonzero code as a table of reals as well.
constexpr int32_t kParamNone = 0, kParamReal = 1, kParamText = 2, kParamRealTable = 3, kParamTextTable = 4;
constexpr size_t kSurfaceReals = 13;

// ---------------------------------------------------------------- bounds of what the mutator makes

constexpr int32_t kMaxStringLength = 300;
constexpr int32_t kMaxCorners = 16;
// AddRecord refuses once a section already has this many walked records.
constexpr size_t kMaxRecords = 200;  // a section grows by copies up to this many records
constexpr uint32_t kMaxImage = 512;
constexpr int32_t kMaxTableSide = 4;  // rows and columns
constexpr size_t kMaxParams = 32;
// MutateScene applies between one and this many mutations per call.
constexpr int kMaxMutations = 3;
// A picked mutation returns false when the layout has nothing of its kind, so each mutation slot
// gets this many picks before MutateScene gives up.
constexpr int kAttemptsPerMutation = 8;
// Percentage of unreadable inputs on which RepairScene is tried before mutating.
constexpr unsigned kRepairPercent = 70;

bool Modern(int32_t version) { return version >= kV220; }

// ---------------------------------------------------------------- bytes

int32_t GetI32(const uint8_t* data, size_t at) {
  // memcpy reads from any alignment without undefined behaviour, in native order.
  int32_t v;
  std::memcpy(&v, data + at, sizeof v);
  return v;
}

// Overwrites four bytes in place and never grows the vector, so at + 4 must lie inside b.
void PutI32(std::vector<uint8_t>& b, size_t at, int32_t v) { std::memcpy(b.data() + at, &v, sizeof v); }

void AppendI32(std::vector<uint8_t>& out, int32_t v) {
  uint8_t raw[4];
  std::memcpy(raw, &v, sizeof raw);
  out.insert(out.end(), raw, raw + 4);
}

// width is the file's real size (Layout::real, 4 or 8 bytes).
void AppendReal(std::vector<uint8_t>& out, double v, size_t width) {
  uint8_t raw[8];
  if (width == 8) {
    std::memcpy(raw, &v, 8);
  } else {
    const float narrow = static_cast<float>(v);  // callers pass values that fit a float
    std::memcpy(raw, &narrow, 4);
  }
  out.insert(out.end(), raw, raw + width);
}

// The file's string form: an int32 byte count followed by the bytes, with no terminator.
void AppendString(std::vector<uint8_t>& out, const std::string& text) {
  AppendI32(out, static_cast<int32_t>(text.size()));
  out.insert(out.end(), text.begin(), text.end());
}

// Removes then inserts at the same offset; every offset after at shifts by insert.size() - remove,
// which is why callers edit later bytes first or map the file anew.
void Splice(std::vector<uint8_t>& b, size_t at, size_t remove, const std::vector<uint8_t>& insert) {
  b.erase(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + remove));
  b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), insert.begin(), insert.end());
}

size_t CountBlockBytes(const Layout& l) { return l.modern ? kModernCountBlock : kOldCountBlock; }

// The place of a section's count in the block: sections a version lacks have none.
size_t CountSlot(const Layout& l, int sec) {
  size_t slot = 0;
  for (int s = 0; s < sec; ++s) slot += HasSection(l, s) ? 1 : 0;
  return slot;
}

// Writes a section's count into the block at the end of the (possibly resized) file.
void SetCount(std::vector<uint8_t>& b, const Layout& l, int sec, int32_t value) {
  // The count block is always the last CountBlockBytes of the file, so its offset is taken from
  // b.size() after any splices rather than from Layout::countsAt.
  PutI32(b, b.size() - CountBlockBytes(l) + 4 * CountSlot(l, sec), value);
}

// ---------------------------------------------------------------- the walk

class Walk {
 public:
  // A cursor over data[0, limit) that records each field's offset into the layout as it steps.
  // ReadLayout sets the limit to the count block's offset, so the walk never reads the counts as
  // body. Once a read runs past the limit, ok_ stays false and every later read does nothing and
  // returns 0 or false, so callers check Ok() after a group of reads.
  Walk(const uint8_t* data, size_t limit, Layout& layout) : d_(data), limit_(limit), l_(layout) {}

  bool Ok() const { return ok_; }
  size_t Pos() const { return pos_; }
  void Fail() { ok_ = false; }

  // Fails when fewer than n bytes remain before the limit; an earlier failure stays.
  bool Need(size_t n) {
    if (ok_ && limit_ - pos_ < n) ok_ = false;
    return ok_;
  }
  void Skip(size_t n) {
    if (Need(n)) pos_ += n;
  }
  // Reads a value the walk needs itself (a count or a length) without recording it as a field to
  // mutate.
  int32_t Raw32() {
    if (!Need(4)) return 0;
    const int32_t v = GetI32(d_, pos_);
    pos_ += 4;
    return v;
  }
  // target names the section whose records the value indexes, or kNoSection for a plain number;
  // noneAllowed marks fields where -1 stands for none. The field is recorded only when its four
  // bytes exist.
  void Int(int target = kNoSection, bool noneAllowed = false) {
    if (Need(4)) l_.ints.push_back({pos_, target, noneAllowed});
    Skip(4);
  }
  // Uses the width set from the header's reals flag, which ReadLayout fixes before the first Real
  // call.
  void Real() {
    if (Need(l_.real)) l_.reals.push_back(pos_);
    Skip(l_.real);
  }
  void Reals(size_t n) {
    for (size_t i = 0; i < n; ++i) Real();
  }
  void Bool() {
    if (Need(1)) l_.bools.push_back(pos_);
    Skip(1);
  }
  // A presence byte is consumed without being recorded as a bool, so MutateBool never flips it;
  // ToggleOptional edits it together with its part.
  bool Flag() {
    if (!Need(1)) return false;
    return d_[pos_++] != 0;
  }
  // A fixed 32-byte field with no count; MutateText may overwrite bytes inside it.
  void Name32() {
    if (Need(kNameFieldBytes)) l_.names32.push_back(pos_);
    Skip(kNameFieldBytes);
  }
  // Records the count's offset, the length and whether the text is a texture path; path strings
  // get whole path tokens in MutateStringLength. A negative count, or one longer than the bytes
  // left, fails the walk.
  void String(bool path = false) {
    const size_t at = pos_;
    const int32_t n = Raw32();
    if (!ok_ || n < 0 || !Need(static_cast<size_t>(n))) {
      ok_ = false;
      return;
    }
    l_.strings.push_back({at, n, path});
    pos_ += static_cast<size_t>(n);
  }

 private:
  const uint8_t* d_;
  size_t limit_;
  size_t pos_ = 0;
  bool ok_ = true;
  Layout& l_;
};

// Reads a presence byte and, when it is set, the part's body. The record keeps the flag offset and
// the body's begin and end (equal when absent), so ToggleOptional can cut the body or insert a
// default one at begin. Nothing is recorded once the walk has failed.
void WalkOptional(Walk& w, Layout& l, Part part, void (*body)(Walk&, Layout&)) {
  const size_t flag = w.Pos();
  const bool present = w.Flag();
  if (!w.Ok()) return;
  const size_t begin = w.Pos();
  if (present) body(w, l);
  if (w.Ok()) l.optionals.push_back({flag, begin, w.Pos(), part, present});
}

// Must read the same fields, in the same order, that DefaultPart writes for Part::kTextureUse: a
// path, three reals, two bools, and two more bools from 2.11 on.
void TextureUse(Walk& w, Layout& l) {
  w.String(true);
  w.Reals(3);  // rotation, size x, size y
  w.Bool();    // as bump
  w.Bool();    // as alpha
  if (l.version >= kV211) {
    w.Bool();  // mirror x
    w.Bool();  // mirror y
  }
}

// A fixed run of kSurfaceReals reals, which DefaultPart fills with 0.5.
void Surface(Walk& w, Layout& /*l*/) { w.Reals(kSurfaceReals); }

// Field order must match DefaultPart's kPlacement bytes; the extra string exists from 2.11 up to
// 2.20 and the flag from 2.20 on, so 2.20 files carry both.
void Placement(Walk& w, Layout& l) {
  w.String();   // part name
  w.Reals(3);   // position x, z, y
  w.Real();     // angle
  w.Reals(2);   // size x, z
  w.Bool();     // mirrored
  w.Reals(4);   // base sizes x, z; size y, base size y
  if (l.version >= kV211 && l.version <= kV220) w.String();
  if (l.version >= kV220) w.Bool();  // library flag
}

// A block is a count followed by parameters, each a name string, a type int and a payload that
// depends on the type. Each parameter's begin, type offset and end, and each table's offsets, are
// recorded so MutateParams can copy, cut, retype or rename them. The block itself is recorded only
// when it was walked to its end.
void WalkBlock(Walk& w, Layout& l) {
  Block block{w.Pos(), 0, {}};
  const int32_t count = w.Raw32();
  if (!w.Ok() || count < 0) {
    w.Fail();
    return;
  }
  for (int32_t i = 0; i < count && w.Ok(); ++i) {
    // begin is the offset of the name's count, which MutateParams uses to copy, delete or rename
    // the whole parameter.
    Param param{w.Pos(), 0, 0, 0};
    w.String();
    param.typeAt = w.Pos();
    param.type = w.Raw32();
    if (!w.Ok()) return;
    if (param.type == kParamReal) {
      w.Real();
    } else if (param.type == kParamText) {
      w.String();
    } else if (param.type != kParamNone) {
      Table table{w.Pos(), 0, 0, param.type == kParamTextTable, 0, 0};
      table.rows = w.Raw32();
      table.cols = w.Raw32();
      if (!w.Ok() || table.rows < 0 || table.cols < 0) {
        w.Fail();
        return;
      }
      table.cellsBegin = w.Pos();
      // A table with zero columns still holds one cell per row: rows 3 and cols 0 give 3 cells.
      // ResizeTable and ParamPayload use the same rule.
      const int64_t cells = static_cast<int64_t>(table.rows) * std::max<int64_t>(table.cols, 1);
      // Every cell takes bytes, so the loop ends with the file.
      for (int64_t c = 0; c < cells && w.Ok(); ++c) {
        if (table.texts) {
          w.String();
        } else {
          w.Real();
        }
      }
      if (!w.Ok()) return;
      table.end = w.Pos();
      l.tables.push_back(table);
    }
    param.end = w.Pos();
    if (w.Ok()) block.params.push_back(param);
  }
  block.end = w.Pos();
  if (w.Ok()) l.blocks.push_back(std::move(block));
}

// Polygon corners are point indices (recorded with kPoint as their target) while
// texture-coordinate corners are two reals each. The CornerList keeps the count's offset, the
// count, the section and the record's index, so MutateCorners can pair a polygon with the uvw
// record at the same index.
void WalkCorners(Walk& w, Layout& l, int sec, int32_t record) {
  const size_t at = w.Pos();
  const int32_t m = w.Raw32();
  if (!w.Ok() || m < 0) {
    w.Fail();
    return;
  }
  for (int32_t k = 0; k < m && w.Ok(); ++k) {
    if (sec == kPolygon) {
      w.Int(kPoint);
    } else {
      w.Reals(2);
    }
  }
  if (w.Ok()) l.corners.push_back({at, m, sec, record});
}

// Reads one record in its section's format, which differs by version and between old and modern
// files; any section index not listed fails the walk.
void WalkRecord(Walk& w, Layout& l, int sec, int32_t record) {
  const bool modern = l.modern;
  switch (sec) {
    case kShader:
      w.String();
      w.Int();  // number
      w.Int();  // kind
      w.Reals(3);
      break;
    case kTexture: {
      w.Name32();
      w.String(true);
      const size_t at = w.Pos();
      // Read as unsigned, so a negative stored size becomes huge and Need fails the walk; the
      // Image keeps the count's offset, and its bytes start four bytes later.
      const uint32_t size = static_cast<uint32_t>(w.Raw32());
      if (!w.Need(size)) return;
      w.Skip(size);
      l.images.push_back({at, size});
      break;
    }
    case kInternal:
      // Each internal record holds two optional parts, a texture use and a surface.
      WalkOptional(w, l, Part::kTextureUse, TextureUse);
      WalkOptional(w, l, Part::kSurface, Surface);
      break;
    case kShaderC4D:
      WalkBlock(w, l);
      break;
    case kClass:
      if (l.version >= kV212) w.Int();  // kind
      w.String();
      break;
    case kStory:
      w.Int();  // number
      w.String();
      w.Reals(2);
      break;
    case kLayer:
    case kCameraSet:
      w.String();
      break;
    case kElement:
      // An element indexes a layer, a class and a story, carries a name from 2.50 on, then an
      // optional placement.
      w.Int(kLayer);
      w.Int(kClass);
      w.Int(kStory);
      if (l.version >= kV250) w.String();
      WalkOptional(w, l, Part::kPlacement, Placement);
      break;
    case kPoint:
    case kNormal:
      w.Reals(3);
      break;
    case kUvw:
    case kPolygon:
      if (sec == kPolygon) {
        // Polygons index a shader and an element before their corners; uvw records hold corners
        // only.
        w.Int(kShader);
        w.Int(kElement);
      }
      WalkCorners(w, l, sec, record);
      break;
    case kLight:
      // Modern lights may name no element (-1), carry their colour and positions as reals and end
      // with a parameter block; older lights refer to points by index for position, colour and
      // target.
      if (modern) w.Int(kElement, true);
      w.Int();  // kind
      w.String();
      if (modern) {
        w.Int();      // number
        w.Reals(9);   // colour, position, target
      } else {
        if (l.version <= kV213) {
          w.Int();
          w.Int();
        }
        w.Int(kPoint);  // position
        w.Int(kPoint);  // colour
      }
      w.Int();     // shadow type
      w.Reals(8);  // brightness and seven more
      if (modern) {
        WalkBlock(w, l);
      } else {
        w.Int(kPoint);  // target
      }
      break;
    case kCamera:
      w.String();
      if (modern) {
        w.Int();  // number
        w.String();
        w.Reals(6);
      } else {
        w.Int(kPoint);
        w.Int(kPoint);
      }
      w.Real();  // view angle
      if (modern) {
        w.Real();  // roll
        // A modern camera may belong to no camera set (-1).
        w.Int(kCameraSet, true);
      }
      break;
    default:
      w.Fail();
  }
}

// ---------------------------------------------------------------- random values

size_t Below(std::minstd_rand& rng, size_t n) { return n == 0 ? 0 : static_cast<size_t>(rng() % n); }
bool Chance(std::minstd_rand& rng, unsigned percent) { return rng() % 100 < percent; }

template <typename T>
const T& Pick(std::minstd_rand& rng, const std::vector<T>& items) {
  return items[Below(rng, items.size())];
}

// With 17 special values, Below(rng, 21) picks one of them 17 times in 21; otherwise it gives a
// uniform value in [-1000, 1000), a unit value, the negation, or a growth by one to two times,
// e.g. choice 19 gives -current. current is used only when it is finite and below 1e30 in
// magnitude, so derived values stay within float range when AppendReal narrows them.
double RandomReal(std::minstd_rand& rng, size_t width, double current) {
  const bool wide = width == 8;
  const double big = wide ? std::numeric_limits<double>::max() : std::numeric_limits<float>::max();
  const double tiny = wide ? std::numeric_limits<double>::denorm_min() : std::numeric_limits<float>::denorm_min();
  const double values[] = {std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(),
                           big, -big, big / 4, tiny, -0.0, 0.0, 1.0, -1.0, 0.5, 1e-7, 90.0, 360.0, 1e6, -1e6};
  constexpr size_t kSpecial = sizeof values / sizeof values[0];
  const size_t choice = Below(rng, kSpecial + 4);
  if (choice < kSpecial) return values[choice];
  const double unit = static_cast<double>(rng()) / static_cast<double>(std::minstd_rand::max());
  const bool usable = std::isfinite(current) && std::fabs(current) < 1e30;
  switch (choice - kSpecial) {
    case 0: return unit * 2000.0 - 1000.0;
    case 1: return unit;
    case 2: return usable ? -current : 0.0;
    default: return usable ? current * (1.0 + unit) : unit;
  }
}

// A 4-byte real is widened to double on return.
double ReadRealAt(const std::vector<uint8_t>& b, size_t at, size_t width) {
  if (width == 8) {
    double v;
    std::memcpy(&v, b.data() + at, 8);
    return v;
  }
  float v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

// Overwrites width bytes in place; the file's size does not change.
void WriteRealAt(std::vector<uint8_t>& b, size_t at, size_t width, double v) {
  std::vector<uint8_t> raw;
  AppendReal(raw, v, width);
  std::copy(raw.begin(), raw.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
}

// Mostly a valid index into count records, sometimes one just outside or far off.
int32_t RandomIndex(std::minstd_rand& rng, size_t count, bool noneAllowed) {
  const size_t roll = Below(rng, 100);
  const auto n = static_cast<int32_t>(std::min<size_t>(count, std::numeric_limits<int32_t>::max()));
  if (roll < 88 && n > 0) return static_cast<int32_t>(Below(rng, static_cast<size_t>(n)));
  if (roll < 92) return noneAllowed || n == 0 ? -1 : 0;
  if (roll < 96) return n;
  const int32_t far[] = {-2, n + 1, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()};
  return far[Below(rng, 4)];
}

// Returns one of 13 fixed values, or current plus one, minus one, or with one bit flipped; the
// arithmetic is done in uint32 so wrap-around is defined.
int32_t RandomNumber(std::minstd_rand& rng, int32_t current) {
  const int32_t values[] = {0, 1, -1, 2, 3, 4, 5, 7, 44, 100, 20500,
                            std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()};
  constexpr size_t kFixed = sizeof values / sizeof values[0];
  const size_t choice = Below(rng, kFixed + 3);
  if (choice < kFixed) return values[choice];
  const auto bits = static_cast<uint32_t>(current);
  switch (choice - kFixed) {
    case 0: return static_cast<int32_t>(bits + 1u);
    case 1: return static_cast<int32_t>(bits - 1u);
    default: return static_cast<int32_t>(bits ^ (1u << Below(rng, 32)));
  }
}

// Texts that mean something to the import: path pieces, device names, separators, broken UTF-8.
const std::vector<std::string>& TextTokens() {
  // MutateText copies these into existing bytes without changing the string's length; the NUL
  // token is built with std::string(1, '\0') because a literal would give an empty string.
  static const std::vector<std::string> tokens = {
      "..", "/", "\\", ":", ".", "C:\\", "../", "..\\", "CON", "nul.txt", "LPT1", "::", " ", "\xC3\xA7", "\xC3",
      "\xFF", "\x80", "\x01", std::string(1, '\0'), "%s%n", ".tif", "tex", "C4D_", "_"};
  return tokens;
}

// Whole texture paths worth trying.
const std::vector<std::string>& PathTokens() {
  // These replace a whole path string, so its length changes; the last entry is 84 bytes long.
  static const std::vector<std::string> paths = {
      "", ".", "..", "../escape.tif", "..\\..\\escape.tif", "C:\\textures\\brick.ppm", "C:/textures/brick.ppm",
      "/tmp/absolute.tif", "tex", "a/b/c.tif", "CON", "aux.tif", "COM1.tif", "dir/", "a\nb.tif", "brick.ppm",
      "same.tif", std::string(80, 'x') + ".tif"};
  return paths;
}

// Parameter names the import looks for, and some that only nearly parse.
const std::vector<std::string>& ParamNames() {
  // Written as parameter names and as text payloads by MutateParams and ParamPayload.
  static const std::vector<std::string> names = {
      "C4D_VER_MAIN", "C4D_VER_SUB", "C4D_CHSIZE_HORSIZE", "C4D_CHSIZE_VERSIZE", "C4D_CHSIZE_DEPSIZE",
      "C4D_CHSIZE_ANGLE", "C4D_CHSIZE_KEEPPROP", "C4D_CHSIZE_RANDORIG", "C4D_CHGRA_STATE", "C4D_CHGRA_KNOTS",
      "C4D_SHIMAGE_FILE", "C4D_PHO_FILE", "C4D_GEN_TYPE", "C4D_GEN_COLOR", "C4D_GEN_INTENSITY",
      "C4D_DET_OUTERANGLE", "C4D_LIGHT_NAMES_2", "C4D__", "C4D_A_B_99999999999", "c4d_ver_main", "C4D_VER_MAIN_-1",
      "C4D_A_B_C_D", std::string(70, 'C')};
  return names;
}

std::vector<uint8_t> StringBytes(const std::string& text) {
  std::vector<uint8_t> out;
  AppendString(out, text);
  return out;
}

std::string StringAt(const std::vector<uint8_t>& b, const StringField& s) {
  // Skips the four-byte count; s must describe a string that lies whole inside b.
  return std::string(b.begin() + static_cast<std::ptrdiff_t>(s.at + 4),
                     b.begin() + static_cast<std::ptrdiff_t>(s.at + 4 + static_cast<size_t>(s.length)));
}

// Replaces a stored string (its count and bytes) by another text.
void ReplaceString(std::vector<uint8_t>& b, const StringField& s, const std::string& text) {
  // The new text is cut to kMaxStringLength bytes, and its count is written with it.
  Splice(b, s.at, 4 + static_cast<size_t>(s.length), StringBytes(text.substr(0, kMaxStringLength)));
}

// ---------------------------------------------------------------- default parts and records

std::vector<uint8_t> DefaultPart(const Layout& l, Part part, const std::vector<uint8_t>& b) {
  // Builds the bytes of an absent optional part, in the order the walk reads it; b is read only to
  // find texture names.
  std::vector<uint8_t> out;
  switch (part) {
    case Part::kTextureUse: {
      // Named after a texture of the file when there is one, so that the image is used.
      std::string name = "texture.tif";
      for (const StringField& s : l.strings) {
        // Takes the last path string lying strictly inside the texture section; without a texture
        // section both bounds stay 0 and the default name stays.
        if (s.path && s.at > l.sectionBegin[kTexture] && s.at < l.sectionEnd[kTexture]) name = StringAt(b, s);
      }
      AppendString(out, name);
      AppendReal(out, 0, l.real);
      AppendReal(out, 1, l.real);
      AppendReal(out, 1, l.real);
      // Two zero bools (bump, alpha), plus two mirror bools from 2.11 on.
      out.insert(out.end(), l.version >= kV211 ? 4 : 2, 0);
      break;
    }
    case Part::kSurface:
      for (size_t i = 0; i < kSurfaceReals; ++i) AppendReal(out, 0.5, l.real);
      break;
    case Part::kPlacement:
      AppendString(out, "Part");
      // Position x, z, y and the angle are 0, the two sizes 1, the mirror flag 0, then four base
      // and vertical sizes of 1.
      for (int i = 0; i < 4; ++i) AppendReal(out, 0, l.real);  // position, angle
      AppendReal(out, 1, l.real);
      AppendReal(out, 1, l.real);
      out.push_back(0);  // mirrored
      for (int i = 0; i < 4; ++i) AppendReal(out, 1, l.real);
      if (l.version >= kV211 && l.version <= kV220) AppendString(out, "Placement");
      if (l.version >= kV220) out.push_back(1);
      break;
  }
  return out;
}

// A plain record of a section, for sections that have none to copy.
std::vector<uint8_t> DefaultRecord(const Layout& l, int sec) {
  // Each case must follow its WalkRecord case field by field, so that the walk reads the new
  // record whole.
  std::vector<uint8_t> out;
  const size_t r = l.real;
  const auto reals = [&](int n, double v) {
    for (int i = 0; i < n; ++i) AppendReal(out, v, r);
  };
  switch (sec) {
    case kShader:
      AppendString(out, "Shader");
      AppendI32(out, 0);
      AppendI32(out, 0);
      reals(3, 0.5);
      break;
    case kTexture:
      // An empty 32-byte name, a path, then an image of four bytes with its size count.
      out.insert(out.end(), kNameFieldBytes, 0);
      AppendString(out, "texture.tif");
      AppendI32(out, 4);
      out.insert(out.end(), {'d', 'a', 't', 'a'});
      break;
    case kInternal:
      // Both optional parts absent.
      out.insert(out.end(), {0, 0});
      break;
    case kShaderC4D:
      // An empty parameter block.
      AppendI32(out, 0);
      break;
    case kClass:
      if (l.version >= kV212) AppendI32(out, 4);
      AppendString(out, "Class");
      break;
    case kStory:
      AppendI32(out, 0);
      AppendString(out, "Story");
      reals(2, 1);
      break;
    case kLayer:
      AppendString(out, "Layer");
      break;
    case kCameraSet:
      AppendString(out, "Set");
      break;
    case kElement:
      AppendI32(out, 0);
      AppendI32(out, 0);
      AppendI32(out, 0);
      if (l.version >= kV250) AppendString(out, "Element");
      // The placement's presence flag, cleared.
      out.push_back(0);
      break;
    case kPoint:
    case kNormal:
      reals(3, 1);
      break;
    case kUvw:
      // Three corners of two reals each.
      AppendI32(out, 3);
      reals(6, 0.5);
      break;
    case kPolygon:
      AppendI32(out, 0);
      AppendI32(out, 0);
      AppendI32(out, 3);
      // Shader 0, element 0 and three corners indexing points 0, 1 and 2 where those points exist,
      // else 0: with two points the corners are 0, 1, 0.
      for (int32_t k = 0; k < 3; ++k) AppendI32(out, l.counts[kPoint] > k ? k : 0);
      break;
    case kLight:
      // No element.
      if (l.modern) AppendI32(out, -1);
      AppendI32(out, 0);
      AppendString(out, "Light");
      if (l.modern) {
        AppendI32(out, 0);
        reals(9, 1);
      } else {
        // The two ints that files up to 2.13 carry, as eight zero bytes.
        if (l.version <= kV213) out.insert(out.end(), 8, 0);
        AppendI32(out, 0);
        AppendI32(out, 0);
      }
      AppendI32(out, 0);
      reals(8, 1);
      AppendI32(out, 0);  // an empty block, or the target point
      break;
    case kCamera:
      AppendString(out, "Camera");
      if (l.modern) {
        AppendI32(out, 0);
        AppendString(out, "");
        reals(6, 1);
      } else {
        AppendI32(out, 0);
        AppendI32(out, 0);
      }
      AppendReal(out, 45, r);
      if (l.modern) {
        AppendReal(out, 0, r);
        // No camera set.
        AppendI32(out, -1);
      }
      break;
    default:
      break;
  }
  return out;
}

// ---------------------------------------------------------------- the mutations

using Bytes = std::vector<uint8_t>;

bool MutateReal(Bytes& b, const Layout& l, std::minstd_rand& rng) {
  // Each mutation returns false when the layout has nothing of its kind, so MutateScene tries
  // another one.
  if (l.reals.empty()) return false;
  const size_t at = Pick(rng, l.reals);
  WriteRealAt(b, at, l.real, RandomReal(rng, l.real, ReadRealAt(b, at, l.real)));
  return true;
}

bool MutateIndex(Bytes& b, const Layout& l, std::minstd_rand& rng) {
  std::vector<const IntField*> indices;
  for (const IntField& f : l.ints) {
    if (f.target != kNoSection) indices.push_back(&f);
  }
  if (indices.empty()) return false;
  const IntField& f = *Pick(rng, indices);
  // Point indices are drawn against the header's point count, the count polygon corners are
  // written against; other targets are drawn against the walked records.
  const size_t count = f.target == kPoint ? static_cast<size_t>(std::max(l.counts[kPoint], 0))
                                          : l.records[static_cast<size_t>(f.target)].size();
  PutI32(b, f.at, RandomIndex(rng, count, f.noneAllowed));
  return true;
}

bool MutateNumber(Bytes& b, const Layout& l, std::minstd_rand& rng) {
  std::vector<size_t> numbers;
  for (const IntField& f : l.ints) {
    if (f.target == kNoSection) numbers.push_back(f.at);
  }
  if (numbers.empty()) return false;
  const size_t at = Pick(rng, numbers);
  PutI32(b, at, RandomNumber(rng, GetI32(b.data(), at)));
  return true;
}

bool MutateBool(Bytes& b, const Layout& l, std::minstd_rand& rng) {
  if (l.bools.empty()) return false;
  // Includes bytes other than 0 and 1, for readers that test bools loosely.
  const uint8_t values[] = {0, 1, 2, 0x80, 0xFF};
  b[Pick(rng, l.bools)] = values[Below(rng, sizeof values)];
  return true;
}

// A byte or a token inside a string or a texture's name field.
bool MutateText(Bytes& b, const Layout& l, std::minstd_rand& rng) {
  size_t begin = 0;
  size_t length = 0;
  // A name field is chosen 15% of the time when any exists; otherwise a non-empty string.
  if (!l.names32.empty() && Chance(rng, 15)) {
    begin = Pick(rng, l.names32);
    length = kNameFieldBytes;
  } else {
    std::vector<const StringField*> filled;
    for (const StringField& s : l.strings) {
      if (s.length > 0) filled.push_back(&s);
    }
    if (filled.empty()) return false;
    const StringField& s = *Pick(rng, filled);
    begin = s.at + 4;
    length = static_cast<size_t>(s.length);
  }
  const size_t at = begin + Below(rng, length);
  if (Chance(rng, 50)) {
    b[at] = static_cast<uint8_t>(rng());
  } else {
    const std::string& token = Pick(rng, TextTokens());
    // Tokens are clipped at the field's end, so the length never changes: at the last byte, a
    // three-byte token writes one byte.
    const size_t n = std::min(token.size(), begin + length - at);
    std::copy_n(token.begin(), n, b.begin() + static_cast<std::ptrdiff_t>(at));
  }
  return true;
}

// A string of another length, a path from the list, or the text of another string (which links
// a shader's texture to a texture's path, or parts and names to each other).
bool MutateStringLength(Bytes& b, const Layout& l, std::minstd_rand& rng) {
  if (l.strings.empty()) return false;
  const StringField& s = Pick(rng, l.strings);
  const std::string old = StringAt(b, s);
  const size_t roll = Below(rng, 100);
  // A roll under 25 copies another string; when the same string is picked, it falls through to the
  // next cases.
  if (roll < 25) {
    const StringField& other = Pick(rng, l.strings);
    if (other.at != s.at) {
      ReplaceString(b, s, StringAt(b, other));
      return true;
    }
  }
  // Rolls under 45 (including those that fell through) replace a path string with a path token;
  // other strings go on to a change of length.
  if (roll < 45 && s.path) {
    ReplaceString(b, s, Pick(rng, PathTokens()));
    return true;
  }
  const int32_t n = s.length;
  const int32_t lengths[] = {0, 1, n - 1, n + 1, n * 2, 31, 32, 63, 64, 255, 256,
                             static_cast<int32_t>(Below(rng, kMaxStringLength + 1))};
  const int32_t wanted = std::clamp(lengths[Below(rng, sizeof lengths / sizeof lengths[0])], 0, kMaxStringLength);
  std::string text = old.substr(0, static_cast<size_t>(wanted));
  // Padding repeats the old text, with a random printable character 30% of the time: "ab" grown to
  // 5 with no random picks gives "ababa". An empty old text pads with random characters only.
  while (text.size() < static_cast<size_t>(wanted)) {
    text.push_back(old.empty() || Chance(rng, 30) ? static_cast<char>(' ' + Below(rng, 95))
                                                  : old[text.size() % old.size()]);
  }
  ReplaceString(b, s, text);
  return true;
}

bool ToggleOptional(Bytes& b, const Layout& l, std::minstd_rand& rng) {
  if (l.optionals.empty()) return false;
  const Optional& o = Pick(rng, l.optionals);
  if (o.present) {
    // The flag lies before begin, so its offset stays right after the splice.
    Splice(b, o.begin, o.end - o.begin, {});
    b[o.flag] = 0;
  } else {
    Splice(b, o.begin, 0, DefaultPart(l, o.part, b));
    b[o.flag] = 1;
  }
  return true;
}

// New corners for a record: valid point indices, or coordinates.
Bytes NewCorners(const Layout& l, int sec, int32_t count, std::minstd_rand& rng) {
  Bytes out;
  for (int32_t k = 0; k < count; ++k) {
    if (sec == kPolygon) {
      // Polygon corners get point indices, sometimes outside the points; uvw corners get
      // coordinates of 0, 0.5 or 1.
      AppendI32(out, RandomIndex(rng, static_cast<size_t>(std::max(l.counts[kPoint], 0)), false));
    } else {
      AppendReal(out, static_cast<double>(Below(rng, 3)) * 0.5, l.real);
      AppendReal(out, static_cast<double>(Below(rng, 3)) * 0.5, l.real);
    }
  }
  return out;
}

void ResizeCorners(Bytes& b, const Layout& l, const CornerList& c, int32_t wanted, std::minstd_rand& rng) {
  // Keeps the first min(m, wanted) corners and cuts the rest or appends new ones; the count at
  // c.at lies before the splice, so it is written after it. With m 4 and wanted 6 on a polygon,
  // nothing is cut and two indices are inserted after the fourth corner.
  const size_t each = c.sec == kPolygon ? 4 : 2 * l.real;
  const int32_t kept = std::min(c.m, wanted);
  const size_t keepEnd = c.at + 4 + static_cast<size_t>(kept) * each;
  Splice(b, keepEnd, static_cast<size_t>(c.m - kept) * each, NewCorners(l, c.sec, wanted - kept, rng));
  PutI32(b, c.at, wanted);
}

// A polygon's corner count, mostly together with the corner count of its texture coordinates
// (the driver refuses a file whose two sections give different numbers of polygons).
bool MutateCorners(Bytes& b, const Layout& l, std::minstd_rand& rng) {
  if (l.corners.empty()) return false;
  const CornerList& c = Pick(rng, l.corners);
  const int32_t choices[] = {0, 1, 2, 3, 4, 5, 6, 8, c.m - 1, c.m + 1,
                             static_cast<int32_t>(Below(rng, kMaxCorners + 1))};
  const int32_t wanted = std::clamp(choices[Below(rng, sizeof choices / sizeof choices[0])], 0, kMaxCorners);
  const CornerList* partner = nullptr;
  // 85% of the time the record at the same index in the other section is resized to the same
  // count.
  if (Chance(rng, 85)) {
    const int other = c.sec == kPolygon ? kUvw : kPolygon;
    for (const CornerList& p : l.corners) {
      if (p.sec == other && p.record == c.record) partner = &p;
    }
  }
  // The later bytes first, so the earlier offsets stay right.
  const CornerList* first = partner != nullptr && partner->at > c.at ? partner : &c;
  // With no partner, first is c and second stays null.
  const CornerList* second = first == &c ? partner : &c;
  ResizeCorners(b, l, *first, wanted, rng);
  if (second != nullptr) ResizeCorners(b, l, *second, wanted, rng);
  return true;
}

// Sections whose records go with the records of another at the same index: a shader's internal
// record and material block, a polygon's texture coordinates.
std::vector<int> Companions(const Layout& l, int sec) {
  // Only sections present in this version and walked to their end (non-zero end offset) join the
  // group.
  std::vector<int> group;
  if (sec == kShader || sec == kInternal || sec == kShaderC4D) {
    for (int s : {kShader, kInternal, kShaderC4D}) {
      if (HasSection(l, s) && l.sectionEnd[s] != 0) group.push_back(s);
    }
  } else if (sec == kPolygon || sec == kUvw) {
    for (int s : {kUvw, kPolygon}) {
      if (l.sectionEnd[s] != 0) group.push_back(s);
    }
  } else {
    group.push_back(sec);
  }
  return group;
}

// One more record at a section's end: a copy of one of its records, or a plain one; the
// companions get theirs when they have a record at that index.
bool AddRecord(Bytes& b, const Layout& l, int sec, std::minstd_rand& rng) {
  // Without a copy, r equals the record count, which no section has, so companions get a default
  // record only when they have as many records as sec and are skipped otherwise. With a copy, each
  // companion copies its own record r if it has one.
  const auto& records = l.records[static_cast<size_t>(sec)];
  if (records.size() >= kMaxRecords) return false;
  const bool copy = !records.empty() && Chance(rng, 85);
  const size_t r = copy ? Below(rng, records.size()) : records.size();
  std::vector<int> group = Companions(l, sec);
  if (!Chance(rng, 85)) group = {sec};
  // Sections in file order; the later ones are changed first.
  std::sort(group.rbegin(), group.rend());
  std::array<int32_t, kSecCount> counts = l.counts;
  for (int s : group) {
    const auto& own = l.records[static_cast<size_t>(s)];
    Bytes record;
    if (copy && r < own.size()) {
      record.assign(b.begin() + static_cast<std::ptrdiff_t>(own[r].first),
                    b.begin() + static_cast<std::ptrdiff_t>(own[r].second));
    } else if (s == sec || own.size() == records.size()) {
      record = DefaultRecord(l, s);
    } else {
      continue;
    }
    Splice(b, l.sectionEnd[static_cast<size_t>(s)], 0, record);
    counts[static_cast<size_t>(s)] = static_cast<int32_t>(own.size() + 1);
  }
  // The counts are written only after every splice, because SetCount finds the count block from
  // the file's current size.
  for (int s : group) SetCount(b, l, s, counts[static_cast<size_t>(s)]);
  return true;
}

// One record less; the indices that named it or a later record follow.
bool RemoveRecord(Bytes& b, const Layout& l, int sec, std::minstd_rand& rng) {
  const auto& records = l.records[static_cast<size_t>(sec)];
  if (records.empty()) return false;
  const size_t r = Below(rng, records.size());
  std::vector<int> group = Companions(l, sec);
  if (!Chance(rng, 85)) group = {sec};
  for (const IntField& f : l.ints) {
    if (std::find(group.begin(), group.end(), f.target) == group.end()) continue;
    const int32_t v = GetI32(b.data(), f.at);
    if (v == static_cast<int32_t>(r)) {
      PutI32(b, f.at, f.noneAllowed ? -1 : 0);
    } else if (v > static_cast<int32_t>(r)) {
      PutI32(b, f.at, v - 1);
    }
  }
  std::sort(group.rbegin(), group.rend());
  std::array<int32_t, kSecCount> counts = l.counts;
  for (int s : group) {
    const auto& own = l.records[static_cast<size_t>(s)];
    if (r >= own.size()) continue;
    Splice(b, own[r].first, own[r].second - own[r].first, {});
    counts[static_cast<size_t>(s)] = static_cast<int32_t>(own.size() - 1);
  }
  for (int s : group) SetCount(b, l, s, counts[static_cast<size_t>(s)]);
  return true;
}

bool MutateRecords(Bytes& b, const Layout& l, std::minstd_rand& rng) {
  std::vector<int> walked;
  for (int s = 0; s < kSecCount; ++s) {
    if (HasSection(l, s) && l.sectionEnd[static_cast<size_t>(s)] != 0) walked.push_back(s);
  }
  if (walked.empty()) return false;
  const int sec = Pick(rng, walked);
  // Adds a record 60% of the time, else removes one.
  return Chance(rng, 60) ? AddRecord(b, l, sec, rng) : RemoveRecord(b, l, sec, rng);
}

bool MutateImage(Bytes& b, const Layout& l, std::minstd_rand& rng) {
  if (l.images.empty()) return false;
  const Image& image = Pick(rng, l.images);
  // 40% of the time one image byte is overwritten; otherwise the image is resized.
  if (image.size > 0 && Chance(rng, 40)) {
    b[image.at + 4 + Below(rng, image.size)] = static_cast<uint8_t>(rng());
    return true;
  }
  const uint32_t sizes[] = {0, 1, 8, image.size / 2, image.size * 2, static_cast<uint32_t>(Below(rng, kMaxImage + 1))};
  // Sizes are capped at kMaxImage; the leading bytes are kept and random bytes appended: size 100
  // grown to 200 keeps all 100 and appends 100, then writes 200 as the count.
  const uint32_t wanted = std::min(sizes[Below(rng, sizeof sizes / sizeof sizes[0])], kMaxImage);
  const uint32_t kept = std::min(wanted, image.size);
  Bytes extra(wanted - kept);
  for (uint8_t& byte : extra) byte = static_cast<uint8_t>(rng());
  Splice(b, image.at + 4 + kept, image.size - kept, extra);
  PutI32(b, image.at, static_cast<int32_t>(wanted));
  return true;
}

// Builds the bytes after a parameter's type field. Any code other than none, real and text, such
// as 9 from MutateParams, gets a table of reals, as WalkBlock reads it. Tables here have up to
// three rows and columns, with rows × max(cols, 1) cells.
Bytes ParamPayload(const Layout& l, int32_t type, std::minstd_rand& rng) {
  Bytes out;
  if (type == kParamReal) {
    AppendReal(out, RandomReal(rng, l.real, 1.0), l.real);
  } else if (type == kParamText) {
    AppendString(out, Chance(rng, 50) ? Pick(rng, PathTokens()) : Pick(rng, ParamNames()));
  } else if (type != kParamNone) {
    const auto rows = static_cast<int32_t>(Below(rng, 4));
    const auto cols = static_cast<int32_t>(Below(rng, 4));
    AppendI32(out, rows);
    AppendI32(out, cols);
    for (int32_t c = 0; c < rows * std::max(cols, 1); ++c) {
      if (type == kParamTextTable) {
        AppendString(out, "a");
      } else {
        AppendReal(out, static_cast<double>(c), l.real);
      }
    }
  }
  return out;
}

// A table of another size; the cells that fit are kept.
void ResizeTable(Bytes& b, const Layout& l, const Table& t, std::minstd_rand& rng) {
  const auto rows = static_cast<int32_t>(Below(rng, kMaxTableSide + 1));
  const auto cols = static_cast<int32_t>(Below(rng, kMaxTableSide + 1));
  const int64_t wanted = static_cast<int64_t>(rows) * std::max(cols, 1);
  const int64_t had = static_cast<int64_t>(t.rows) * std::max<int64_t>(t.cols, 1);
  // Reals have one size; text cells are found by their counts.
  size_t keepEnd = t.cellsBegin;
  int64_t kept = 0;
  for (; kept < std::min(wanted, had); ++kept) {
    // Text cells have varied lengths, so each count is read from the file to step over its cell.
    keepEnd += t.texts ? 4 + static_cast<size_t>(GetI32(b.data(), keepEnd)) : l.real;
  }
  Bytes extra;
  for (int64_t c = kept; c < wanted; ++c) {
    if (t.texts) {
      AppendString(extra, "cell");
    } else {
      AppendReal(extra, static_cast<double>(c), l.real);
    }
  }
  Splice(b, keepEnd, t.end - keepEnd, extra);
  // The row and column counts lie before the cells, so their offsets are unaffected by the splice.
  PutI32(b, t.rowsAt, rows);
  PutI32(b, t.rowsAt + 4, cols);
}

// Acts on one block by the roll: under 20, resize a table (any table of the file); under 40,
// append a copied or new parameter; under 55, delete one; under 75, change a type and its payload;
// else rename. A case whose condition fails falls to the next; with kMaxParams already reached, a
// roll under 40 deletes instead.
bool MutateParams(Bytes& b, const Layout& l, std::minstd_rand& rng) {
  if (l.blocks.empty()) return false;
  const Block& block = Pick(rng, l.blocks);
  const size_t roll = Below(rng, 100);
  const auto count = static_cast<int32_t>(block.params.size());
  if (roll < 20 && !l.tables.empty()) {
    ResizeTable(b, l, Pick(rng, l.tables), rng);
    return true;
  }
  if (roll < 40 && count < static_cast<int32_t>(kMaxParams)) {
    Bytes param;
    if (!block.params.empty() && Chance(rng, 50)) {
      const Param& p = Pick(rng, block.params);
      param.assign(b.begin() + static_cast<std::ptrdiff_t>(p.begin), b.begin() + static_cast<std::ptrdiff_t>(p.end));
    } else {
      const auto type = static_cast<int32_t>(Below(rng, 5));
      AppendString(param, Pick(rng, ParamNames()));
      AppendI32(param, type);
      const Bytes payload = ParamPayload(l, type, rng);
      param.insert(param.end(), payload.begin(), payload.end());
    }
    Splice(b, block.end, 0, param);
    PutI32(b, block.at, count + 1);
    return true;
  }
  if (block.params.empty()) return false;
  const Param& p = Pick(rng, block.params);
  if (roll < 55) {
    Splice(b, p.begin, p.end - p.begin, {});
    PutI32(b, block.at, count - 1);
    return true;
  }
  if (roll < 75) {
    const int32_t types[] = {kParamNone, kParamReal, kParamText, kParamRealTable, kParamTextTable, 9};
    const int32_t type = types[Below(rng, sizeof types / sizeof types[0])];
    // Everything from the end of the type field to the parameter's end is replaced, so the payload
    // always matches the new type.
    Splice(b, p.typeAt + 4, p.end - p.typeAt - 4, ParamPayload(l, type, rng));
    PutI32(b, p.typeAt, type);
    return true;
  }
  const int32_t nameLength = GetI32(b.data(), p.begin);
  // The parameter's begin is its name's count, so a StringField built there covers the whole name.
  ReplaceString(b, StringField{p.begin, nameLength, false}, Pick(rng, ParamNames()));
  return true;
}

// Rarely, a count that no longer matches its bytes, for the reader's own checks.
bool BreakCount(Bytes& b, const Layout& l, std::minstd_rand& rng) {
  std::vector<size_t> counts;
  for (const StringField& s : l.strings) counts.push_back(s.at);
  for (const CornerList& c : l.corners) counts.push_back(c.at);
  for (const Image& i : l.images) counts.push_back(i.at);
  for (const Block& k : l.blocks) counts.push_back(k.at);
  for (const Table& t : l.tables) counts.push_back(t.rowsAt + 4 * Below(rng, 2));
  // With no candidates, or 30% of the time, a section count in the trailing block is broken
  // instead.
  if (counts.empty() || Chance(rng, 30)) {
    const auto slots = static_cast<size_t>(CountSlot(l, kSecCount));
    const size_t at = b.size() - CountBlockBytes(l) + 4 * Below(rng, slots);
    PutI32(b, at, RandomNumber(rng, GetI32(b.data(), at)));
    return true;
  }
  const size_t at = Pick(rng, counts);
  PutI32(b, at, RandomNumber(rng, GetI32(b.data(), at)));
  return true;
}

struct Mutation {
  unsigned weight;
  bool (*apply)(Bytes&, const Layout&, std::minstd_rand&);
};

// Weights total 104, so MutateReal is chosen 20 times in 104 and BreakCount once.
constexpr Mutation kMutations[] = {
    {20, MutateReal},  {16, MutateIndex},   {8, MutateNumber},  {5, MutateBool},
    {10, MutateText},  {8, MutateStringLength}, {5, ToggleOptional}, {9, MutateCorners},
    {10, MutateRecords}, {4, MutateImage},  {8, MutateParams},  {1, BreakCount},
};

// Walks the cumulative weights: a roll of 40 passes MutateReal (20) and MutateIndex (16) with 4
// left, which falls inside MutateNumber's 8.
const Mutation& PickMutation(std::minstd_rand& rng) {
  unsigned total = 0;
  for (const Mutation& m : kMutations) total += m.weight;
  unsigned roll = static_cast<unsigned>(rng() % total);
  for (const Mutation& m : kMutations) {
    if (roll < m.weight) return m;
    roll -= m.weight;
  }
  // Never reached, since the roll is always below the total.
  return kMutations[0];
}

// ---------------------------------------------------------------- repairs

// Records the reader would read: a section's walked records.
size_t Walked(const Layout& l, int sec) { return l.records[static_cast<size_t>(sec)].size(); }

// Indices are checked against the walked records, points included, unlike MutateIndex, which draws
// point indices against the header's count.
bool IndexFits(const Layout& l, const IntField& f, int32_t v) {
  const size_t count = Walked(l, f.target);
  return (v >= 0 && static_cast<size_t>(v) < count) || (f.noneAllowed && v == -1);
}

bool HasBadIndex(const std::vector<uint8_t>& b, const Layout& l) {
  for (const IntField& f : l.ints) {
    if (f.target != kNoSection && !IndexFits(l, f, GetI32(b.data(), f.at))) return true;
  }
  return false;
}

// Sources whose fan gives this many stored records.
int32_t Stored(int32_t m) { return m == 3 || m == 4 ? 1 : (m > 4 ? m - 2 : 0); }

// Compares the totals of stored fan records: 3 or 4 corners store 1, more than 4 store m - 2,
// fewer than 3 store none. Polygons of 5 and 2 corners total 3, as do uvw records of 3, 3 and 4,
// so they match though each record differs.
bool UvwsMatchPolygons(const Layout& l) {
  int64_t uvws = 0;
  int64_t polygons = 0;
  for (const CornerList& c : l.corners) (c.sec == kUvw ? uvws : polygons) += Stored(c.m);
  return uvws == polygons;
}

}  // namespace

// Readable here means the walk reached the count block, every index fits, the stored totals match
// and a modern file has no more material blocks than shaders.
bool LooksReadable(const std::vector<uint8_t>& b, const Layout& l) {
  return l.complete && !HasBadIndex(b, l) && UvwsMatchPolygons(l) &&
         (!l.modern || Walked(l, kShaderC4D) <= Walked(l, kShader));
}

namespace {

// The body cut back to its whole records; the counts follow.
bool CutToWalked(std::vector<uint8_t>& b, const Layout& l) {
  // Removes the bytes between the last whole record and the count block, then sets the stopped
  // section's count to its walked records and every later section's to 0. Does nothing when the
  // walk completed or stopped before any section.
  if (l.complete || l.stoppedIn == kNoSection) return false;
  Splice(b, l.walkedEnd, l.countsAt - l.walkedEnd, {});
  for (int s = l.stoppedIn; s < kSecCount; ++s) {
    if (HasSection(l, s)) SetCount(b, l, s, s == l.stoppedIn ? static_cast<int32_t>(Walked(l, s)) : 0);
  }
  return true;
}

bool FixIndices(std::vector<uint8_t>& b, const Layout& l) {
  bool changed = false;
  for (const IntField& f : l.ints) {
    const int32_t v = GetI32(b.data(), f.at);
    if (f.target == kNoSection || IndexFits(l, f, v)) continue;
    const size_t count = Walked(l, f.target);
    // Out-of-range values wrap as unsigned: 7 with 5 records becomes 2. With no records, the field
    // becomes -1 or 0. The file's size does not change.
    const auto wrapped = static_cast<int32_t>(count > 0 ? static_cast<uint32_t>(v) % count : 0);
    PutI32(b, f.at, count > 0 ? wrapped : (f.noneAllowed ? -1 : 0));
    changed = true;
  }
  return changed;
}

// Material blocks beyond the shaders go.
bool DropExtraBlocks(std::vector<uint8_t>& b, const Layout& l) {
  // Removes the blocks from the first one beyond the shader count to the last walked block, and
  // sets the block count to the shader count.
  if (!l.modern || Walked(l, kShaderC4D) <= Walked(l, kShader)) return false;
  const auto& blocks = l.records[kShaderC4D];
  const size_t from = blocks[Walked(l, kShader)].first;
  Splice(b, from, blocks.back().second - from, {});
  SetCount(b, l, kShaderC4D, static_cast<int32_t>(Walked(l, kShader)));
  return true;
}

// Every polygon record gets a texture-coordinate record of its corner count at its index, and
// texture-coordinate records beyond the polygons go.
bool MatchUvws(std::vector<uint8_t>& b, const Layout& l) {
  // Does nothing when the totals already match or when either section was not walked to its end.
  if (UvwsMatchPolygons(l) || l.sectionEnd[kUvw] == 0 || l.sectionEnd[kPolygon] == 0) return false;
  std::vector<int32_t> polygonCorners;
  for (const CornerList& c : l.corners) {
    if (c.sec == kPolygon) polygonCorners.push_back(c.m);
  }
  std::vector<const CornerList*> uvws;
  for (const CornerList& c : l.corners) {
    if (c.sec == kUvw) uvws.push_back(&c);
  }
  // From the back, so that the offsets in front stay right.
  Bytes tail;
  // The missing uvw records take each polygon's corner count, with every coordinate 0.5.
  for (size_t i = uvws.size(); i < polygonCorners.size(); ++i) {
    AppendI32(tail, polygonCorners[i]);
    for (int32_t k = 0; k < 2 * polygonCorners[i]; ++k) AppendReal(tail, 0.5, l.real);
  }
  const auto& records = l.records[kUvw];
  // Extra uvw records are cut from the first one beyond the polygons; otherwise the new ones go at
  // the uvw section's end, behind every existing uvw record.
  if (uvws.size() > polygonCorners.size()) {
    const size_t from = records[polygonCorners.size()].first;
    Splice(b, from, l.sectionEnd[kUvw] - from, tail);
  } else {
    Splice(b, l.sectionEnd[kUvw], 0, tail);
  }
  // A fixed seed makes the coordinates of resized records, and so the repair, the same for the
  // same input.
  std::minstd_rand rng(1);
  // Resized from the last record back, so the offsets of the records in front stay right.
  for (size_t i = std::min(uvws.size(), polygonCorners.size()); i-- > 0;) {
    if (uvws[i]->m != polygonCorners[i]) ResizeCorners(b, l, *uvws[i], polygonCorners[i], rng);
  }
  SetCount(b, l, kUvw, static_cast<int32_t>(polygonCorners.size()));
  return true;
}

}  // namespace

// The header is mended only when the file is long enough to hold the version. Then the four
// repairs run in order on a fresh layout each, cutting first so the later ones map only the
// records that remain. Returns whether any byte changed; it stops early once the file no longer
// maps.
bool RepairScene(std::vector<uint8_t>& bytes) {
  bool changed = false;
  // The magic and a version the reader accepts: the rest of the header may then map.
  if (bytes.size() >= kMagicBytes + kHeaderBlockBytes + 4) {
    // Only the first seven bytes are compared and written, as ReadLayout checks them.
    if (std::memcmp(bytes.data(), "KLVOBIN", 7) != 0) {
      std::memcpy(bytes.data(), "KLVOBIN", 7);
      changed = true;
    }
    const int32_t version = GetI32(bytes.data(), kMagicBytes + kHeaderBlockBytes);
    if (std::find(std::begin(kAcceptedVersions), std::end(kAcceptedVersions), version) ==
        std::end(kAcceptedVersions)) {
      PutI32(bytes, kMagicBytes + kHeaderBlockBytes, kV250);
      changed = true;
    }
  }
  Layout l;
  // Each repair changes what the next one finds: the file is mapped anew after each.
  for (bool (*repair)(std::vector<uint8_t>&, const Layout&) : {CutToWalked, DropExtraBlocks, FixIndices, MatchUvws}) {
    if (!ReadLayout(bytes.data(), bytes.size(), l)) return changed;
    changed = repair(bytes, l) || changed;
  }
  return changed;
}

bool HasSection(const Layout& layout, int sec) {
  // Old versions have no kShaderC4D or kCameraSet section and no count slot for them.
  return sec >= 0 && sec < kSecCount && (layout.modern || (sec != kShaderC4D && sec != kCameraSet));
}

// Returns false only when the magic, the version or the header cannot be read. A walk that stops
// in the body still returns true, with complete false and stoppedIn naming the section, so the
// repairs can work on what was walked.
bool ReadLayout(const uint8_t* data, size_t size, Layout& l) {
  l = Layout{};
  if (data == nullptr || size < kMagicBytes + kHeaderBlockBytes + 4) return false;
  if (std::memcmp(data, "KLVOBIN", 7) != 0) return false;
  l.version = GetI32(data, kMagicBytes + kHeaderBlockBytes);
  if (std::find(std::begin(kAcceptedVersions), std::end(kAcceptedVersions), l.version) ==
      std::end(kAcceptedVersions)) {
    return false;
  }
  l.modern = Modern(l.version);
  const size_t block = CountBlockBytes(l);
  if (size < block) return false;
  l.countsAt = size - block;

  // The header, up to the count block at most.
  Walk w(data, l.countsAt, l);
  w.Skip(kMagicBytes + kHeaderBlockBytes + 4);
  w.String();
  w.String();
  if (l.version >= kV213) w.Skip(kVersionTextBytes);
  const size_t realsFlag = w.Pos();
  w.Skip(3);  // doubleReals, flag 2, utf8Strings: they change how the whole file reads
  if (!w.Ok()) return false;
  // The first of the three flag bytes sets the real width, before the first Real is read.
  l.real = data[realsFlag] != 0 ? 8 : 4;
  w.Int();   // unit code
  w.Real();  // unit factor
  w.Bool();  // flag 4
  if (l.version >= kV211) w.Int();  // header number
  if (!w.Ok()) return false;
  l.headerEnd = w.Pos();

  for (int s = 0, slot = 0; s < kSecCount; ++s) {
    if (!HasSection(l, s)) continue;
    // Counts are taken in slot order, the order CountSlot computes.
    l.counts[static_cast<size_t>(s)] = GetI32(data, l.countsAt + 4 * static_cast<size_t>(slot++));
  }

  w.Reals(6);  // the bounding box
  w.Int();     // extra value
  if (l.modern) w.Int();  // material mode
  // A file ending before the body maps with no records; complete stays false.
  if (!w.Ok()) return true;  // no body to speak of
  l.walkedEnd = w.Pos();
  for (int s = 0; s < kSecCount && w.Ok(); ++s) {
    if (!HasSection(l, s)) continue;
    const auto sec = static_cast<size_t>(s);
    l.sectionBegin[sec] = w.Pos();
    // A negative count stops the walk in that section.
    if (l.counts[sec] < 0) {
      w.Fail();
      l.stoppedIn = s;
    }
    for (int32_t i = 0; i < l.counts[sec] && w.Ok(); ++i) {
      const size_t begin = w.Pos();
      WalkRecord(w, l, s, i);
      if (w.Ok()) {
        l.records[sec].emplace_back(begin, w.Pos());
        l.walkedEnd = w.Pos();
      } else {
        l.stoppedIn = s;
      }
    }
    // The end offset stays 0 for a section not walked whole, which Companions, MutateRecords and
    // MatchUvws take as not walked.
    if (w.Ok()) l.sectionEnd[sec] = w.Pos();
  }
  l.complete = w.Ok();
  return true;
}

// Returns true only when some mutation applied and the file still fits maxSize; the bytes stay
// changed, repairs included, even when it returns false.
bool MutateScene(std::vector<uint8_t>& bytes, size_t maxSize, std::minstd_rand& rng) {
  Layout layout;
  bool mapped = ReadLayout(bytes.data(), bytes.size(), layout);
  // A file the reader would refuse is mostly mended first, so that the descendants of the
  // refused files in the corpus reach the stages behind the reader again.
  if ((!mapped || !LooksReadable(bytes, layout)) && Chance(rng, kRepairPercent) && RepairScene(bytes)) {
    mapped = ReadLayout(bytes.data(), bytes.size(), layout);
  }
  if (!mapped) return false;
  const int wanted = 1 + static_cast<int>(Below(rng, kMaxMutations));
  bool changed = false;
  for (int i = 0; i < wanted; ++i) {
    bool applied = false;
    for (int attempt = 0; attempt < kAttemptsPerMutation && !applied; ++attempt) {
      applied = PickMutation(rng).apply(bytes, layout, rng);
    }
    // Stops early when no mutation applied within its attempts.
    if (!applied) break;
    changed = true;
    // Offsets move with every change of size: map the file anew.
    if (!ReadLayout(bytes.data(), bytes.size(), layout)) break;
  }
  return changed && bytes.size() <= maxSize;
}

}  // namespace scenefuzz
