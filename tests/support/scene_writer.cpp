/*
 * Turns a SceneDesc into the bytes of a scene file and records where each patchable field landed.
 * WriteSceneWithLayout drives it: WriteHeader and WriteBody push every field through one Sink,
 * which writes little-endian values, picks the real width and string encoding from the header, and
 * appends a Mark to the shared Layout for each int32 given a Field tag. The finished body is then
 * damaged in a fixed order: int32 patches at marked offsets, body cut, zero gap, count block, raw
 * byte patches, truncation. EmptyScene and SmallScene give ready descs that tests can change
 * before writing.
 */
#include "scene_writer.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace testscene {

namespace {

// ISO-8859-1 bytes of a UTF-8 text; characters outside it, and broken sequences, become '?'.
std::string Utf8ToLatin1(const std::string& utf8) {
  std::string out;
  out.reserve(utf8.size());
  // Decodes one sequence per step: ASCII bytes pass through, and a lead byte of a 2, 3 or 4 byte
  // sequence collects 6 bits from each continuation byte. C3 A9 gives (0x03 << 6) | 0x29 = 0xE9,
  // written as one byte, while E2 82 AC gives 0x20AC, which is above 0xFF and becomes '?' after
  // consuming all three bytes.
  for (size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    int extra = 0;
    uint32_t code = 0;
    if ((c & 0xE0) == 0xC0) {
      extra = 1;
      code = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2;
      code = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3;
      code = c & 0x07;
    } else {
      // A stray continuation byte, or a lead byte that fits none of the three patterns, becomes
      // one '?' and is skipped alone.
      out.push_back('?');
      ++i;
      continue;
    }
    bool ok = true;
    for (int k = 1; ok && k <= extra; ++k) {
      // A sequence cut off by the end of the text is not decoded.
      if (i + static_cast<size_t>(k) >= utf8.size()) {
        ok = false;
        break;
      }
      const auto d = static_cast<unsigned char>(utf8[i + static_cast<size_t>(k)]);
      if ((d & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      code = (code << 6) | (d & 0x3F);
    }
    // On a short or broken sequence only the lead byte is consumed, so the byte that broke it is
    // read again as the start of the next character: C3 followed by 'a' gives "?a".
    if (!ok) {
      out.push_back('?');
      ++i;
      continue;
    }
    out.push_back(code <= 0xFF ? static_cast<char>(code) : '?');
    i += static_cast<size_t>(extra) + 1;
  }
  return out;
}

// Appends little-endian fields and remembers where the patchable ones went.
class Sink {
 public:
  // The desc supplies the real width and string encoding to every write, and the layout receives
  // record starts and marks, so both must outlive the Sink. The reserve is only a capacity hint.
  Sink(const SceneDesc& desc, Layout& layout) : desc_(desc), layout_(layout) {
    bytes_.reserve(1 << 16);
  }

  std::vector<uint8_t>& Bytes() { return bytes_; }
  int64_t Size() const { return static_cast<int64_t>(bytes_.size()); }

  // Must be called before each record's first field: it sets the section and record that later
  // marks carry and restarts every per-field occurrence count at 0. kHeader is Section::Count, one
  // past the last slot of recordStart, so the header gets no record start.
  void BeginRecord(Section section, int32_t record) {
    section_ = section;
    record_ = record;
    occurrences_.fill(0);
    if (section != kHeader) layout_.recordStart[static_cast<size_t>(section)].push_back(Size());
  }

  void Raw(const void* data, size_t count) {
    const auto* p = static_cast<const uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + count);
  }
  void U32(uint32_t v) {
    const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                          static_cast<uint8_t>(v >> 24)};
    Raw(b, 4);
  }
  // Only a tagged int32 leaves a mark. Its offset is the int's first byte, taken before the write,
  // and its occurrence is the number of earlier fields of the same kind in this record, so a
  // polygon's third corner is PointIndex occurrence 2.
  void I32(int32_t v, Field field = Field::Other) {
    if (field != Field::Other) {
      auto& n = occurrences_[static_cast<size_t>(field)];
      layout_.marks.push_back(Mark{section_, record_, field, n++, Size()});
    }
    U32(static_cast<uint32_t>(v));
  }
  void Bool(bool v) { bytes_.push_back(v ? 1 : 0); }
  // Writes the low 32 bits and then the high 32 bits, which gives the double's 8 bytes in
  // little-endian order whatever the host's order.
  void F64(double v) {
    uint64_t bits = 0;
    std::memcpy(&bits, &v, 8);
    U32(static_cast<uint32_t>(bits));
    U32(static_cast<uint32_t>(bits >> 32));
  }
  void F32(float v) {
    uint32_t bits = 0;
    std::memcpy(&bits, &v, 4);
    U32(bits);
  }
  // The width follows header.doubleReals: 8 bytes when set, 4 bytes of a float otherwise, so every
  // offset after the first real depends on that flag.
  void Real(double v) {
    if (desc_.header.doubleReals) {
      F64(v);
    } else {
      F32(static_cast<float>(v));
    }
  }
  void Reals(const Vec3& v) {
    Real(v.x);
    Real(v.y);
    Real(v.z);
  }
  // A body string in the file's encoding.
  void String(const std::string& utf8) { Text(desc_.header.utf8Strings ? utf8 : Utf8ToLatin1(utf8)); }
  // A string whose bytes are written as they stand.
  void Text(const std::string& bytes) {
    // The length prefix is a StringLength mark, so every string of a record, whether it comes
    // through String or Text, advances that field's occurrence.
    I32(static_cast<int32_t>(bytes.size()), Field::StringLength);
    Raw(bytes.data(), bytes.size());
  }
  // Cuts the bytes to width or pads them with zeros up to it, writing no length and leaving no
  // mark. "brick.ppm" at width 32 gives its 9 bytes and 23 zeros.
  void Fixed(const std::string& bytes, size_t width) {
    std::string field = bytes.substr(0, std::min(bytes.size(), width));
    field.resize(width, '\0');
    Raw(field.data(), width);
  }

 private:
  const SceneDesc& desc_;
  Layout& layout_;
  std::vector<uint8_t> bytes_;
  Section section_ = kHeader;
  int32_t record_ = 0;
  // One counter per Field, indexed by its enum value. The Other slot is never advanced because
  // untagged ints leave no mark.
  std::array<int32_t, static_cast<size_t>(Field::Other) + 1> occurrences_{};
};

// The layout switches by version code: mirror flags from 2.11, class kind from 2.12, element name
// from 2.50, placement name only from 2.11 up to 2.20 inclusive, and the two skipped light ints
// only before 2.20.
bool HasMirrorFlags(int32_t v) { return v >= kV211; }
bool HasClassKind(int32_t v) { return v >= kV212; }
bool HasElementName(int32_t v) { return v >= kV250; }
bool HasPlacementName(int32_t v) { return v >= kV211 && v <= kV220; }
bool HasSkippedLightInts(int32_t v) { return v < kV220; }

// Writes paramCount, then each parameter's name and type, then a value chosen by type: nothing for
// 0, one real for 1, one string for 2, and for any other type rows, cols and the cells. The cells
// written are those held in the vector, not rows * cols. Rows and cols advance the TableRows and
// TableCols counters, which run over every table of the record.
void WriteParamBlock(Sink& out, const ParamBlock& block) {
  out.I32(static_cast<int32_t>(block.params.size()), Field::ParamCount);
  for (const Param& p : block.params) {
    out.String(p.name);
    out.I32(p.type, Field::ParamType);
    if (p.type == 0) continue;
    if (p.type == 1) {
      out.Real(p.real);
    } else if (p.type == 2) {
      out.String(p.text);
    } else {
      out.I32(p.rows, Field::TableRows);
      out.I32(p.cols, Field::TableCols);
      if (p.type == 4) {
        for (const auto& cell : p.textCells) out.String(cell);
      } else {
        for (double cell : p.realCells) out.Real(cell);
      }
    }
  }
}

// Writes the magic, the 256-byte block, the version and the two texts. The texts go through Text,
// so they are never converted, and they are StringLength occurrences 0 and 1 of the header record.
// Next come the 8-byte version text from 2.13, three flags, the untagged unit code, the unit
// factor, one more flag, and the header number from 2.11.
void WriteHeader(Sink& out, const Header& h) {
  out.BeginRecord(kHeader, 0);
  out.Raw(h.magic.data(), h.magic.size());
  out.Raw(h.block.data(), h.block.size());
  out.I32(h.version);
  out.Text(h.text1);
  out.Text(h.text2);
  if (HasVersionText(h.version)) out.Fixed(h.versionText, 8);
  out.Bool(h.doubleReals);
  out.Bool(h.flag2);
  out.Bool(h.utf8Strings);
  out.I32(h.unitCode);
  out.Real(h.unitFactor);
  out.Bool(h.flag4);
  if (HasHeaderNumber(h.version)) out.I32(h.headerNumber);
}

// Writes the bounding box, the extra value and the material mode (2.20+), then every section in
// enum order. begin records a section's start before its first record, so an empty section starts
// where the next one does. Sections that a version lacks never call begin and keep -1.
void WriteBody(Sink& out, const SceneDesc& s, Layout& layout) {
  const int32_t v = s.header.version;
  const bool modern = IsModern(v);
  auto begin = [&](Section section) { layout.sectionStart[static_cast<size_t>(section)] = out.Size(); };
  auto record = [&](Section section, size_t i) { out.BeginRecord(section, static_cast<int32_t>(i)); };

  out.Reals(s.boxMin);
  out.Reals(s.boxMax);
  out.I32(s.extraValue);
  if (modern) out.I32(s.materialMode);

  begin(Section::Shader);
  for (size_t i = 0; i < s.shaders.size(); ++i) {
    const Shader& r = s.shaders[i];
    record(Section::Shader, i);
    out.String(r.name);
    out.I32(r.number);
    out.I32(r.kind);
    out.Reals(r.colour);
  }

  begin(Section::Texture);
  for (size_t i = 0; i < s.textures.size(); ++i) {
    const Texture& r = s.textures[i];
    record(Section::Texture, i);
    // Fixed bypasses String, so the name is converted here when the file is not UTF-8.
    out.Fixed(s.header.utf8Strings ? r.name : Utf8ToLatin1(r.name), 32);
    out.String(r.path);
    // byteSize is taken from image.size(), and the image bytes follow raw.
    out.I32(static_cast<int32_t>(static_cast<uint32_t>(r.image.size())), Field::TextureSize);
    out.Raw(r.image.data(), r.image.size());
  }

  begin(Section::Internal);
  for (size_t i = 0; i < s.internals.size(); ++i) {
    const ShaderInternal& r = s.internals[i];
    record(Section::Internal, i);
    out.Bool(r.hasTexture);
    if (r.hasTexture) {
      out.String(r.textureName);
      out.Real(r.rotation);
      out.Real(r.textureSizeX);
      out.Real(r.textureSizeY);
      out.Bool(r.textureAsBump);
      out.Bool(r.textureAsAlpha);
      if (HasMirrorFlags(v)) {
        out.Bool(r.mirrorX);
        out.Bool(r.mirrorY);
      }
    }
    out.Bool(r.hasSurface);
    if (r.hasSurface) {
      out.Real(r.surface1);
      out.Real(r.surface2);
      out.Real(r.surface3);
      out.Reals(r.surfaceColourA);
      out.Real(r.surface7);
      out.Real(r.surface8);
      out.Real(r.surface9);
      out.Real(r.surface10);
      out.Reals(r.surfaceColourB);
    }
  }

  if (modern) {
    begin(Section::ShaderC4D);
    for (size_t i = 0; i < s.shaderC4Ds.size(); ++i) {
      record(Section::ShaderC4D, i);
      WriteParamBlock(out, s.shaderC4Ds[i]);
    }
  }

  begin(Section::Class);
  for (size_t i = 0; i < s.classes.size(); ++i) {
    record(Section::Class, i);
    if (HasClassKind(v)) out.I32(s.classes[i].kind);
    out.String(s.classes[i].name);
  }

  begin(Section::Story);
  for (size_t i = 0; i < s.stories.size(); ++i) {
    const Story& r = s.stories[i];
    record(Section::Story, i);
    out.I32(r.number);
    out.String(r.name);
    out.Real(r.value1);
    out.Real(r.value2);
  }

  begin(Section::Layer);
  for (size_t i = 0; i < s.layers.size(); ++i) {
    record(Section::Layer, i);
    out.String(s.layers[i].name);
  }

  begin(Section::Element);
  for (size_t i = 0; i < s.elements.size(); ++i) {
    const Element& r = s.elements[i];
    record(Section::Element, i);
    out.I32(r.layerIndex, Field::LayerIndex);
    out.I32(r.classIndex, Field::ClassIndex);
    out.I32(r.storyIndex, Field::StoryIndex);
    if (HasElementName(v)) out.String(r.name);
    out.Bool(r.isLibraryPart);
    if (!r.isLibraryPart) continue;
    out.String(r.partName);
    // The position is stored as x, z, y, not in model order.
    out.Real(r.position.x);
    out.Real(r.position.z);
    out.Real(r.position.y);
    out.Real(r.angle);
    out.Real(r.sizeX);
    out.Real(r.sizeZ);
    out.Bool(r.mirrored);
    out.Real(r.baseSizeX);
    out.Real(r.baseSizeZ);
    out.Real(r.sizeY);
    out.Real(r.baseSizeY);
    if (HasPlacementName(v)) out.String(r.placementName);
    if (modern) out.Bool(r.libraryFlag);
  }

  begin(Section::Point);
  for (size_t i = 0; i < s.points.size(); ++i) {
    record(Section::Point, i);
    out.Reals(s.points[i]);
  }

  begin(Section::Uvw);
  for (size_t i = 0; i < s.uvws.size(); ++i) {
    record(Section::Uvw, i);
    // A uvw record is a count m and m (u, v) pairs. The count is tagged CornerCount, as a
    // polygon's is.
    out.I32(static_cast<int32_t>(s.uvws[i].size()), Field::CornerCount);
    for (const Uv& uv : s.uvws[i]) {
      out.Real(uv.u);
      out.Real(uv.v);
    }
  }

  begin(Section::Normal);
  for (size_t i = 0; i < s.normals.size(); ++i) {
    record(Section::Normal, i);
    out.Reals(s.normals[i]);
  }

  begin(Section::Polygon);
  for (size_t i = 0; i < s.polygons.size(); ++i) {
    const Polygon& r = s.polygons[i];
    record(Section::Polygon, i);
    out.I32(r.shaderIndex, Field::ShaderIndex);
    out.I32(r.elementIndex, Field::ElementIndex);
    out.I32(static_cast<int32_t>(r.points.size()), Field::CornerCount);
    // Each corner index is a PointIndex mark whose occurrence is its place in the list.
    for (int32_t p : r.points) out.I32(p, Field::PointIndex);
  }

  begin(Section::Light);
  for (size_t i = 0; i < s.lights.size(); ++i) {
    const Light& r = s.lights[i];
    record(Section::Light, i);
    // Modern lights open with the element index and carry a number and three vectors. Older ones
    // hold point indices in place of the vectors.
    if (modern) out.I32(r.elementIndex, Field::ElementIndex);
    out.I32(r.kind);
    out.String(r.name);
    if (modern) out.I32(r.number);
    if (HasSkippedLightInts(v)) {
      out.I32(r.skipped1);
      out.I32(r.skipped2);
    }
    if (modern) {
      out.Reals(r.colour);
      out.Reals(r.position);
      out.Reals(r.target);
    } else {
      out.I32(r.positionPoint, Field::PositionPoint);
      out.I32(r.colourPoint, Field::ColourPoint);
    }
    out.I32(r.shadowType);
    out.Real(r.brightness);
    out.Real(r.length1);
    out.Real(r.angle1);
    out.Real(r.angle2);
    out.Real(r.value1);
    out.Real(r.length2);
    out.Real(r.length3);
    out.Real(r.value2);
    // Modern lights end with a parameter block, older ones with the target point index.
    if (modern) {
      WriteParamBlock(out, r.params);
    } else {
      out.I32(r.targetPoint, Field::TargetPoint);
    }
  }

  if (modern) {
    begin(Section::CameraSet);
    for (size_t i = 0; i < s.cameraSets.size(); ++i) {
      record(Section::CameraSet, i);
      out.String(s.cameraSets[i]);
    }
  }

  begin(Section::Camera);
  for (size_t i = 0; i < s.cameras.size(); ++i) {
    const Camera& r = s.cameras[i];
    record(Section::Camera, i);
    out.String(r.name);
    if (modern) {
      out.I32(r.number);
      out.String(r.extraName);
      out.Reals(r.position);
      out.Reals(r.target);
    } else {
      out.I32(r.positionPoint, Field::PositionPoint);
      out.I32(r.targetPoint, Field::TargetPoint);
    }
    out.Real(r.viewAngle);
    // The view angle is written in every version, while roll and the camera set index exist only
    // from 2.20.
    if (modern) {
      out.Real(r.roll);
      out.I32(r.cameraSet, Field::CameraSetIndex);
    }
  }
}

// Overwrites four bytes in place with the value in little-endian order. The offset must lie at
// least 4 bytes before the end, which holds for marks while the body is still uncut.
void PutI32(std::vector<uint8_t>& bytes, int64_t offset, int32_t value) {
  const auto u = static_cast<uint32_t>(value);
  for (int k = 0; k < 4; ++k) bytes[static_cast<size_t>(offset + k)] = static_cast<uint8_t>(u >> (8 * k));
}

}  // namespace

