// The tests' scene writer must lay files out as the format describes; these tests walk its
// bytes by hand (without the reader), so a fault in the writer cannot hide a fault in the reader.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "host/testing.h"
#include "scene_writer.h"

using namespace testscene;

namespace {

// A hand walk over little-endian bytes.
struct Cursor {
  // The cursor reads through this reference, so it must not outlive the byte vector it walks.
  const std::vector<uint8_t>& bytes;
  // Absolute offset into bytes; every read advances it by what it consumed.
  int64_t pos = 0;
  // Selects 8-byte (true) or 4-byte (false) reals, matching the file header's width flag.
  bool doubleReals = true;

  // Assembles byte k at bit 8k, for example 01 02 00 00 gives 0x0201 = 513. Fewer than four
  // remaining bytes records a failure.
  uint32_t U32() {
    EXPECT_LE(pos + 4, static_cast<int64_t>(bytes.size()));
    uint32_t v = 0;
    for (int k = 0; k < 4; ++k) v |= static_cast<uint32_t>(bytes[static_cast<size_t>(pos + k)]) << (8 * k);
    pos += 4;
    return v;
  }
  // Reinterprets the same bits as signed, so FF FF FF FF reads as -1.
  int32_t I32() { return static_cast<int32_t>(U32()); }
  // A bool is one byte and any nonzero value counts as true; at() throws past the end.
  bool Bool() { return bytes.at(static_cast<size_t>(pos++)) != 0; }
  // A float32 bit pattern is copied into a float and widened to double. A double is two
  // little-endian words with the low word first.
  double Real() {
    if (!doubleReals) {
      const uint32_t bits = U32();
      float f = 0;
      std::memcpy(&f, &bits, 4);
      return f;
    }
    const uint64_t lo = U32();
    const uint64_t hi = U32();
    const uint64_t bits = lo | (hi << 32);
    double d = 0;
    std::memcpy(&d, &bits, 8);
    return d;
  }
  // A value as the file holds it: float32 files keep the nearest float.
  double Stored(double v) const { return doubleReals ? v : static_cast<double>(static_cast<float>(v)); }
  // Copies n raw bytes, zeros included, so fixed fields and strings with embedded zeros compare
  // byte for byte.
  std::string Bytes(int64_t n) {
    std::string s(reinterpret_cast<const char*>(bytes.data() + pos), static_cast<size_t>(n));
    pos += n;
    return s;
  }
  // Strings are a 4-byte length followed by that many bytes, with no terminator.
  std::string Str() { return Bytes(I32()); }
  void Skip(int64_t n) { pos += n; }
};

// Reads one int at an absolute offset; the cursor's real width does not matter for an int.
int32_t I32At(const std::vector<uint8_t>& bytes, int64_t offset) {
  Cursor c{bytes, offset};
  return c.I32();
}

// A parameter block is a count, then per entry a name and a type code. Type 0 has no value, 1 has
// one real, 2 has one string, and any other type has a rows × max(cols, 1) table. Type 4 tables
// hold strings; other table types hold reals. For example, type 3 with rows 2 and cols 0 reads 2
// reals.
void SkipParamBlock(Cursor& c) {
  const int32_t n = c.I32();
  for (int32_t i = 0; i < n; ++i) {
    c.Str();
    const int32_t type = c.I32();
    if (type == 1) {
      c.Real();
    } else if (type == 2) {
      c.Str();
    } else if (type != 0) {
      const int32_t rows = c.I32();
      const int32_t cols = c.I32();
      for (int32_t k = 0; k < rows * std::max(cols, 1); ++k) type == 4 ? (void)c.Str() : (void)c.Real();
    }
  }
}

// Resets the host's test state before each test so nothing carries over between writes.
class SceneWriterTest : public ::testing::Test {
 protected:
  void SetUp() override { host::test::Reset(); }
};

struct VersionCase {
  int32_t version;
  bool doubleReals;
};

// Lets gtest print a failing parameter as its version and real width.
void PrintTo(const VersionCase& c, std::ostream* os) {
  *os << "version " << c.version << (c.doubleReals ? " float64" : " float32");
}

class SceneWriterLayoutTest : public SceneWriterTest, public ::testing::WithParamInterface<VersionCase> {};

// Test names are the raw version code followed by _f64 or _f32.
std::string CaseName(const ::testing::TestParamInfo<VersionCase>& info) {
  return "v" + std::to_string(info.param.version) + (info.param.doubleReals ? "_f64" : "_f32");
}

// Every accepted version is tried twice, once with each real width.
std::vector<VersionCase> AllVersionCases() {
  std::vector<VersionCase> cases;
  for (int32_t v : kAcceptedVersions) {
    cases.push_back({v, true});
    cases.push_back({v, false});
  }
  return cases;
}

}  // namespace

