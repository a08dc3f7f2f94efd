// The scene-file reader on damaged, truncated and hostile files: every refusal ends with its
// result code and one console line naming where it happened, never with a read or write outside
// an array, a long loop or an allocation that the file's size cannot justify.
#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/testing.h"
#include "import_c4d_Loader.h"
#include "kelvo_symbols.h"
#include "loader_fixture.h"
#include "scene_writer.h"

using namespace testscene;
using kelvo_test::SceneFileTest;

namespace {

constexpr host::Int32 kWrongValue = static_cast<host::Int32>(host::FILEERROR::WRONG_VALUE);
constexpr host::Int32 kRead = static_cast<host::Int32>(host::FILEERROR::READ);
constexpr host::Int32 kFileEnd = static_cast<host::Int32>(host::FILEERROR::FILEEND);
constexpr host::Int32 kOutOfMemory = static_cast<host::Int32>(host::FILEERROR::OUTOFMEMORY);
constexpr host::Int32 kUserBreak = -8;
constexpr int32_t kHuge = std::numeric_limits<int32_t>::max();

const char* kRefused = "damaged file refused";

// ------------------------------------------------------------------------ damaged records

struct DamageCase {
  const char* what;
  int32_t version;
  Damage damage;
  host::Int32 result;
  const char* section;  // the section named by the refusal line; nullptr: no line
  int record;
};

DamageCase Patch(const char* what, int32_t version, Section section, int32_t record, Field field, int32_t value,
                 host::Int32 result, const char* line, int lineRecord, int32_t occurrence = 0) {
  Damage d;
  d.Set(section, record, field, value, occurrence);
  return {what, version, d, result, line, lineRecord};
}

std::vector<DamageCase> DamageCases() {
  const int32_t v = kV250;
  std::vector<DamageCase> c = {
      // Lengths and counts that the file cannot hold.
      Patch("shader name length negative", v, Section::Shader, 0, Field::StringLength, -1, kWrongValue, "Shader", 0),
      Patch("shader name length huge", v, Section::Shader, 1, Field::StringLength, kHuge, kWrongValue, "Shader", 1),
      Patch("layer name length huge", v, Section::Layer, 1, Field::StringLength, 1 << 30, kWrongValue, "Layer", 1),
      Patch("texture path length huge", v, Section::Texture, 0, Field::StringLength, kHuge, kWrongValue, "Texture", 0),
      Patch("texture size beyond the file", v, Section::Texture, 0, Field::TextureSize, 1 << 20, kRead, "Texture", 0),
      Patch("texture size 4 GB", v, Section::Texture, 0, Field::TextureSize, -1, kRead, "Texture", 0),
      Patch("uvw corners negative", v, Section::Uvw, 1, Field::CornerCount, -3, kWrongValue, "Uvw", 1),
      Patch("uvw corners huge", v, Section::Uvw, 0, Field::CornerCount, kHuge, kWrongValue, "Uvw", 0),
      Patch("polygon corners negative", v, Section::Polygon, 2, Field::CornerCount, -6, kWrongValue, "Polygon", 2),
      Patch("polygon corners huge", v, Section::Polygon, 0, Field::CornerCount, kHuge, kWrongValue, "Polygon", 0),
      Patch("material param count negative", v, Section::ShaderC4D, 0, Field::ParamCount, -1, kWrongValue,
            "Shader C4D", 0),
      Patch("material param count huge", v, Section::ShaderC4D, 1, Field::ParamCount, kHuge, kWrongValue,
            "Shader C4D", 1),
      Patch("light param count huge", v, Section::Light, 0, Field::ParamCount, kHuge, kWrongValue, "Light", 0),
      Patch("param name length huge", v, Section::ShaderC4D, 0, Field::StringLength, kHuge, kWrongValue,
            "Shader C4D", 0),
      Patch("param text length negative", v, Section::Light, 0, Field::StringLength, -7, kWrongValue, "Light", 0, 3),
      Patch("table rows negative", v, Section::ShaderC4D, 1, Field::TableRows, -1, kWrongValue, "Shader C4D", 1),
      Patch("table rows huge", v, Section::Light, 0, Field::TableRows, kHuge, kWrongValue, "Light", 0),
      Patch("text cell length huge", v, Section::Light, 0, Field::StringLength, kHuge, kWrongValue, "Light", 0, 5),
      // Indices outside their arrays.
      Patch("element layer past the end", v, Section::Element, 0, Field::LayerIndex, 2, kWrongValue, "Element", 0),
      Patch("element layer -1", v, Section::Element, 1, Field::LayerIndex, -1, kWrongValue, "Element", 1),
      Patch("element class past the end", v, Section::Element, 1, Field::ClassIndex, 3, kWrongValue, "Element", 1),
      Patch("element class negative", v, Section::Element, 0, Field::ClassIndex, std::numeric_limits<int32_t>::min(),
            kWrongValue, "Element", 0),
      Patch("element story past the end", v, Section::Element, 0, Field::StoryIndex, 2, kWrongValue, "Element", 0),
      Patch("polygon shader past the end", v, Section::Polygon, 1, Field::ShaderIndex, 2, kWrongValue, "Polygon", 1),
      Patch("polygon shader -1", v, Section::Polygon, 0, Field::ShaderIndex, -1, kWrongValue, "Polygon", 0),
      Patch("polygon element past the end", v, Section::Polygon, 2, Field::ElementIndex, 2, kWrongValue, "Polygon",
            2),
      Patch("polygon element -1", v, Section::Polygon, 0, Field::ElementIndex, -1, kWrongValue, "Polygon", 0),
      Patch("polygon point past the end", v, Section::Polygon, 0, Field::PointIndex, 8, kWrongValue, "Polygon", 0, 2),
      Patch("polygon point -1", v, Section::Polygon, 2, Field::PointIndex, -1, kWrongValue, "Polygon", 2, 5),
      Patch("light element past the end", v, Section::Light, 0, Field::ElementIndex, 2, kWrongValue, "Light", 0),
      Patch("camera set past the end", v, Section::Camera, 0, Field::CameraSetIndex, 2, kWrongValue, "Camera", 0),
      Patch("old light position point", kV213, Section::Light, 0, Field::PositionPoint, 8, kWrongValue, "Light", 0),
      Patch("old light colour point", kV210, Section::Light, 1, Field::ColourPoint, -1, kWrongValue, "Light", 1),
      Patch("old light target point", kV212, Section::Light, 0, Field::TargetPoint, 100, kWrongValue, "Light", 0),
      Patch("old camera position point", kV211, Section::Camera, 0, Field::PositionPoint, 8, kWrongValue, "Camera",
            0),
      Patch("old camera target point", kV210, Section::Camera, 1, Field::TargetPoint, -1, kWrongValue, "Camera", 1),
      // Every negative element of a light and camera set of a camera means "none", as -1 does.
      Patch("light element -1", v, Section::Light, 0, Field::ElementIndex, -1, 0, nullptr, 0),
      Patch("light element -2", v, Section::Light, 1, Field::ElementIndex, -2, 0, nullptr, 0),
      Patch("light element lowest", v, Section::Light, 0, Field::ElementIndex, std::numeric_limits<int32_t>::min(), 0,
            nullptr, 0),
      Patch("camera set -1", v, Section::Camera, 0, Field::CameraSetIndex, -1, 0, nullptr, 0),
      Patch("camera set -2", v, Section::Camera, 1, Field::CameraSetIndex, -2, 0, nullptr, 0),
      Patch("camera set lowest", v, Section::Camera, 0, Field::CameraSetIndex, std::numeric_limits<int32_t>::min(), 0,
            nullptr, 0),
      // A negative column count is one column: the light's table of 2 x 0 texts keeps its 2 cells.
      Patch("table cols negative", v, Section::Light, 0, Field::TableCols, -2, 0, nullptr, 0),
      Patch("last camera set", v, Section::Camera, 0, Field::CameraSetIndex, 1, 0, nullptr, 0),
      Patch("last point", v, Section::Polygon, 0, Field::PointIndex, 7, 0, nullptr, 0, 3),
  };
  // A material block without its shader: the count block claims more blocks than shaders.
  Damage moreBlocks;
  moreBlocks.Count(Section::ShaderC4D, 3);
  c.push_back({"material block without its shader", v, moreBlocks, kWrongValue, "Shader C4D", 2});
  return c;
}

class LoaderDamagedFile : public SceneFileTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(LoaderDamagedFile, IsRefusedWithItsCodeAndOneLine) {
  const DamageCase& c = GetParam();
  const host::Int32 result = Load(SmallScene(c.version, true), c.damage);
  EXPECT_EQ(result, c.result) << c.what;
  if (c.section == nullptr) {
    EXPECT_EQ(ConsoleCount(kRefused), 0) << c.what;
    return;
  }
  EXPECT_EQ(ConsoleCount(kRefused), 1) << c.what;
  const std::string where = std::string("section ") + c.section + ", record " + std::to_string(c.record) + ":";
  EXPECT_TRUE(ConsoleHas({kRefused, where})) << c.what << ": expected a line with '" << where << "'";
  // Nothing that might be mistaken for an allocation failure happened.
  EXPECT_EQ(host::test::OutOfMemoryReports(), 0) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Mends, LoaderDamagedFile, ::testing::ValuesIn(DamageCases()),
                         [](const ::testing::TestParamInfo<DamageCase>& param_info) {
                           std::string n = param_info.param.what;
                           for (char& ch : n) {
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return n;
                         });

class LoaderHostileSizes : public SceneFileTest {};

// Sizes that would ask for terabytes are refused before any allocation is tried.
TEST_F(LoaderHostileSizes, HugeTablesAndParameterListsAllocateNothing) {
  SceneDesc s = SmallScene(kV250, true);
  const struct {
    Section section;
    int32_t record;
    Field field;
    int32_t value;
  } cases[] = {
      {Section::ShaderC4D, 1, Field::TableRows, 1 << 16},  // with cols 1 << 16: 2^32 cells
      {Section::ShaderC4D, 0, Field::ParamCount, kHuge},
      {Section::Light, 0, Field::ParamCount, kHuge},
  };
  for (const auto& c : cases) {
    Damage d;
    d.Set(c.section, c.record, c.field, c.value);
    if (c.field == Field::TableRows) d.Set(c.section, c.record, Field::TableCols, 1 << 16);
    host::test::Reset();
    EXPECT_EQ(Load(s, d), kWrongValue);
    EXPECT_EQ(host::test::OutOfMemoryReports(), 0);
  }
}

// A stored string may take every byte that is left of the file: it is read whole, and the body
// then runs into the count block; a string of one byte more cannot be read. The names are the last
// records of their sections, each the whole record, so the check after the section sees the end.
TEST_F(LoaderHostileSizes, AStringMayEndWithTheFileButNotBeyondIt) {
  const SceneDesc s = SmallScene(kV250, true);
  const Layout layout = WriteSceneWithLayout(s).layout;
  const struct {
    Section section;
    int32_t record;
  } strings[] = {{Section::Layer, 1}, {Section::CameraSet, 1}};
  for (const auto& at : strings) {
    const int64_t left = layout.fileSize - layout.Offset(at.section, at.record, Field::StringLength) - 4;
    for (const int64_t extra : {0, 1}) {
      Damage d;
      d.Set(at.section, at.record, Field::StringLength, static_cast<int32_t>(left + extra));
      host::test::Reset();
      EXPECT_EQ(Load(s, d), extra == 0 ? kFileEnd : kWrongValue)
          << SectionName(at.section) << ", " << extra << " byte(s) beyond what is left";
    }
  }
}

// A file of one mebibyte (an empty body, then zero bytes up to its count block) whose count block
// claims as many records of a section as the mebibyte could hold, each record no larger than the
// smallest the section allows. The claim is refused as damaged at its first record, and what the
// reader asked for before it stands in proportion to the file: its records in memory are larger
// than in the file (a light's or a material block's parameter block, say), but no single block is
// larger than some tens of times the file.
TEST_F(LoaderHostileSizes, AClaimOfTheCountBlockCostsNoMoreThanSomeTensOfTimesTheFile) {
  constexpr int32_t kGap = 1 << 20;
  constexpr int64_t kMostTimesTheFile = 64;
  const struct {
    const char* what;
    Section section;
    int32_t smallestRecord;  // bytes, with float reals
  } cases[] = {
      {"lights", Section::Light, 24 + 17 * 4},
      {"cameras", Section::Camera, 16 + 8 * 4},
      {"material blocks without shaders", Section::ShaderC4D, 4},
  };
  const SceneDesc s = EmptyScene(kV250, /*doubleReals=*/false);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Damage d;
    d.gapBeforeCounts = kGap;
    d.Count(c.section, kGap / c.smallestRecord);
    host::test::Reset();
    EXPECT_EQ(Load(s, d), kWrongValue);
    EXPECT_EQ(host::test::OutOfMemoryReports(), 0);
    EXPECT_LE(host::test::LargestAllocation(), kMostTimesTheFile * file.GetLength());
  }
}

TEST_F(LoaderHostileSizes, DroppedRecordsAreNotFollowed) {
  // A polygon of two corners is read and dropped; its indices are never used.
  SceneDesc s = SmallScene(kV250, true);
  s.polygons.push_back({-5, 99, {1000, -1}});
  s.uvws.push_back({{0, 0}, {1, 1}});
  ASSERT_EQ(Load(s), 0);
  EXPECT_EQ(loader->polygonStored, 1 + 1 + 4);
}

// ------------------------------------------------------------------------------ count block

class LoaderCountBlock : public SceneFileTest {};

TEST_F(LoaderCountBlock, ImpossibleCountsEndWithTheCountError) {
  for (int32_t version : {kV210, kV250}) {
    for (int i = 0; i < kSectionCount; ++i) {
      const auto section = static_cast<Section>(i);
      if (!IsModern(version) && (section == Section::ShaderC4D || section == Section::CameraSet)) continue;
      for (int32_t value : {-1, std::numeric_limits<int32_t>::min(), kHuge, 1 << 24}) {
        host::test::Reset();
        Damage d;
        d.Count(section, value);
        Open(SmallScene(version, true), d);
        EXPECT_EQ(loader->ReadInfo(), IDS_ERR_COUNTBLOCK) << SectionName(section) << " " << value;
        EXPECT_TRUE(ConsoleHas({kRefused, "count block", SectionName(section)})) << SectionName(section);
        EXPECT_EQ(file.GetPosition(), 0);
        // The body read refuses the same counts again.
        EXPECT_EQ(loader->ReadScene(), IDS_ERR_COUNTBLOCK);
        EXPECT_EQ(loader->shaders, nullptr);
      }
    }
  }
}

TEST_F(LoaderCountBlock, ACountIsCheckedAgainstTheBytesOfTheBody) {
  // Layers take at least 4 bytes each: the body's byte count divided by 4 is still possible,
  // one more is not.
  for (bool doubleReals : {true, false}) {
    const SceneDesc s = EmptyScene(kV220, doubleReals);
    const WrittenScene w = WriteSceneWithLayout(s);
    const int32_t bodyBytes = static_cast<int32_t>(w.layout.countBlockStart - w.layout.headerEnd);
    Damage fits;
    fits.Count(Section::Layer, bodyBytes / 4);
    Open(s, fits);
    EXPECT_EQ(loader->ReadInfo(), 0);
    Damage tooMany;
    tooMany.Count(Section::Layer, bodyBytes / 4 + 1);
    Open(s, tooMany);
    EXPECT_EQ(loader->ReadInfo(), IDS_ERR_COUNTBLOCK);
    // Points take three reals each.
    const int32_t pointBytes = doubleReals ? 24 : 12;
    Damage points;
    points.Count(Section::Point, bodyBytes / pointBytes + 1);
    Open(s, points);
    EXPECT_EQ(loader->ReadInfo(), IDS_ERR_COUNTBLOCK);
    points.Count(Section::Point, bodyBytes / pointBytes);
    Open(s, points);
    EXPECT_EQ(loader->ReadInfo(), 0);
  }
}

// The fewest bytes one record of the section takes in the file: the counts and flags it always
// holds, and reals of r bytes each.
int64_t SmallestRecordBytes(Section section, int32_t version, int64_t r) {
  const bool modern = IsModern(version);
  switch (section) {
    case Section::Shader: return 4 + 4 + 4 + 3 * r;  // name count, number, kind, colour
    case Section::Texture: return 32 + 4 + 4;        // name field, path count, byte size
    case Section::Internal: return 1 + 1;            // hasTexture, hasSurface
    case Section::ShaderC4D: return 4;               // parameter count
    case Section::Class: return (version >= kV212 ? 4 : 0) + 4;
    case Section::Story: return 4 + 4 + 2 * r;
    case Section::Layer: return 4;
    case Section::Element: return 3 * 4 + (version >= kV250 ? 4 : 0) + 1;
    case Section::Point: return 3 * r;
    case Section::Uvw: return 4;
    case Section::Normal: return 3 * r;
    case Section::Polygon: return 3 * 4;
    // Modern: element, kind, name count, number, shadow type, parameter count; colour, position,
    // target, brightness and seven more. Older: kind, name count, two skipped values, two point
    // indices, shadow type, target point; brightness and seven more.
    case Section::Light: return modern ? 6 * 4 + 17 * r : 8 * 4 + 8 * r;
    case Section::CameraSet: return 4;
    // Modern: name count, number, extra name count, camera set; position, target, view angle and
    // roll. Older: name count and two point indices; the view angle.
    case Section::Camera: return modern ? 4 * 4 + 8 * r : 3 * 4 + r;
    default: return 0;
  }
}

// Every section's count may claim as many records as the body could hold at the section's
// smallest record, and not one more.
TEST_F(LoaderCountBlock, EveryCountIsCheckedAgainstTheSmallestRecordOfItsSection) {
  constexpr int32_t kRecords = 1000;
  for (const int32_t version : {kV210, kV212, kV220, kV250}) {
    for (const bool doubleReals : {true, false}) {
      const SceneDesc s = EmptyScene(version, doubleReals);
      const Layout empty = WriteSceneWithLayout(s).layout;
      const int64_t emptyBody = empty.countBlockStart - empty.headerEnd;
      for (int i = 0; i < kSectionCount; ++i) {
        const auto section = static_cast<Section>(i);
        if (!IsModern(version) && (section == Section::ShaderC4D || section == Section::CameraSet)) continue;
        const int64_t smallest = SmallestRecordBytes(section, version, doubleReals ? 8 : 4);
        SCOPED_TRACE(std::string(SectionName(section)) + ", version " + std::to_string(version) +
                     (doubleReals ? ", float64" : ", float32"));
        // A body of exactly kRecords of the smallest records.
        Damage d;
        d.gapBeforeCounts = kRecords * smallest - emptyBody;
        d.Count(section, kRecords);
        host::test::Reset();
        Open(s, d);
        EXPECT_EQ(loader->ReadInfo(), 0);
        EXPECT_EQ(ConsoleCount(kRefused), 0);
        d.Count(section, kRecords + 1);
        host::test::Reset();
        Open(s, d);
        EXPECT_EQ(loader->ReadInfo(), IDS_ERR_COUNTBLOCK);
        EXPECT_TRUE(ConsoleHas({kRefused, std::string("count of ") + SectionName(section) + " (1001)"}));
      }
    }
  }
}

TEST_F(LoaderCountBlock, AFileShorterThanItsCountBlockIsRefusedWithoutSeeking) {
  for (int size : {1, 20, 51}) {
    OpenBytes(std::vector<uint8_t>(static_cast<size_t>(size), 0));
    EXPECT_EQ(loader->ReadScene(), IDS_ERR_COUNTBLOCK) << size;
    EXPECT_NE(file.GetError(), host::FILEERROR::SEEK) << size;
    EXPECT_EQ(loader->position, 0);
    EXPECT_EQ(loader->ReadCounts(false), 13) << size;
  }
}

// ------------------------------------------------------------------------------ truncation

struct TruncationCase {
  const char* what;
  int32_t version;
  bool doubleReals;
  std::function<void(SceneDesc&)> adjust;
  std::function<Damage(const Layout&)> damage;
  host::Int32 info;    // ReadInfo's result
  host::Int32 result;  // ReadScene's result when ReadInfo passed
  const char* line;    // a part of the refusal line
};

std::vector<TruncationCase> TruncationCases() {
  const auto truncate = [](std::function<int64_t(const Layout&)> at) {
    return [at](const Layout& l) {
      Damage d;
      d.truncateAt = at(l);
      return d;
    };
  };
  const auto cut = [](std::function<int64_t(const Layout&)> at) {
    return [at](const Layout& l) {
      Damage d;
      d.bodyCutAt = at(l);
      return d;
    };
  };
  const auto asIs = [](SceneDesc&) {};
  const auto manyPoints = [](SceneDesc& s) { s.points.resize(3000, Vec3{1, 2, 3}); };
  const auto bigImage = [](SceneDesc& s) { s.textures[0].image.resize(1000, 0x55); };
  return {
      {"inside the magic", kV250, true, asIs, truncate([](const Layout&) { return 5; }), IDS_ERR_HEADER, 0, "header"},
      {"inside the header block", kV250, true, asIs, truncate([](const Layout&) { return 100; }), IDS_ERR_HEADER, 0,
       "header"},
      {"inside the version code", kV210, true, asIs, truncate([](const Layout&) { return 266; }), IDS_ERR_HEADER, 0,
       "header"},
      {"inside header text 1", kV250, true, asIs, truncate([](const Layout&) { return 275; }), IDS_ERR_HEADER, 0,
       "header"},
      {"at the end of the header", kV213, false, asIs, truncate([](const Layout& l) { return l.headerEnd - 1; }),
       IDS_ERR_HEADER, 0, "header"},
      // The body is cut; the count block stays, and the reader runs on into it.
      {"near the end of the points", kV210, true, manyPoints,
       cut([](const Layout& l) { return l.recordStart[static_cast<size_t>(Section::Point)][2990] + 5; }), 0,
       kWrongValue, "section Point, record 2992:"},
      // Cut early, the body is too short for the counts.
      {"in the middle of the points", kV210, true, manyPoints,
       cut([](const Layout& l) { return l.recordStart[static_cast<size_t>(Section::Point)][1500] + 5; }),
       IDS_ERR_COUNTBLOCK, 0, "count block, count of Point"},
      {"inside a texture image", kV250, true, bigImage,
       cut([](const Layout& l) { return l.SectionEnd(Section::Texture) - 500; }), 0, kRead,
       "section Texture, record 0:"},
      {"at the last real of an old file", kV210, true, asIs, cut([](const Layout& l) { return l.bodyEnd - 8; }), 0,
       kFileEnd, "section Camera"},
      {"inside the first shader name", kV250, true, asIs,
       cut([](const Layout& l) { return l.sectionStart[static_cast<size_t>(Section::Shader)] + 2; }),
       IDS_ERR_COUNTBLOCK, 0, "count block"},
      {"inside the first light's parameter block", kV220, true, asIs,
       cut([](const Layout& l) { return l.recordStart[static_cast<size_t>(Section::Light)][1] - 3; }), 0,
       kWrongValue, "section Light, record 0:"},
  };
}

class LoaderTruncation : public SceneFileTest, public ::testing::WithParamInterface<TruncationCase> {};

TEST_P(LoaderTruncation, EndsWithItsCode) {
  const TruncationCase& c = GetParam();
  SceneDesc s = SmallScene(c.version, c.doubleReals);
  c.adjust(s);
  const Layout layout = WriteSceneWithLayout(s).layout;
  Open(s, c.damage(layout));
  const host::Int32 info = loader->ReadInfo();
  EXPECT_EQ(info, c.info) << c.what;
  if (info == 0) {
    EXPECT_EQ(loader->ReadScene(), c.result) << c.what;
  }
  EXPECT_TRUE(ConsoleHas({kRefused, c.line})) << c.what;
  EXPECT_EQ(ConsoleCount(kRefused), 1) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cuts, LoaderTruncation, ::testing::ValuesIn(TruncationCases()),
                         [](const ::testing::TestParamInfo<TruncationCase>& param_info) {
                           std::string n = param_info.param.what;
                           for (char& ch : n) {
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return n;
                         });

// Every cut of the body, with the count block kept, is refused with a file code; every cut of
// the whole file is refused with some code. No cut is read as a sound file.
struct BodyCutCase {
  int32_t version;
  bool doubleReals;
  int part;  // 0: cuts before the Point section, 1: from it to the Light section, 2: from there on
};

class LoaderEveryBodyCut : public SceneFileTest, public ::testing::WithParamInterface<BodyCutCase> {};

TEST_P(LoaderEveryBodyCut, IsRefused) {
  const BodyCutCase c = GetParam();
  const SceneDesc s = SmallScene(c.version, c.doubleReals);
  const WrittenScene whole = WriteSceneWithLayout(s);
  const int64_t bounds[] = {whole.layout.headerEnd, whole.layout.sectionStart[static_cast<size_t>(Section::Point)],
                            whole.layout.sectionStart[static_cast<size_t>(Section::Light)], whole.layout.bodyEnd};
  const int64_t from = bounds[c.part];
  const int64_t to = bounds[c.part + 1];
  const std::vector<uint8_t> countBlock(whole.bytes.end() - whole.layout.countBlockSize, whole.bytes.end());
  for (int64_t at = from; at < to; ++at) {
    host::test::ClearConsole();
    std::vector<uint8_t> bytes(whole.bytes.begin(), whole.bytes.begin() + static_cast<std::ptrdiff_t>(at));
    bytes.insert(bytes.end(), countBlock.begin(), countBlock.end());
    OpenBytes(bytes);
    const host::Int32 result = LoadOpened();
    if (result == 0) {
      // Files of 2.20 and later end their body up to 8 bytes into the count block unnoticed:
      // the end test stays 52 bytes before the end for every version.
      EXPECT_TRUE(IsModern(c.version) && whole.layout.bodyEnd - at <= 8) << "body cut at " << at << " read as sound";
      continue;
    }
    // An early cut leaves too few bytes for the counts; a later one fails inside the body.
    EXPECT_TRUE(result == kWrongValue || result == kRead || result == kFileEnd || result == IDS_ERR_COUNTBLOCK)
        << "body cut at " << at << ": " << result;
    EXPECT_EQ(ConsoleCount(kRefused), 1) << "body cut at " << at;
  }
}

INSTANTIATE_TEST_SUITE_P(Versions, LoaderEveryBodyCut,
                         ::testing::Values(BodyCutCase{kV211, true, 0}, BodyCutCase{kV211, true, 1},
                                           BodyCutCase{kV211, true, 2}, BodyCutCase{kV220, false, 0},
                                           BodyCutCase{kV220, false, 1}, BodyCutCase{kV220, false, 2},
                                           BodyCutCase{kV250, true, 0}, BodyCutCase{kV250, true, 1},
                                           BodyCutCase{kV250, true, 2}),
                         // Names appended to a string: "v" + std::to_string(n) makes GCC 12 at -O3 report
                         // a false -Wrestrict.
                         [](const ::testing::TestParamInfo<BodyCutCase>& param_info) {
                           const BodyCutCase& c = param_info.param;
                           return std::string("v").append(std::to_string(c.version)) + (c.doubleReals ? "_f64" : "_f32") +
                                  (c.part == 0 ? "_header_to_points" : c.part == 1 ? "_points_to_lights" : "_lights_to_end");
                         });

class LoaderEveryCut : public SceneFileTest, public ::testing::WithParamInterface<std::pair<int32_t, bool>> {};

TEST_P(LoaderEveryCut, EveryCutOfTheFileIsRefused) {
  const auto [version, doubleReals] = GetParam();
  const SceneDesc s = SmallScene(version, doubleReals);
  const std::vector<uint8_t> whole = WriteScene(s);
  for (size_t at = 0; at < whole.size(); ++at) {
    OpenBytes(std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(at)));
    if (LoadOpened() == 0) {
      // Only a tail that reads as a count block of zeros passes: an empty scene.
      const host::Int32 counts[] = {loader->shaderCount, loader->textureCount, loader->classCount,
                                    loader->layerCount,  loader->elementCount, loader->pointCount,
                                    loader->polygonCount, loader->lightCount,  loader->cameraCount};
      for (host::Int32 n : counts) EXPECT_EQ(n, 0) << "file cut at " << at << " read as sound";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Versions, LoaderEveryCut,
                         ::testing::Values(std::pair{kV210, true}, std::pair{kV211, false}, std::pair{kV212, true},
                                           std::pair{kV213, false}, std::pair{kV220, true}, std::pair{kV250, false}),
                         [](const ::testing::TestParamInfo<std::pair<int32_t, bool>>& param_info) {
                           return std::string("v").append(std::to_string(param_info.param.first)) +
                                  (param_info.param.second ? "_f64" : "_f32");
                         });

// Bytes overwritten anywhere in the file: whatever the reader answers, it stays inside its
// arrays (the sanitizer build checks) and gives up with a code or reads the file.
TEST_F(LoaderHostileSizes, OverwrittenBytesNeverLeadOutsideTheArrays) {
  uint32_t seed = 12345;
  const auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  for (int32_t version : kAcceptedVersions) {
    const SceneDesc s = SmallScene(version, (version & 1) == 0);
    const WrittenScene whole = WriteSceneWithLayout(s);
    for (int round = 0; round < 80; ++round) {
      host::test::ClearConsole();
      std::vector<uint8_t> bytes = whole.bytes;
      const int flips = 1 + static_cast<int>(next() % 4);
      for (int k = 0; k < flips; ++k) {
        const size_t at = whole.layout.headerEnd + next() % (bytes.size() - static_cast<size_t>(whole.layout.headerEnd));
        const uint8_t values[] = {0x00, 0xFF, 0x7F, 0x80, static_cast<uint8_t>(next())};
        bytes[at] = values[next() % 5];
      }
      OpenBytes(bytes);
      const host::Int32 result = LoadOpened();
      if (result != 0) {
        EXPECT_TRUE(result == kWrongValue || result == kRead || result == kFileEnd || result == IDS_ERR_COUNTBLOCK)
            << "round " << round << ": " << result;
      }
    }
  }
}

// ---------------------------------------------------------------------------- -104 boundary

struct BoundaryCase {
  int32_t version;
  int shaders;     // the first count, read as the extra layer's name length
  bool extraLayer; // the count block claims one layer more than the body holds
  host::Int32 result;
};

class LoaderEndBoundary : public SceneFileTest, public ::testing::WithParamInterface<BoundaryCase> {};

TEST_P(LoaderEndBoundary, TheEndTestIsFiftyTwoBytesBeforeTheEndForEveryVersion) {
  const BoundaryCase c = GetParam();
  SceneDesc s = EmptyScene(c.version, true);
  for (int i = 0; i < c.shaders; ++i) s.shaders.push_back({std::string("S").append(std::to_string(i)), 0, 0, {}});
  s.layers = {{"L"}};
  Damage d;
  if (c.extraLayer) d.Count(Section::Layer, 2);
  // The extra layer is read from the count block: a count of 4 bytes and as many text bytes as
  // the first count says. The reader ends 4 + shaders bytes into the block.
  EXPECT_EQ(Load(s, d), c.result);
  if (c.result == kFileEnd) {
    EXPECT_TRUE(ConsoleHas({kRefused, "section Layer"}));
  } else {
    EXPECT_EQ(ConsoleCount(kRefused), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Versions, LoaderEndBoundary,
                         ::testing::Values(BoundaryCase{kV220, 3, false, 0}, BoundaryCase{kV220, 4, true, 0},
                                           BoundaryCase{kV220, 5, true, kFileEnd}, BoundaryCase{kV250, 4, true, 0},
                                           BoundaryCase{kV250, 5, true, kFileEnd}, BoundaryCase{kV210, 0, false, 0},
                                           BoundaryCase{kV210, 0, true, kFileEnd},
                                           BoundaryCase{kV213, 0, true, kFileEnd}),
                         [](const ::testing::TestParamInfo<BoundaryCase>& param_info) {
                           const BoundaryCase& c = param_info.param;
                           return std::string("v").append(std::to_string(c.version)).append("_").append(
                                      std::to_string(c.shaders)) + "_shaders" +
                                  (c.extraLayer ? "_extra_layer" : "");
                         });

// ------------------------------------------------------------------------------------ cancel

struct CancelCase {
  int32_t version;
  int checksBefore;  // progress checks before the Point section: the box and one per section
};

class LoaderCancel : public SceneFileTest, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(LoaderCancel, TheCancelKeyStopsThePointsAtTheNextThousand) {
  const CancelCase c = GetParam();
  SceneDesc s = SmallScene(c.version, true);
  s.points.resize(5000, Vec3{1, 1, 1});
  Open(s);
  ASSERT_EQ(loader->ReadInfo(), 0);
  // Other keys for every check up to the one before point 2000, then the cancel key.
  for (int i = 0; i < c.checksBefore + 2; ++i) host::test::PressKey('a');
  host::test::PressKey(host::KEY_ESC);
  host::test::QueueMessageAnswer(host::GEMB_R::V_YES);
  EXPECT_EQ(loader->ReadScene(), kUserBreak);
  EXPECT_EQ(loader->pointRead, 2000);
  EXPECT_EQ(loader->uvwStored, 0);
  ASSERT_EQ(host::test::MessageBoxes().size(), 1u);
  EXPECT_EQ(host::test::MessageBoxes()[0].flags, host::GEMB::YESNO | host::GEMB::ICONQUESTION);
  EXPECT_TRUE(ConsoleHas({"CANCELED"}));
  EXPECT_EQ(ConsoleCount(kRefused), 0);  // a cancel is no damage
}

TEST_P(LoaderCancel, ANoGoesOnReading) {
  const CancelCase c = GetParam();
  SceneDesc s = SmallScene(c.version, true);
  s.points.resize(5000, Vec3{1, 1, 1});
  Open(s);
  ASSERT_EQ(loader->ReadInfo(), 0);
  for (int i = 0; i < c.checksBefore + 2; ++i) host::test::PressKey('a');
  host::test::PressKey(host::KEY_ESC);
  host::test::QueueMessageAnswer(host::GEMB_R::V_NO);
  EXPECT_EQ(loader->ReadScene(), 0);
  EXPECT_EQ(loader->pointRead, 5000);
  EXPECT_EQ(host::test::MessageBoxes().size(), 1u);
}

// The texture coordinates and polygons are checked before each record while their count of stored
// records stands at a multiple of 1000: with fans of four triangles each, the second check of each
// comes at the 251st source record, after 1000 stored records.
TEST_P(LoaderCancel, TheCancelKeyStopsTheFannedSectionsAtTheNextThousandStoredRecords) {
  const CancelCase c = GetParam();
  SceneDesc s = SmallScene(c.version, true);
  const Polygon hexagon{0, 0, {0, 1, 2, 3, 4, 5}};
  const std::vector<Uv> corners = {{0, 0}, {1, 0}, {1, 1}, {0.5, 1}, {0, 1}, {0, 0.5}};
  s.polygons.assign(300, hexagon);
  s.uvws.assign(300, corners);
  const struct {
    const char* what;
    int checksInSections;  // the checks of the large sections before the cancelled one
    host::Int32 uvwStored;
    host::Int32 polygonStored;
  } cases[] = {
      {"texture coordinates", 1 + 1, 1000, 0},           // the first point, the first uvw
      {"polygons", 1 + 2 + 1 + 1, 1200, 1000},           // the points, both uvw checks, normals, first polygon
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    host::test::Reset();
    Open(s);
    ASSERT_EQ(loader->ReadInfo(), 0);
    for (int i = 0; i < c.checksBefore + k.checksInSections; ++i) host::test::PressKey('a');
    host::test::PressKey(host::KEY_ESC);
    host::test::QueueMessageAnswer(host::GEMB_R::V_YES);
    EXPECT_EQ(loader->ReadScene(), kUserBreak);
    EXPECT_EQ(loader->uvwStored, k.uvwStored);
    EXPECT_EQ(loader->polygonStored, k.polygonStored);
    EXPECT_EQ(loader->pointRead, 8);
  }
}

INSTANTIATE_TEST_SUITE_P(Versions, LoaderCancel,
                         ::testing::Values(CancelCase{kV210, 8}, CancelCase{kV220, 9}, CancelCase{kV250, 9}),
                         [](const ::testing::TestParamInfo<CancelCase>& param_info) {
                           return std::string("v").append(std::to_string(param_info.param.version));
                         });

// ------------------------------------------------------------------------- failed reads

class LoaderPrimitives : public SceneFileTest {};

// A failed read leaves no old value behind and marks the file with WRONG_VALUE.
TEST_F(LoaderPrimitives, FailedReadsZeroTheirDestination) {
  OpenBytes({1, 2});
  ASSERT_TRUE(file.Seek(2));
  host::Int32 i = 77;
  EXPECT_FALSE(loader->ReadInt(i));
  EXPECT_EQ(i, 0);
  EXPECT_EQ(file.GetError(), host::FILEERROR::WRONG_VALUE);
  double r = 7.5;
  loader->doubleReals = true;
  EXPECT_FALSE(loader->ReadReal(r));
  EXPECT_EQ(r, 0.0);
  loader->doubleReals = false;
  r = 7.5;
  EXPECT_FALSE(loader->ReadReal(r));
  EXPECT_EQ(r, 0.0);
  host::String text("old");
  EXPECT_FALSE(loader->ReadText(text, -1));
  EXPECT_TRUE(text.IsEmpty());
  text = "old";
  EXPECT_FALSE(loader->ReadText(text, 5));
  EXPECT_TRUE(text.IsEmpty());
  char field[16];
  std::memset(field, 'x', sizeof field);
  EXPECT_FALSE(loader->ReadTextField(field, sizeof field, -1));
  for (char ch : field) EXPECT_EQ(ch, '\0');
}

TEST_F(LoaderPrimitives, RealsOfBothWidths) {
  std::vector<uint8_t> bytes;
  const auto put = [&bytes](const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    bytes.insert(bytes.end(), b, b + n);
  };
  const double d = 0.1;
  const float f = 0.1f;
  const int32_t n = -5;
  put(&d, 8);
  put(&f, 4);
  put(&n, 4);
  OpenBytes(bytes);
  double r = 0;
  loader->doubleReals = true;
  EXPECT_TRUE(loader->ReadReal(r));
  EXPECT_EQ(r, 0.1);
  loader->doubleReals = false;
  EXPECT_TRUE(loader->ReadReal(r));
  EXPECT_EQ(r, static_cast<double>(0.1f));
  host::Int32 i = 0;
  EXPECT_TRUE(loader->ReadInt(i));
  EXPECT_EQ(i, -5);
  EXPECT_EQ(file.GetError(), host::FILEERROR::NONE);
}

// A file that ends inside the bounding box: its count block (all zero) takes the last bytes of the
// header, whose unit code, unit factor and last flag are zero, and the 40 bytes that follow it.
// The failed read of the box is what the check after it reports: -100, not the end of the file,
// and before the cancel key is looked at, so the user is not asked.
TEST_F(LoaderPrimitives, AFailedReadIsReportedAtTheNextCheckBeforeTheCancelKey) {
  SceneDesc s = EmptyScene(kV210, true);
  s.header.unitCode = 0;
  s.header.unitFactor = 0.0;
  s.header.flag4 = false;
  const Layout layout = WriteSceneWithLayout(s).layout;
  Damage d;
  d.bodyCutAt = layout.headerEnd;
  d.truncateAt = layout.headerEnd + 40;
  for (const bool cancel : {false, true}) {
    SCOPED_TRACE(cancel ? "cancel key pressed" : "no key");
    host::test::Reset();
    Open(s, d);
    ASSERT_EQ(loader->ReadInfo(), 0);
    if (cancel) {
      host::test::PressKey(host::KEY_ESC);
      host::test::QueueMessageAnswer(host::GEMB_R::V_YES);
    }
    EXPECT_EQ(loader->ReadScene(), kWrongValue);
    EXPECT_TRUE(host::test::MessageBoxes().empty());
    EXPECT_TRUE(ConsoleHas({kRefused, "section Bounding box"}));
  }
}

// ---------------------------------------------------------------------------- out of memory

TEST_F(LoaderPrimitives, EveryFailedAllocationEndsWithOutOfMemory) {
  SceneDesc s = SmallScene(kV250, true);
  s.layers[0].name = std::string(5000, 'l');  // a string longer than the fixed buffer
  for (int64_t skip = 0;; ++skip) {
    host::test::Reset();
    Open(s);
    ASSERT_EQ(loader->ReadInfo(), 0);
    host::test::FailAllocations(skip, 1);
    const host::Int32 result = loader->ReadScene();
    if (host::test::OutOfMemoryReports() == 0) {
      EXPECT_EQ(result, 0) << "after " << skip << " allocations";
      EXPECT_GT(skip, 10);
      break;
    }
    EXPECT_EQ(result, kOutOfMemory) << "allocation " << skip;
    EXPECT_EQ(ConsoleCount(kRefused), 0) << "allocation " << skip;
    ASSERT_LT(skip, 1000);
  }
}

}  // namespace