// kHeader equals Section::Count, so the header falls through to "Header", which Layout::Offset
// uses in its error text.
const char* SectionName(Section section) {
  switch (section) {
    case Section::Shader: return "Shader";
    case Section::Texture: return "Texture";
    case Section::Internal: return "Shader Internal";
    case Section::ShaderC4D: return "Shader C4D";
    case Section::Class: return "Class";
    case Section::Story: return "Story";
    case Section::Layer: return "Layer";
    case Section::Element: return "Element";
    case Section::Point: return "Point";
    case Section::Uvw: return "Uvw";
    case Section::Normal: return "Normal";
    case Section::Polygon: return "Polygon";
    case Section::Light: return "Light";
    case Section::CameraSet: return "CameraSet";
    case Section::Camera: return "Camera";
    case Section::Count: break;
  }
  return "Header";
}

bool HasHeaderNumber(int32_t version) { return version >= kV211; }
bool HasVersionText(int32_t version) { return version >= kV213; }
bool IsModern(int32_t version) { return version >= kV220; }
// Each count takes four bytes: 15 sections make 60 bytes, and the 13 left in older versions make
// 52.
int32_t CountBlockSize(int32_t version) { return IsModern(version) ? 60 : 52; }

// EmptyScene writes this into versionText. An unlisted code gives "Unknown", which still fits in
// the 8-byte field.
std::string VersionLabel(int32_t version) {
  switch (version) {
    case kV200: return "2.00";
    case kV201: return "2.01";
    case kV205: return "2.05";
    case kV206: return "2.06";
    case kV210: return "2.10";
    case kV211: return "2.11";
    case kV212: return "2.12";
    case kV213: return "2.13";
    case kV220: return "2.20";
    case kV250: return "2.50";
    default: return "Unknown";
  }
}