// The header: magic, block, version at 264, texts, the version-dependent fields and the widths.
TEST_P(SceneWriterLayoutTest, HeaderFieldsSitWhereTheFormatPutsThem) {
  const auto [version, doubleReals] = GetParam();
  SceneDesc desc = SmallScene(version, doubleReals);
  // Marking the first and last bytes of the 256-byte block shows it spans offsets 8 to 263, ending
  // right before the version at 264.
  desc.header.block[0] = 0xAB;
  desc.header.block[255] = 0xCD;
  desc.header.unitCode = 6;
  desc.header.unitFactor = 0.3048;
  desc.header.headerNumber = 4242;
  desc.header.flag2 = true;
  const WrittenScene written = WriteSceneWithLayout(desc);
  const auto& b = written.bytes;

  ASSERT_GE(b.size(), 300u);
  // Only the 7 magic bytes are compared; byte 7 is not checked.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data()), 7), "KLVOBIN");
  EXPECT_EQ(b[8], 0xAB);
  EXPECT_EQ(b[263], 0xCD);
  EXPECT_EQ(I32At(b, 264), version);

  // The header texts start at 268, right after the 4-byte version.
  Cursor c{b, 268, doubleReals};
  EXPECT_EQ(c.Str(), desc.header.text1);
  EXPECT_EQ(c.Str(), desc.header.text2);
  // From 2.13 an 8-byte zero-padded label follows; c_str() cuts it at the first zero.
  if (version >= kV213) {
    const std::string text = c.Bytes(8);
    EXPECT_EQ(std::string(text.c_str()), VersionLabel(version));
  }
  EXPECT_TRUE(c.Bool() == doubleReals);
  EXPECT_TRUE(c.Bool());   // flag2
  EXPECT_TRUE(c.Bool());   // utf8Strings
  EXPECT_EQ(c.I32(), 6);
  const double factor = c.Real();
  // A float32 file holds 0.3048f widened, which differs from the double 0.3048.
  EXPECT_DOUBLE_EQ(factor, doubleReals ? 0.3048 : static_cast<double>(0.3048f));
  EXPECT_FALSE(c.Bool());  // flag4
  if (version >= kV211) {
    EXPECT_EQ(c.I32(), 4242);
  }
  // Landing exactly on headerEnd shows the walk read no field too many or too few.
  EXPECT_EQ(c.pos, written.layout.headerEnd);
}

