// The reader's chunked reads of points, normals, texture coordinates and polygons, with and without
// the helpers that fetch the bytes and walk the fanned sections ahead, against reading every value
// on its own: on sound, cut, damaged and cancelled files every way ends with the same code, console
// and status lines, records, counters, capacities and file state. The sections are larger than a
// chunk, so records straddle chunk boundaries, and some records are larger than a chunk, so sound
// records are read value by value in the middle of a section too; the helpers' ring is made small,
// so that it comes round many times in one file.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "host/host.h"
#include "host/testing.h"
#include "import_c4d_Loader.h"
#include "loader_fixture.h"
#include "scene_writer.h"

using namespace testscene;
using kelvo_test::SceneFileTest;

namespace {

constexpr host::Int32 kWrongValue = static_cast<host::Int32>(host::FILEERROR::WRONG_VALUE);
constexpr host::Int32 kUserBreak = static_cast<host::Int32>(host::FILEERROR::USERBREAK);
constexpr int64_t kChunk = cLoader::kRecordChunkBytes;  // for placing cuts around its boundary
// The scene's record counts and the records named below grow with the chunk, so that the sections
// span the same number of chunks and the records fall in the same chunks whatever its size.
constexpr int kPerChunk = static_cast<int>(kChunk / (32 * 1024));
constexpr int kPoints = 3200 * kPerChunk;
constexpr int kPolygons = 2600 * kPerChunk;
constexpr int kLargeRecord = 1700 * kPerChunk;
constexpr int kLargeCorners = 9000 * kPerChunk;  // more corners than a chunk holds
constexpr double kScale = 0.01;        // import scales other than 1, so that scaling is compared too
// The helpers' ring: the fewest pieces of the fewest bytes that still hold two chunks.
constexpr host::Int64 kAheadPieceBytes = 2 * kChunk / ReadAheadPlan::kRingPieces;
constexpr double kTextureScale = 2.5;

// Numbers in the scene whose float32 and float64 forms differ.
double Value(int i, int k) { return (i * 3 + k) * 0.1 + 1.0 / (k + 3); }

// Sections of several chunks each in both real widths. Polygons and uvws mix triangles, quads,
// fans and dropped records (0 to 2 corners), and each has one record larger than a chunk.
SceneDesc BulkScene(int32_t version, bool doubleReals) {
  SceneDesc s = SmallScene(version, doubleReals);
  s.points.clear();
  s.normals.clear();
  for (int i = 0; i < kPoints; ++i) {
    s.points.push_back({Value(i, 0), -Value(i, 1), Value(i, 2)});
    s.normals.push_back({Value(i, 2), Value(i, 0), -Value(i, 1)});
  }
  const int cornerCounts[] = {4, 3, 4, 6, 4, 0, 3, 1, 4, 5, 2, 4};
  s.polygons.clear();
  s.uvws.clear();
  for (int i = 0; i < kPolygons; ++i) {
    int m = cornerCounts[i % std::size(cornerCounts)];
    if (i == kLargeRecord) m = kLargeCorners;
    Polygon p;
    p.shaderIndex = i % static_cast<int>(s.shaders.size());
    p.elementIndex = i % static_cast<int>(s.elements.size());
    std::vector<Uv> uv;
    for (int k = 0; k < m; ++k) {
      p.points.push_back((i * 7 + k * 13) % kPoints);
      uv.push_back({Value(i, k), -Value(k, i)});
    }
    s.polygons.push_back(p);
    s.uvws.push_back(uv);
  }
  return s;
}

// Everything the reader leaves behind: reals by their bits, so that two reads compare exactly.
uint64_t Bits(double v) { return std::bit_cast<uint64_t>(v); }

// The ways of reading that are compared: the chunks alone and with the helpers, to every value on its own.
enum class Way { kValues, kChunks, kChunksAhead };

const char* WayName(Way way) {
  switch (way) {
    case Way::kValues:
      return "value by value";
    case Way::kChunks:
      return "in chunks";
    case Way::kChunksAhead:
      return "in chunks fetched ahead";
  }
  return "";
}

struct Outcome {
  host::Int32 result = 0;
  std::vector<std::string> console;
  std::vector<std::string> status;
  std::vector<uint64_t> records;  // the records' fields in order, each section after its size
  std::vector<int64_t> counters;
};

class LoaderBulkReads : public SceneFileTest {
 protected:
  // One whole read (ReadInfo, then ReadScene) of the bytes, one way. keys are pressed before the
  // read; a cancel key is answered with yes.
  // The outcome's buffers are reused from read to read: the files are large, and fresh memory for
  // every read would cost the tests most of their time.
  void Read(const std::vector<uint8_t>& bytes, Way way, const std::vector<host::Int32>& keys, Outcome& o) {
    host::test::Reset();
    settings.scale = kScale;
    settings.textureScale = kTextureScale;
    OpenBytes(bytes);
    loader->bulkReads = way != Way::kValues;
    loader->readAheadFrom = way == Way::kChunksAhead ? 0 : std::numeric_limits<host::Int64>::max();
    loader->readAheadPieceBytes = kAheadPieceBytes;
    if (refuseSecondOpen_) host::test::FailNextFileOpen(host::FILEERROR::OPEN);
    // The helpers open the file for the fetch first, then for the walks.
    if (way == Way::kChunksAhead && cutFetchAt_ >= 0) host::test::CutNextFileReadAt(cutFetchAt_);
    for (host::Int32 key : keys) host::test::PressKey(key);
    if (!keys.empty()) host::test::QueueMessageAnswer(host::GEMB_R::V_YES);
    o.result = LoadOpened();
    o.console = host::test::ConsoleLines();
    o.status = host::test::StatusLog();
    const cLoader& l = *loader;
    std::vector<uint64_t>& r = o.records;
    r.clear();
    const auto vector = [&r](const host::Vector& v) { r.insert(r.end(), {Bits(v.x), Bits(v.y), Bits(v.z)}); };
    r.push_back(static_cast<uint64_t>(l.pointRead));
    for (host::Int32 i = 0; i < l.pointRead; ++i) vector(l.points[i]);
    r.push_back(static_cast<uint64_t>(l.normalRead));
    for (host::Int32 i = 0; i < l.normalRead; ++i) vector(l.normals[i]);
    r.push_back(static_cast<uint64_t>(l.uvwStored));
    for (host::Int32 i = 0; i < l.uvwStored; ++i) {
      r.push_back(static_cast<uint64_t>(l.uvws[i].cornerCount));
      for (int k = 0; k < l.uvws[i].cornerCount; ++k) vector(l.uvws[i].Corner(k));
    }
    r.push_back(static_cast<uint64_t>(l.polygonStored));
    for (host::Int32 i = 0; i < l.polygonStored; ++i) {
      const AcPolygon& p = l.polygons[i];
      r.insert(r.end(), {static_cast<uint64_t>(p.shaderIndex), static_cast<uint64_t>(p.elementIndex),
                         static_cast<uint64_t>(p.cornerCount)});
      for (int k = 0; k < p.cornerCount; ++k) r.push_back(static_cast<uint64_t>(p.pointIndex[k]));
    }
    for (host::Int32 i = 0; i < l.lightRead; ++i) vector(l.lights[i].position);
    for (host::Int32 i = 0; i < l.cameraRead; ++i) vector(l.cameras[i].target);
    o.counters = {l.pointRead,     l.normalRead,      l.uvwStored,    l.uvwCapacity, l.polygonStored,
                  l.polygonCapacity, l.fanTriangles,  l.cornerTotal,  l.lightRead,   l.cameraRead,
                  l.position,      file.GetPosition(), static_cast<int64_t>(file.GetError())};
    for (host::Int32 i = 0; i < l.elementRead; ++i) o.counters.push_back(l.elements[i].cornerCount);
    for (host::Int32 i = 0; i < l.shaderRead; ++i) o.counters.push_back(l.shaders[i].polygonCount);
  }