// ---------------------------------------------------------------- params

Param Param::None(std::string name) {
  Param p;
  p.name = std::move(name);
  return p;
}

Param Param::Real(std::string name, double value) {
  Param p;
  p.name = std::move(name);
  p.type = 1;
  p.real = value;
  return p;
}

Param Param::Text(std::string name, std::string value) {
  Param p;
  p.name = std::move(name);
  p.type = 2;
  p.text = std::move(value);
  return p;
}

Param Param::RealTable(std::string name, int32_t rows, int32_t cols, std::vector<double> cells, int32_t type) {
  Param p;
  p.name = std::move(name);
  p.type = type;
  p.rows = rows;
  p.cols = cols;
  p.realCells = std::move(cells);
  // Sizes the cells to rows * max(cols, 1), taking negative rows as 0. Extra cells are dropped and
  // missing ones become 0, so rows 2 and cols 3 give 6 cells.
  p.realCells.resize(static_cast<size_t>(std::max(rows, 0)) * static_cast<size_t>(std::max(cols, 1)));
  return p;
}

Param Param::TextTable(std::string name, int32_t rows, int32_t cols, std::vector<std::string> cells) {
  Param p;
  p.name = std::move(name);
  p.type = 4;
  p.rows = rows;
  p.cols = cols;
  p.textCells = std::move(cells);
  // Text cells are sized the same way, with missing ones empty. The light's table of 2 rows and 0
  // cols keeps its 2 names.
  p.textCells.resize(static_cast<size_t>(std::max(rows, 0)) * static_cast<size_t>(std::max(cols, 1)));
  return p;
}