// A full walk over every section of the small scene lands on each section start the layout
// names, ends exactly at the count block, and the count block holds the section sizes.
TEST_P(SceneWriterLayoutTest, EverySectionFollowsTheFormatUpToTheCountBlock) {
  const auto [version, doubleReals] = GetParam();
  const bool modern = version >= kV220;
  const SceneDesc desc = SmallScene(version, doubleReals);
  const WrittenScene written = WriteSceneWithLayout(desc);
  const auto& b = written.bytes;
  const Layout& layout = written.layout;
  // A section absent in a version has start -1.
  auto start = [&](Section s) { return layout.sectionStart[static_cast<size_t>(s)]; };

  // The body opens with a 6-real box; only min x is checked. Then come the extra value and, from
  // 2.20 on, one more int that must be 3.
  Cursor c{b, layout.headerEnd, doubleReals};
  EXPECT_EQ(c.Real(), c.Stored(-1));  // box min x
  c.Skip(5 * (doubleReals ? 8 : 4));
  EXPECT_EQ(c.I32(), desc.extraValue);
  if (modern) {
    EXPECT_EQ(c.I32(), 3);
  }

  // ASSERT, because once the offset diverges every later check would read the wrong bytes.
  ASSERT_EQ(c.pos, start(Section::Shader));
  for (const Shader& s : desc.shaders) {
    EXPECT_EQ(c.Str(), s.name);
    EXPECT_EQ(c.I32(), s.number);
    EXPECT_EQ(c.I32(), s.kind);
    // Only the first colour component is compared; the other two are read just to advance the
    // cursor.
    EXPECT_EQ(c.Real(), c.Stored(s.colour.x));
    c.Real();
    c.Real();
  }
  ASSERT_EQ(c.pos, start(Section::Texture));
  for (const Texture& t : desc.textures) {
    // The texture name is a fixed 32-byte field, followed by the path and a 32-bit unsigned image
    // size.
    EXPECT_EQ(std::string(c.Bytes(32).c_str()), t.name);
    EXPECT_EQ(c.Str(), t.path);
    const uint32_t size = c.U32();
    EXPECT_EQ(size, t.image.size());
    EXPECT_EQ(c.Bytes(size), std::string(t.image.begin(), t.image.end()));
  }
  ASSERT_EQ(c.pos, start(Section::Internal));
  for (const ShaderInternal& r : desc.internals) {
    EXPECT_EQ(c.Bool(), r.hasTexture);
    if (r.hasTexture) {
      EXPECT_EQ(c.Str(), r.textureName);
      EXPECT_EQ(c.Real(), c.Stored(r.rotation));
      // Skips two reals and two single-byte fields; the mirror flags after them exist from 2.11.
      c.Skip(2 * (doubleReals ? 8 : 4) + 2);
      if (version >= kV211) {
        EXPECT_EQ(c.Bool(), r.mirrorX);
        EXPECT_EQ(c.Bool(), r.mirrorY);
      }
    }
    EXPECT_EQ(c.Bool(), r.hasSurface);
    if (r.hasSurface) {
      EXPECT_EQ(c.Real(), c.Stored(r.surface1));
      c.Skip(12 * (doubleReals ? 8 : 4));
    }
  }
  if (modern) {
    ASSERT_EQ(c.pos, start(Section::ShaderC4D));
    // Skips one parameter block per shader record.
    for (size_t i = 0; i < desc.shaderC4Ds.size(); ++i) SkipParamBlock(c);
  } else {
    EXPECT_EQ(start(Section::ShaderC4D), -1);
  }
  ASSERT_EQ(c.pos, start(Section::Class));
  for (const Class& r : desc.classes) {
    // The class kind field exists only from 2.12.
    if (version >= kV212) {
      EXPECT_EQ(c.I32(), r.kind);
    }
    EXPECT_EQ(c.Str(), r.name);
  }
  ASSERT_EQ(c.pos, start(Section::Story));
  for (const Story& r : desc.stories) {
    EXPECT_EQ(c.I32(), r.number);
    EXPECT_EQ(c.Str(), r.name);
    EXPECT_EQ(c.Real(), c.Stored(r.value1));
    EXPECT_EQ(c.Real(), c.Stored(r.value2));
  }
  ASSERT_EQ(c.pos, start(Section::Layer));
  for (const Layer& r : desc.layers) EXPECT_EQ(c.Str(), r.name);
  ASSERT_EQ(c.pos, start(Section::Element));
  for (const Element& r : desc.elements) {
    EXPECT_EQ(c.I32(), r.layerIndex);
    EXPECT_EQ(c.I32(), r.classIndex);
    EXPECT_EQ(c.I32(), r.storyIndex);
    if (version >= kV250) {
      EXPECT_EQ(c.Str(), r.name);
    }
    EXPECT_EQ(c.Bool(), r.isLibraryPart);
    if (!r.isLibraryPart) continue;
    EXPECT_EQ(c.Str(), r.partName);
    EXPECT_EQ(c.Real(), c.Stored(r.position.x));
    EXPECT_EQ(c.Real(), c.Stored(r.position.z));  // the file holds x, z, y
    EXPECT_EQ(c.Real(), c.Stored(r.position.y));
    EXPECT_EQ(c.Real(), c.Stored(r.angle));
    EXPECT_EQ(c.Real(), c.Stored(r.sizeX));
    EXPECT_EQ(c.Real(), c.Stored(r.sizeZ));
    EXPECT_EQ(c.Bool(), r.mirrored);
    EXPECT_EQ(c.Real(), c.Stored(r.baseSizeX));
    EXPECT_EQ(c.Real(), c.Stored(r.baseSizeZ));
    EXPECT_EQ(c.Real(), c.Stored(r.sizeY));
    EXPECT_EQ(c.Real(), c.Stored(r.baseSizeY));
    // The placement name is present only from 2.11 through 2.20 inclusive.
    if (version >= kV211 && version <= kV220) {
      EXPECT_EQ(c.Str(), r.placementName);
    }
    if (modern) {
      EXPECT_EQ(c.Bool(), r.libraryFlag);
    }
  }
  ASSERT_EQ(c.pos, start(Section::Point));
  // Points are not read one by one; the section's size must be three reals per point, for example
  // 4 points in float32 take 48 bytes.
  EXPECT_EQ(start(Section::Uvw) - start(Section::Point),
            static_cast<int64_t>(desc.points.size()) * 3 * (doubleReals ? 8 : 4));
  // Jumps over the point data to the start of the uvw section.
  c.pos = start(Section::Uvw);
  for (const auto& uv : desc.uvws) {
    ASSERT_EQ(c.I32(), static_cast<int32_t>(uv.size()));
    for (const Uv& corner : uv) {
      EXPECT_EQ(c.Real(), c.Stored(corner.u));
      EXPECT_EQ(c.Real(), c.Stored(corner.v));
    }
  }
  ASSERT_EQ(c.pos, start(Section::Normal));
  c.Skip(static_cast<int64_t>(desc.normals.size()) * 3 * (doubleReals ? 8 : 4));
  ASSERT_EQ(c.pos, start(Section::Polygon));
  for (const Polygon& p : desc.polygons) {
    EXPECT_EQ(c.I32(), p.shaderIndex);
    EXPECT_EQ(c.I32(), p.elementIndex);
    ASSERT_EQ(c.I32(), static_cast<int32_t>(p.points.size()));
    for (int32_t index : p.points) EXPECT_EQ(c.I32(), index);
  }
  ASSERT_EQ(c.pos, start(Section::Light));
  for (const Light& l : desc.lights) {
    if (modern) {
      EXPECT_EQ(c.I32(), l.elementIndex);
    }
    EXPECT_EQ(c.I32(), l.kind);
    EXPECT_EQ(c.Str(), l.name);
    if (modern) {
      EXPECT_EQ(c.I32(), l.number);
    }
    // Old-format lights carry 8 bytes here that are skipped.
    if (!modern) c.Skip(8);  // the two skipped values
    if (modern) {
      EXPECT_EQ(c.Real(), c.Stored(l.colour.x));
      // Modern lights: colour x is checked, then 8 more reals are skipped.
      c.Skip(8 * (doubleReals ? 8 : 4));
    } else {
      EXPECT_EQ(c.I32(), l.positionPoint);
      EXPECT_EQ(c.I32(), l.colourPoint);
    }
    EXPECT_EQ(c.I32(), l.shadowType);
    EXPECT_EQ(c.Real(), c.Stored(l.brightness));
    // Seven reals after brightness are skipped for every version.
    c.Skip(7 * (doubleReals ? 8 : 4));
    if (modern) {
      SkipParamBlock(c);
    } else {
      EXPECT_EQ(c.I32(), l.targetPoint);
    }
  }
  if (modern) {
    ASSERT_EQ(c.pos, start(Section::CameraSet));
    for (const auto& name : desc.cameraSets) EXPECT_EQ(c.Str(), name);
  } else {
    EXPECT_EQ(start(Section::CameraSet), -1);
  }
  ASSERT_EQ(c.pos, start(Section::Camera));
  for (const Camera& r : desc.cameras) {
    EXPECT_EQ(c.Str(), r.name);
    if (modern) {
      EXPECT_EQ(c.I32(), r.number);
      EXPECT_EQ(c.Str(), r.extraName);
      c.Skip(6 * (doubleReals ? 8 : 4));
    } else {
      EXPECT_EQ(c.I32(), r.positionPoint);
      EXPECT_EQ(c.I32(), r.targetPoint);
    }
    EXPECT_EQ(c.Real(), c.Stored(r.viewAngle));
    if (modern) {
      EXPECT_EQ(c.Real(), c.Stored(r.roll));
      EXPECT_EQ(c.I32(), r.cameraSet);
    }
  }
  // The last camera must end exactly where the body ends.
  ASSERT_EQ(c.pos, layout.bodyEnd);

  // The count block: 13 counts at length - 52 before 2.20, 15 at length - 60 from 2.20 on.
  const int32_t blockSize = modern ? 60 : 52;
  // The count block fills the tail: 13 counts × 4 = 52 bytes before 2.20, 15 × 4 = 60 bytes from
  // 2.20 on.
  ASSERT_EQ(layout.countBlockStart, static_cast<int64_t>(b.size()) - blockSize);
  ASSERT_EQ(layout.countBlockStart, layout.bodyEnd);
  // The block order is shaders, textures, internals, (shaderC4Ds), classes, stories, layers,
  // elements, points, uvws, normals, polygons, lights, (cameraSets), cameras. That gives 13
  // entries, or 15 with the two modern-only ones.
  std::vector<int32_t> expected = {
      static_cast<int32_t>(desc.shaders.size()),  static_cast<int32_t>(desc.textures.size()),
      static_cast<int32_t>(desc.internals.size())};
  if (modern) expected.push_back(static_cast<int32_t>(desc.shaderC4Ds.size()));
  for (size_t n : {desc.classes.size(), desc.stories.size(), desc.layers.size(), desc.elements.size(),
                   desc.points.size(), desc.uvws.size(), desc.normals.size(), desc.polygons.size(),
                   desc.lights.size()})
    expected.push_back(static_cast<int32_t>(n));
  if (modern) expected.push_back(static_cast<int32_t>(desc.cameraSets.size()));
  expected.push_back(static_cast<int32_t>(desc.cameras.size()));
  // Guards that the expected list itself has the block's length before slot i is compared.
  ASSERT_EQ(static_cast<int32_t>(expected.size()) * 4, blockSize);
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(I32At(b, layout.countBlockStart + static_cast<int64_t>(4 * i)), expected[i]) << "count " << i;
}