  // Reads the bytes every way; false (with the differences reported) when they part.
  bool EveryWayAlike(const std::vector<uint8_t>& bytes, const std::string& what,
                     const std::vector<host::Int32>& keys = {}, Outcome* out = nullptr) {
    Read(bytes, Way::kValues, keys, values_);
    bool same = true;
    for (const Way way : {Way::kChunks, Way::kChunksAhead}) {
      Read(bytes, way, keys, other_);
      same = Alike(other_, values_, what + ", " + WayName(way)) && same;
      if (out != nullptr) *out = other_;
    }
    return same;
  }

 private:
  static bool Alike(const Outcome& read, const Outcome& values, const std::string& what) {
    EXPECT_EQ(read.result, values.result) << what;
    EXPECT_EQ(read.console, values.console) << what;
    EXPECT_EQ(read.status, values.status) << what;
    EXPECT_EQ(read.counters, values.counters) << what;
    // The first field that differs, not all of them.
    const auto differ = std::mismatch(read.records.begin(), read.records.end(), values.records.begin(),
                                      values.records.end());
    EXPECT_TRUE(differ.first == read.records.end() && differ.second == values.records.end())
        << what << ": the records differ from field " << (differ.first - read.records.begin()) << " of "
        << read.records.size() << " (value by value " << values.records.size() << ")";
    return read.result == values.result && read.console == values.console && read.status == values.status &&
           read.counters == values.counters && read.records == values.records;
  }