// ---------------------------------------------------------------- damage and layout

Damage& Damage::Count(Section section, int32_t value) {
  // at throws std::out_of_range for Section::Count, so the header has no count to override.
  counts.at(static_cast<size_t>(section)) = value;
  return *this;
}

Damage& Damage::Set(Section section, int32_t record, Field field, int32_t value, int32_t occurrence) {
  // The patch is only queued here. Whether the field exists is checked at write time, where
  // Layout::Offset throws.
  patches.push_back(Patch{section, record, field, value, occurrence});
  return *this;
}

// Scans every mark in order, and the first one matching all four keys wins.
int64_t Layout::Offset(Section section, int32_t record, Field field, int32_t occurrence) const {
  for (const Mark& m : marks) {
    if (m.section == section && m.record == record && m.field == field && m.occurrence == occurrence) return m.offset;
  }
  throw std::out_of_range(std::string("scene writer: no such field in section ") + SectionName(section));
}

int64_t Layout::SectionEnd(Section section) const {
  // Looks for the first later section that was written. A section before an absent one (Shader C4D
  // or CameraSet in old versions) therefore ends where the next present section starts, and Camera
  // ends at bodyEnd.
  for (int s = static_cast<int>(section) + 1; s < kSectionCount; ++s) {
    if (sectionStart[static_cast<size_t>(s)] >= 0) return sectionStart[static_cast<size_t>(s)];
  }
  return bodyEnd;
}