INSTANTIATE_TEST_SUITE_P(AcceptedVersions, SceneWriterLayoutTest, ::testing::ValuesIn(AllVersionCases()), CaseName);

// Refused version codes end the header after the code; the writer still writes them as given.
TEST_F(SceneWriterTest, AnyRawVersionCodeIsWrittenAsGiven) {
  // Among these codes, VersionLabel knows only kV200 and kV205; all the others must come back
  // "Unknown".
  for (int32_t code : {kV200, kV205, 20002, 0, -1, 30000}) {
    const auto bytes = WriteScene(EmptyScene(code));
    EXPECT_EQ(I32At(bytes, 264), code);
    EXPECT_EQ(VersionLabel(code) == "Unknown", code != kV200 && code != kV205) << code;
  }
}

// Body strings follow the utf8Strings flag; the header texts are UTF-8 either way.
TEST_F(SceneWriterTest, StringsAreEncodedAsTheHeaderSays) {
  struct Case {
    bool utf8;
    std::string stored;  // UTF-8 in the desc
    std::string bytes;   // expected in the file
  };
  // With utf8 off, body strings go to ISO-8859-1, so é (C3 A9) becomes E9 and an unmappable euro
  // sign becomes '?'. Embedded zeros survive either way because strings are length-prefixed.
  const Case cases[] = {
      {true, "Caf\xC3\xA9", "Caf\xC3\xA9"},
      {false, "Caf\xC3\xA9", "Caf\xE9"},
      {false, "\xE2\x82\xAC 5", "? 5"},  // the euro sign is not in ISO-8859-1
      {true, std::string("ab\0cd", 5), std::string("ab\0cd", 5)},
      {false, std::string("ab\0cd", 5), std::string("ab\0cd", 5)},
  };
  for (const Case& k : cases) {
    SceneDesc desc = EmptyScene();
    desc.header.utf8Strings = k.utf8;
    // text2 holds a non-ASCII character so that a Latin-1 conversion of header texts would show.
    desc.header.text2 = "Ma\xC3\xAFs";
    desc.layers = {{k.stored}};
    const WrittenScene w = WriteSceneWithLayout(desc);
    // Only strings are read, so the cursor's default real width does not matter.
    Cursor c{w.bytes, w.layout.sectionStart[static_cast<size_t>(Section::Layer)]};
    EXPECT_EQ(c.Str(), k.bytes);
    // Skips text1 to reach text2.
    Cursor h{w.bytes, 268};
    h.Str();
    EXPECT_EQ(h.Str(), "Ma\xC3\xAFs");
  }
}