  Outcome values_;
  Outcome other_;

 protected:
  bool refuseSecondOpen_ = false;  // the host refuses the next open after the file's own
  int64_t cutFetchAt_ = -1;        // the fetch ahead reads nothing past this byte
};

struct WidthCase {
  int32_t version;
  bool doubleReals;
};

class LoaderBulkFiles : public LoaderBulkReads, public ::testing::WithParamInterface<WidthCase> {};

std::string WidthLabel(const WidthCase& width) {
  return std::string("v").append(std::to_string(width.version)) + (width.doubleReals ? "_f64" : "_f32");
}

std::string WidthName(const ::testing::TestParamInfo<WidthCase>& info) { return WidthLabel(info.param); }

const WidthCase kWidths[] = {{kV250, true}, {kV250, false}, {kV210, true}, {kV220, false}};

TEST_P(LoaderBulkFiles, ASoundFileGivesTheWrittenRecords) {
  const WidthCase c = GetParam();
  const SceneDesc s = BulkScene(c.version, c.doubleReals);
  Outcome o;
  ASSERT_TRUE(EveryWayAlike(WriteScene(s), "sound file", {}, &o));
  ASSERT_EQ(o.result, 0);
  // The writer's values, as the file's width holds them, times the import scale.
  const auto stored = [&c](double v) { return c.doubleReals ? v : static_cast<double>(static_cast<float>(v)); };
  ASSERT_EQ(loader->pointRead, static_cast<host::Int32>(s.points.size()));
  for (size_t i = 0; i < s.points.size(); ++i) {
    ASSERT_EQ(loader->points[static_cast<host::Int64>(i)].y, stored(s.points[i].y) * kScale) << "point " << i;
    ASSERT_EQ(loader->normals[static_cast<host::Int64>(i)].z, stored(s.normals[i].z)) << "normal " << i;
  }
  host::Int32 polygon = 0;
  host::Int32 uvw = 0;
  for (size_t i = 0; i < s.polygons.size(); ++i) {
    const std::vector<int32_t>& corners = s.polygons[i].points;
    const auto m = static_cast<int>(corners.size());
    if (m < 3) continue;
    // The last triangle of a fan (or the record itself): its last corner is the record's last.
    polygon += m <= 4 ? 1 : m - 2;
    uvw += m <= 4 ? 1 : m - 2;
    const AcPolygon& p = loader->polygons[polygon - 1];
    ASSERT_EQ(p.pointIndex[p.cornerCount - 1], corners.back()) << "polygon " << i;
    const AcUvw& u = loader->uvws[uvw - 1];
    ASSERT_EQ(u.corners[u.cornerCount - 1].v, stored(s.uvws[i].back().v) * -kTextureScale) << "uvw " << i;
  }
  EXPECT_EQ(loader->polygonStored, polygon);
  EXPECT_EQ(loader->uvwStored, uvw);
}

TEST_P(LoaderBulkFiles, AFileThatDoesNotOpenASecondTimeIsReadAloneAlike) {
  const WidthCase c = GetParam();
  refuseSecondOpen_ = true;
  Outcome o;
  EXPECT_TRUE(EveryWayAlike(WriteScene(BulkScene(c.version, c.doubleReals)), "second open refused", {}, &o));
  EXPECT_EQ(o.result, 0);
}

// The fetch ahead ends early (its reading of the file cut short, as a file that shrinks under it):
// what it fetched is taken, and the reader reads the rest from its own place in the file.
TEST_P(LoaderBulkFiles, AFetchAheadThatEndsEarlyLeavesTheRestToTheFile) {
  const WidthCase c = GetParam();
  const WrittenScene whole = WriteSceneWithLayout(BulkScene(c.version, c.doubleReals));
  const auto start = [&whole](Section section) { return whole.layout.sectionStart[static_cast<size_t>(section)]; };
  const std::pair<const char*, int64_t> cuts[] = {
      {"inside the points", start(Section::Point) + kChunk + 1000},
      {"inside the texture coordinates", start(Section::Uvw) + 3 * kChunk + 7},
      {"at the polygons' start", start(Section::Polygon)},
      {"inside the polygons", start(Section::Polygon) + kChunk / 2},
  };
  for (const auto& [where, at] : cuts) {
    cutFetchAt_ = at;
    Outcome o;
    EXPECT_TRUE(EveryWayAlike(whole.bytes, std::string("fetch ahead cut ").append(where), {}, &o));
    EXPECT_EQ(o.result, 0) << where;
  }
}

// One large section of one width: the cuts of every section in one test took minutes under the
// sanitizers, so each section's cuts are a test of their own.
struct CutCase {
  WidthCase width;
  Section section;
};

class LoaderBulkCuts : public LoaderBulkReads, public ::testing::WithParamInterface<CutCase> {};

std::string CutName(const ::testing::TestParamInfo<CutCase>& info) {
  std::string name = std::string(SectionName(info.param.section)) + "_" + WidthLabel(info.param.width);
  std::replace(name.begin(), name.end(), ' ', '_');
  return name;
}

std::vector<CutCase> CutCases() {
  std::vector<CutCase> cases;
  for (const Section section : {Section::Point, Section::Uvw, Section::Normal, Section::Polygon}) {
    for (const WidthCase& width : kWidths) cases.push_back({width, section});
  }
  return cases;
}

// The body cut inside a large section (the count block kept): around the end of the first
// thousand records, where the reader checks its progress, and around the end of the first chunk.
// Every offset of each window is cut, so the file ends inside a record and at a record's end,
// inside a chunk and at its boundary.
TEST_P(LoaderBulkCuts, EveryCutInsideTheSectionEndsAsValueByValue) {
  const CutCase c = GetParam();
  const SceneDesc s = BulkScene(c.width.version, c.width.doubleReals);
  const WrittenScene whole = WriteSceneWithLayout(s);
  const std::vector<uint8_t> countBlock(whole.bytes.end() - whole.layout.countBlockSize, whole.bytes.end());
  std::vector<uint8_t> bytes;  // one buffer for every cut file: fresh memory costs more than the reads
  const std::vector<int64_t>& records = whole.layout.recordStart[static_cast<size_t>(c.section)];
  const int64_t start = whole.layout.sectionStart[static_cast<size_t>(c.section)];
  const int64_t windows[] = {records[999] - whole.layout.countBlockSize, start + kChunk - whole.layout.countBlockSize,
                             start + kChunk, records[kLargeRecord]};
  for (int64_t centre : windows) {
    // Wider than the largest fixed record, so the cuts fall at every byte of a record.
    for (int64_t at = centre - 16; at < centre + 16; ++at) {
      bytes.assign(whole.bytes.begin(), whole.bytes.begin() + static_cast<std::ptrdiff_t>(at));
      bytes.insert(bytes.end(), countBlock.begin(), countBlock.end());
      const std::string what = std::string(SectionName(c.section)).append(" cut at ").append(std::to_string(at));
      if (!EveryWayAlike(bytes, what)) return;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Widths, LoaderBulkCuts, ::testing::ValuesIn(CutCases()), CutName);

// Damage deep inside the sections, past the first chunk: the record refused and its line are
// those of reading value by value.
TEST_P(LoaderBulkFiles, DamagedRecordsPastTheFirstChunkEndAsValueByValue) {
  const WidthCase c = GetParam();
  const SceneDesc s = BulkScene(c.version, c.doubleReals);
  struct Case {
    const char* what;
    Section section;
    int32_t record;
    Field field;
    int32_t value;
    int32_t occurrence;
    std::string refusal;  // where the refusal line puts it; empty: the file is read
  };
  // Records and corner counts in units of the records of 32 KiB, so that the damage stays past the
  // first chunk and the counts past a chunk stay larger than one.
  const auto r = [](int32_t record) { return record * kPerChunk; };
  const auto at = [](int32_t record) { return "record " + std::to_string(record * kPerChunk); };
  const Case cases[] = {
      {"uvw corners huge", Section::Uvw, r(1500), Field::CornerCount, 1 << 30, 0, "section Uvw, " + at(1500)},
      {"uvw corners negative", Section::Uvw, r(2100), Field::CornerCount, -1, 0, "section Uvw, " + at(2100)},
      // Read value by value, then the next corner count comes from inside the pairs.
      {"uvw corners past a chunk", Section::Uvw, r(1500), Field::CornerCount, r(5000), 0,
       "section Uvw, record " + std::to_string(r(1500) + 1)},
      {"polygon corners negative", Section::Polygon, r(1300), Field::CornerCount, -4, 0, "section Polygon, " + at(1300)},
      {"polygon corners past the file", Section::Polygon, r(1300), Field::CornerCount, 1 << 28, 0,
       "section Polygon, " + at(1300)},
      {"polygon corners past a chunk", Section::Polygon, r(1000), Field::CornerCount, r(8200), 0,
       "section Polygon, " + at(1000)},
      {"polygon point past the end", Section::Polygon, r(1500) + 1, Field::PointIndex, kPoints, 2,
       "section Polygon, record " + std::to_string(r(1500) + 1)},
      {"polygon point negative", Section::Polygon, r(2400), Field::PointIndex, -1, 0, "section Polygon, " + at(2400)},
      {"polygon shader past the end", Section::Polygon, r(1800), Field::ShaderIndex, 99, 0,
       "section Polygon, " + at(1800)},
      {"polygon element negative", Section::Polygon, r(1200), Field::ElementIndex, -5, 0,
       "section Polygon, " + at(1200)},
      // A record of one corner is dropped before its indices are checked.
      {"dropped polygon with an index past the end", Section::Polygon, r(1200) + 7, Field::PointIndex, 99999, 0, ""},
  };
  for (const Case& d : cases) {
    Damage damage;
    damage.Set(d.section, d.record, d.field, d.value, d.occurrence);
    Outcome o;
    EveryWayAlike(WriteScene(s, damage), d.what, {}, &o);
    if (d.refusal.empty()) {
      EXPECT_EQ(o.result, 0) << d.what;
    } else {
      EXPECT_EQ(o.result, kWrongValue) << d.what;
      EXPECT_TRUE(ConsoleHas({"damaged file refused", d.refusal})) << d.what;
    }
  }
}

// A cancel at every progress check of the read: every way stops at the same record.
TEST_P(LoaderBulkFiles, ACancelAtAnyCheckStopsAtTheSameRecord) {
  const WidthCase c = GetParam();
  const std::vector<uint8_t> bytes = WriteScene(BulkScene(c.version, c.doubleReals));
  std::vector<host::Int32> keys;
  for (int checks = 0;; ++checks) {
    std::vector<host::Int32> script = keys;
    script.push_back(host::KEY_ESC);
    Outcome o;
    if (!EveryWayAlike(bytes, std::string("cancel at check ").append(std::to_string(checks)), script, &o)) return;
    if (o.result != kUserBreak) {
      EXPECT_GT(checks, 20);  // every section's checks were reached first
      break;
    }
    keys.push_back('a');
    ASSERT_LT(checks, 200);
  }
}

INSTANTIATE_TEST_SUITE_P(Widths, LoaderBulkFiles, ::testing::ValuesIn(kWidths), WidthName);

}  // namespace