// The values follow Section order, which is also the count block's order. The two 2.20+ sections
// count 0 in older versions, where the count block skips them anyway.
std::array<int32_t, kSectionCount> DescCounts(const SceneDesc& s) {
  const bool modern = IsModern(s.header.version);
  auto n = [](const auto& v) { return static_cast<int32_t>(v.size()); };
  return {n(s.shaders), n(s.textures), n(s.internals), modern ? n(s.shaderC4Ds) : 0, n(s.classes),
          n(s.stories), n(s.layers),   n(s.elements),  n(s.points),
          n(s.uvws),    n(s.normals),  n(s.polygons),  n(s.lights),
          modern ? n(s.cameraSets) : 0, n(s.cameras)};
}

WrittenScene WriteSceneWithLayout(const SceneDesc& desc, const Damage& damage) {
  WrittenScene result;
  Layout& layout = result.layout;
  // -1 marks the sections that are never begun.
  layout.sectionStart.fill(-1);
  Sink out(desc, layout);

  WriteHeader(out, desc.header);
  layout.headerEnd = out.Size();
  WriteBody(out, desc, layout);
  layout.bodyEnd = out.Size();

  // The Sink is not used after this move.
  std::vector<uint8_t> bytes = std::move(out.Bytes());
  // Patches use the marks of the uncut body and keep its length, so they run before the cut, while
  // every marked offset still exists.
  for (const Patch& p : damage.patches) PutI32(bytes, layout.Offset(p.section, p.record, p.field, p.occurrence), p.value);

  if (damage.bodyCutAt) {
    // The cut is clamped to the body, so a cut past bodyEnd keeps the whole body, and a small cut
    // can drop part of the header as well.
    const int64_t cut = std::clamp<int64_t>(*damage.bodyCutAt, 0, layout.bodyEnd);
    bytes.resize(static_cast<size_t>(cut));
  }
  // A negative gap counts as 0.
  bytes.resize(bytes.size() + static_cast<size_t>(std::max<int64_t>(damage.gapBeforeCounts, 0)), 0);

  // The count block starts after the cut and the gap, so it moves when either is used, while
  // bodyEnd and the marks do not.
  layout.countBlockStart = static_cast<int64_t>(bytes.size());
  layout.countBlockSize = CountBlockSize(desc.header.version);
  const auto counts = DescCounts(desc);
  const bool modern = IsModern(desc.header.version);
  for (int s = 0; s < kSectionCount; ++s) {
    const auto section = static_cast<Section>(s);
    if (!modern && (section == Section::ShaderC4D || section == Section::CameraSet)) continue;
    // An override in damage.counts replaces the desc's count and nothing else, so the body stays
    // as written whatever count is given.
    const int32_t value = damage.counts[static_cast<size_t>(s)].value_or(counts[static_cast<size_t>(s)]);
    const size_t at = bytes.size();
    bytes.resize(at + 4);
    PutI32(bytes, static_cast<int64_t>(at), value);
  }

  // Byte patches see the count block and may overwrite it, and one reaching past the end grows the
  // file with zeros. They apply in list order, so a later patch wins where two overlap.
  for (const auto& [offset, patch] : damage.bytes) {
    if (offset < 0) throw std::out_of_range("scene writer: negative byte patch offset");
    const auto end = static_cast<size_t>(offset) + patch.size();
    if (end > bytes.size()) bytes.resize(end, 0);
    std::copy(patch.begin(), patch.end(), bytes.begin() + offset);
  }

  // Truncation is clamped to the current size, so it never grows the file. fileSize is taken after
  // it, while countBlockStart was taken before.
  if (damage.truncateAt) bytes.resize(static_cast<size_t>(std::clamp<int64_t>(*damage.truncateAt, 0, static_cast<int64_t>(bytes.size()))));
  layout.fileSize = static_cast<int64_t>(bytes.size());
  result.bytes = std::move(bytes);
  return result;
}