// Fixed-width texture names are cut or zero-padded to 32 bytes.
TEST_F(SceneWriterTest, TextureNamesFillTheirFixedField) {
  // A 5-byte name must be zero-padded to 32 bytes, and a 40-byte name cut to its first 32.
  for (const std::string& name : {std::string("a.tif"), std::string(40, 'x')}) {
    SceneDesc desc = EmptyScene();
    desc.textures = {{name, "p", {}}};
    const WrittenScene w = WriteSceneWithLayout(desc);
    Cursor c{w.bytes, w.layout.sectionStart[static_cast<size_t>(Section::Texture)]};
    const std::string field = c.Bytes(32);
    EXPECT_EQ(field.substr(0, std::min<size_t>(name.size(), 32)), name.substr(0, 32));
    if (name.size() < 32) {
      EXPECT_EQ(field[name.size()], '\0');
    }
    EXPECT_EQ(c.Str(), "p");
    // The size field is 0 and no image bytes follow, so the section ends right after it.
    EXPECT_EQ(c.U32(), 0u);  // an empty image has no bytes
    EXPECT_EQ(c.pos, w.layout.SectionEnd(Section::Texture));
  }
}

// Polygons and uvws of any corner count, zero included, are written with exactly their corners.
TEST_F(SceneWriterTest, PolygonsOfAnyCornerCountKeepTheirCorners) {
  // Degenerate counts 0, 1 and 2 are included; the writer must not pad or reject them.
  for (int m : {0, 1, 2, 3, 4, 5, 9}) {
    SceneDesc desc = EmptyScene(kV250, false);
    Polygon p;
    p.shaderIndex = 2;
    p.elementIndex = 3;
    for (int i = 0; i < m; ++i) p.points.push_back(10 + i);
    desc.polygons = {p};
    desc.uvws = {std::vector<Uv>(static_cast<size_t>(m), Uv{0.5, 0.25})};
    const WrittenScene w = WriteSceneWithLayout(desc);
    const auto& layout = w.layout;
    // float32 uvw record: a 4-byte count plus two 4-byte reals per corner; for m = 5 that is 24
    // bytes.
    EXPECT_EQ(layout.SectionEnd(Section::Uvw) - layout.sectionStart[static_cast<size_t>(Section::Uvw)], 4 + 8 * m);
    // Polygon record: shader, element and count ints plus one int per corner; for m = 9 that is 48
    // bytes.
    EXPECT_EQ(layout.SectionEnd(Section::Polygon) - layout.sectionStart[static_cast<size_t>(Section::Polygon)],
              12 + 4 * m);
    if (m > 0) {
      // The occurrence argument picks the m-th point index, which holds 10 + m - 1.
      EXPECT_EQ(I32At(w.bytes, layout.Offset(Section::Polygon, 0, Field::PointIndex, m - 1)), 10 + m - 1);
    }
  }
}

// Each damage knob changes exactly the field it names and keeps the file's length.
TEST_F(SceneWriterTest, PatchesChangeTheNamedFieldOnly) {
  struct Case {
    const char* what;
    Patch patch;
  };
  const Case cases[] = {
      {"header text length", {kHeader, 0, Field::StringLength, 1 << 30, 1}},
      {"shader name length", {Section::Shader, 1, Field::StringLength, -5}},
      {"texture size", {Section::Texture, 0, Field::TextureSize, 0x7FFFFFFF}},
      {"param count", {Section::ShaderC4D, 0, Field::ParamCount, -1}},
      {"param type", {Section::ShaderC4D, 0, Field::ParamType, 3, 3}},
      {"table rows", {Section::ShaderC4D, 1, Field::TableRows, 1 << 20}},
      {"table cols", {Section::ShaderC4D, 1, Field::TableCols, -2}},
      {"param name length", {Section::ShaderC4D, 1, Field::StringLength, 1000}},
      {"element layer", {Section::Element, 1, Field::LayerIndex, 9}},
      {"element class", {Section::Element, 0, Field::ClassIndex, -3}},
      {"element story", {Section::Element, 1, Field::StoryIndex, 2}},
      {"uvw corners", {Section::Uvw, 2, Field::CornerCount, 100000}},
      {"polygon corners", {Section::Polygon, 0, Field::CornerCount, -4}},
      {"polygon shader", {Section::Polygon, 1, Field::ShaderIndex, 2}},
      {"polygon element", {Section::Polygon, 2, Field::ElementIndex, -2}},
      {"polygon point", {Section::Polygon, 2, Field::PointIndex, 8, 5}},
      {"light element", {Section::Light, 0, Field::ElementIndex, 2}},
      {"light param count", {Section::Light, 0, Field::ParamCount, 1 << 29}},
      {"light table cols", {Section::Light, 0, Field::TableCols, 7}},
      {"camera set", {Section::Camera, 1, Field::CameraSetIndex, 2}},
  };
  const SceneDesc desc = SmallScene();
  const WrittenScene clean = WriteSceneWithLayout(desc);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Damage damage;
    damage.patches = {k.patch};
    const auto bytes = WriteScene(desc, damage);
    // A patch overwrites in place, so the length must not change.
    ASSERT_EQ(bytes.size(), clean.bytes.size());
    const int64_t at = clean.layout.Offset(k.patch.section, k.patch.record, k.patch.field, k.patch.occurrence);
    EXPECT_EQ(I32At(bytes, at), k.patch.value);
    // Every byte that differs must lie inside the 4-byte field at the clean layout's offset, and
    // at least one must differ, so a patch equal to the original value would fail.
    size_t differing = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
      if (bytes[i] == clean.bytes[i]) continue;
      ++differing;
      EXPECT_TRUE(static_cast<int64_t>(i) >= at && static_cast<int64_t>(i) < at + 4) << "byte " << i;
    }
    EXPECT_GE(differing, 1u);
  }
}