std::vector<uint8_t> WriteScene(const SceneDesc& desc, const Damage& damage) {
  // Only the bytes are kept, and a patch naming a missing field still throws here.
  return WriteSceneWithLayout(desc, damage).bytes;
}

// trunc replaces an existing file. flush returns the stream, so a failure in opening, writing or
// flushing makes the result false.
bool SaveBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file) return false;
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(file.flush());
}

bool SaveScene(const std::string& path, const SceneDesc& desc, const Damage& damage) {
  return SaveBytes(path, WriteScene(desc, damage));
}

// ---------------------------------------------------------------- ready-made scenes

SceneDesc EmptyScene(int32_t version, bool doubleReals) {
  // Every vector stays empty, so all counts are 0. The header number is 7 from 2.11 and 0 before,
  // where it is not written.
  SceneDesc s;
  s.header.version = version;
  s.header.doubleReals = doubleReals;
  s.header.versionText = VersionLabel(version);
  s.header.headerNumber = HasHeaderNumber(version) ? 7 : 0;
  return s;
}

// Fills every section. Fields that a version lacks are set anyway and are simply not written.
SceneDesc SmallScene(int32_t version, bool doubleReals) {
  SceneDesc s = EmptyScene(version, doubleReals);
  const bool modern = IsModern(version);
  s.boxMin = {-1, -2, 0};
  s.boxMax = {5, 4, 3};
  s.extraValue = 11;
  s.materialMode = modern ? 3 : 0;

  s.shaders = {{"Brick", 1, 2, {0.75, 0.25, 0.125}}, {"Glass", 3, 4, {0.5, 0.5, 1.0}}};
  s.textures = {{"brick.ppm", "C:/textures/brick.ppm", {'P', '6', '\n', '1', ' ', '1', '\n', '2', '5', '5', '\n', 200, 100, 50}}};

  ShaderInternal textured;
  textured.hasTexture = true;
  textured.textureName = "C:/textures/brick.ppm";  // named by its embedded path
  textured.rotation = 90;
  textured.textureSizeX = 2;
  textured.textureSizeY = 0.5;
  textured.textureAsBump = true;
  textured.mirrorX = true;
  textured.hasSurface = true;
  textured.surface1 = 0.25;
  textured.surface2 = 0.5;
  textured.surface3 = 0.75;
  textured.surfaceColourA = {0.125, 0.25, 0.375};
  textured.surface7 = 7;
  textured.surface8 = 8;
  textured.surface9 = 9;
  textured.surface10 = 10;
  textured.surfaceColourB = {0.5, 0.625, 0.75};
  ShaderInternal plain;
  plain.hasSurface = true;
  plain.surface1 = 1;
  s.internals = {textured, plain};

  if (modern) {
    ParamBlock brick;
    brick.params = {Param::Real("C4D_VER_MAIN", 2), Param::Real("C4D_CHSIZE_HORSIZE", 1.5),
                    Param::Text("C4D_SHIMAGE_FILE", "brick.ppm"), Param::None("note")};
    ParamBlock glass;
    glass.params = {Param::RealTable("C4D_CHGRA_STATE", 2, 3, {1, 2, 3, 4, 5, 6})};
    s.shaderC4Ds = {brick, glass};
  }

  s.classes = {{4, "Walls"}, {7, "Lamps"}, {5, "Slabs"}};
  s.stories = {{0, "Ground floor", 0.0, 3.0}, {1, "First floor", 3.0, 3.0}};
  s.layers = {{"Structure"}, {"Interior"}};

  Element wall;
  wall.layerIndex = 0;
  wall.classIndex = 0;
  wall.storyIndex = 0;
  wall.name = "Wall 1";
  Element lamp;
  lamp.layerIndex = 1;
  lamp.classIndex = 1;
  lamp.storyIndex = 1;
  lamp.name = "Lamp 1";
  lamp.isLibraryPart = true;
  lamp.partName = "Ceiling lamp";
  lamp.position = {1, 2.5, 3};
  lamp.angle = 30;
  lamp.sizeX = 0.5;
  lamp.sizeZ = 0.25;
  lamp.mirrored = true;
  lamp.baseSizeX = 1;
  lamp.baseSizeZ = 0.5;
  lamp.sizeY = 0.2;
  lamp.baseSizeY = 0.4;
  lamp.placementName = "Lamp placement";
  lamp.libraryFlag = true;
  s.elements = {wall, lamp};

  s.points = {{0, 0, 0}, {4, 0, 0}, {4, 0, 3}, {0, 0, 3}, {1, 2.5, 3}, {0.5, 0.5, 0.5}, {2, 1, 2}, {3, 1, 2}};
  s.normals = {{0, 1, 0}, {0, 0, 1}};
  // Polygon corners index into the 8 points. The three polygons have 4, 3 and 6 corners, matched
  // in order by uvw records of the same sizes.
  s.polygons = {{0, 0, {0, 1, 2, 3}}, {1, 1, {4, 5, 6}}, {0, 0, {0, 1, 2, 3, 6, 7}}};
  s.uvws = {{{0, 0}, {1, 0}, {1, 1}, {0, 1}},
            {{0, 0}, {0.5, 0}, {0.5, 0.5}},
            {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.25, 0.5}, {0.75, 0.5}}};

  Light light;
  // The element index is written only from 2.20, where 1 is the lamp element.
  light.elementIndex = modern ? 1 : -1;
  light.kind = 2;
  light.name = "Spot";
  light.number = 5;
  light.colour = {1, 0.9, 0.8};
  light.position = {1, 2.5, 3};
  light.target = {1, 0, 3};
  // These point indices are written only before 2.20 and all fall within the 8 points.
  light.positionPoint = 4;
  light.colourPoint = 5;
  light.targetPoint = 6;
  light.shadowType = 1;
  light.brightness = 0.8;
  light.length1 = 2;
  light.angle1 = 30;
  light.angle2 = 45;
  light.value1 = 0.5;
  light.length2 = 3;
  light.length3 = 4;
  light.value2 = 0.25;
  light.params.params = {Param::Real("C4D_LIGHT_INTENSITY", 100), Param::Text("C4D_PHO_FILE", "lamp.ies"),
                         Param::TextTable("C4D_LIGHT_NAMES_2", 2, 0, {"a", "b"})};
  // The second light copies the first and then drops its parameters, so in 2.20+ its block has
  // paramCount 0.
  Light point = light;
  point.elementIndex = -1;
  point.kind = 0;
  point.name = "Point";
  point.params.params.clear();
  s.lights = {light, point};

  if (modern) s.cameraSets = {"Exterior", "Interior"};
  Camera front;
  front.name = "Front";
  front.number = 1;
  front.extraName = "front view";
  front.position = {2, 1.6, -10};
  front.target = {2, 1.6, 0};
  front.positionPoint = 6;
  front.targetPoint = 7;
  front.viewAngle = 60;
  front.roll = 5;
  // cameraSet 0 is "Exterior", and the top camera's -1 leaves it without a set.
  front.cameraSet = modern ? 0 : -1;
  Camera top = front;
  top.name = "Top";
  top.cameraSet = -1;
  s.cameras = {front, top};
  return s;
}

}  // namespace testscene