// The fields of old-format lights and cameras that point into the Point section are patchable.
TEST_F(SceneWriterTest, OldFormatPointReferencesArePatchable) {
  // 2.12 is an old-format version, where lights and cameras refer to points by index.
  const SceneDesc desc = SmallScene(kV212);
  const Layout layout = WriteSceneWithLayout(desc).layout;
  const std::pair<Section, Field> fields[] = {{Section::Light, Field::PositionPoint},
                                              {Section::Light, Field::ColourPoint},
                                              {Section::Light, Field::TargetPoint},
                                              {Section::Camera, Field::PositionPoint},
                                              {Section::Camera, Field::TargetPoint}};
  for (const auto& [section, field] : fields) {
    const auto bytes = WriteScene(desc, Damage().Set(section, 1, field, -7));
    EXPECT_EQ(I32At(bytes, layout.Offset(section, 1, field)), -7);
  }
  // 2.12 has no camera set field and no light parameter block.
  EXPECT_THROW(layout.Offset(Section::Camera, 0, Field::CameraSetIndex), std::out_of_range);
  EXPECT_THROW(WriteScene(desc, Damage().Set(Section::Light, 0, Field::ParamCount, 1)), std::out_of_range);
}

// Count overrides land in the count block at the section's place; the body stays as it was.
TEST_F(SceneWriterTest, CountOverridesReplaceOneCount) {
  struct Case {
    int32_t version;
    Section section;
    int slot;  // position in the block
  };
  // Slots follow the block order: in 2.50, Polygon is 11 and Camera 14 because shaderC4Ds and
  // cameraSets take slots 3 and 13. In 2.10 and 2.13, Class is 3, Polygon 10 and Camera 12.
  const Case cases[] = {{kV250, Section::Shader, 0},  {kV250, Section::ShaderC4D, 3}, {kV250, Section::Polygon, 11},
                        {kV250, Section::Camera, 14}, {kV210, Section::Class, 3},     {kV210, Section::Polygon, 10},
                        {kV213, Section::Camera, 12}};
  for (const Case& k : cases) {
    const SceneDesc desc = SmallScene(k.version);
    const auto clean = WriteSceneWithLayout(desc);
    const auto bytes = WriteScene(desc, Damage().Count(k.section, -9));
    ASSERT_EQ(bytes.size(), clean.bytes.size());
    EXPECT_EQ(I32At(bytes, clean.layout.countBlockStart + 4 * k.slot), -9) << SectionName(k.section);
    // Everything before the count block must stay byte-identical.
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + clean.layout.countBlockStart, clean.bytes.begin()));
  }
}

// Cutting, gaps, raw bytes and truncation shape the file as asked.
TEST_F(SceneWriterTest, CutsGapsAndTruncationShapeTheFile) {
  const SceneDesc desc = SmallScene(kV220);
  const WrittenScene clean = WriteSceneWithLayout(desc);
  const int64_t elementStart = clean.layout.sectionStart[static_cast<size_t>(Section::Element)];

  // A body cut inside the Element section keeps the count block after the cut.
  Damage cut;
  cut.bodyCutAt = elementStart + 5;
  const WrittenScene w = WriteSceneWithLayout(desc, cut);
  // 2.20 already has the 60-byte block, so the file is the cut body plus 60.
  EXPECT_EQ(static_cast<int64_t>(w.bytes.size()), elementStart + 5 + 60);
  EXPECT_EQ(w.layout.countBlockStart, elementStart + 5);
  // The counts stay those of the full description even though the body was cut.
  EXPECT_TRUE(std::equal(w.bytes.end() - 60, w.bytes.end(), clean.bytes.end() - 60));

  // A gap puts zero bytes between the body and the count block.
  Damage gap;
  gap.gapBeforeCounts = 10;
  const WrittenScene g = WriteSceneWithLayout(desc, gap);
  EXPECT_EQ(g.bytes.size(), clean.bytes.size() + 10);
  EXPECT_EQ(g.layout.countBlockStart, clean.layout.bodyEnd + 10);
  // The gap bytes must all be zero.
  for (int64_t i = clean.layout.bodyEnd; i < g.layout.countBlockStart; ++i) EXPECT_EQ(g.bytes[static_cast<size_t>(i)], 0);

  // Truncation keeps a prefix of the finished file.
  for (int64_t keep : {int64_t{0}, int64_t{3}, int64_t{264}, elementStart + 1}) {
    Damage t;
    t.truncateAt = keep;
    const auto bytes = WriteScene(desc, t);
    ASSERT_EQ(static_cast<int64_t>(bytes.size()), keep);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), clean.bytes.begin()));
  }

  // Raw bytes overwrite the finished file, growing it when they reach past the end.
  Damage raw;
  // One patch overwrites byte 0; the other starts at the old end and appends 2 bytes.
  raw.bytes = {{0, {'X'}}, {static_cast<int64_t>(clean.bytes.size()), {1, 2}}};
  const auto r = WriteScene(desc, raw);
  EXPECT_EQ(r[0], 'X');
  EXPECT_EQ(r.size(), clean.bytes.size() + 2);
}

// A float32 file is smaller by the width of every real, and its reals are the nearest floats.
TEST_F(SceneWriterTest, Float32FilesUseFourBytesPerReal) {
  SceneDesc wide = EmptyScene(kV250, true);
  wide.points = {{0.1, 0.2, 0.3}, {1, 2, 3}};
  SceneDesc narrow = wide;
  narrow.header.doubleReals = false;
  const auto w = WriteSceneWithLayout(wide);
  const auto n = WriteSceneWithLayout(narrow);
  // 6 box reals, the unit factor and 6 point reals.
  EXPECT_EQ(w.bytes.size() - n.bytes.size(), 13u * 4u);
  Cursor c{n.bytes, n.layout.sectionStart[static_cast<size_t>(Section::Point)], false};
  // 0.1 is not exact in binary, so the float32 value widened differs from 0.1 as a double.
  EXPECT_EQ(c.Real(), static_cast<double>(0.1f));
}
