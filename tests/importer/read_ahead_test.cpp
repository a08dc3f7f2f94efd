// The helpers of the large sections on their own: the ring of bytes fetched ahead gives a file's
// bytes exactly, in order and round its end, and refuses what it let go of or never holds; the
// walks of the fanned sections answer only for the start they were made from. (Their use by the
// reader, against reading every value on its own, is in the reader's chunk tests.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "host/host.h"
#include "host/testing.h"
#include "import_c4d_ReadAhead.h"
#include "loader_fixture.h"

using kelvo_test::SceneFileTest;

namespace {

// Small pieces, so that the ring (eight of them) comes round several times in a small file.
constexpr host::Int64 kPiece = 4096;
constexpr host::Int64 kRing = kPiece * ReadAheadPlan::kRingPieces;

class ReadAheadTest : public SceneFileTest {
 protected:
  // Writes the bytes as a file of this test; its name.
  host::FileName Save(const std::vector<uint8_t>& bytes) {
    OpenBytes(bytes);
    return settings.sceneFile;
  }
};

std::vector<uint8_t> Pattern(size_t size) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>((i * 7 + i / 251) % 256);
  return bytes;
}

TEST_F(ReadAheadTest, TheRingGivesTheFileBytesInOrderRoundItsEndAndNothingElse) {
  const std::vector<uint8_t> bytes = Pattern(static_cast<size_t>(5 * kRing + 123));
  ReadAheadPlan plan;
  plan.start = 1000;
  plan.pieceBytes = kPiece;
  auto ahead = cReadAhead::Start(Save(bytes), plan);
  ASSERT_NE(ahead, nullptr);
  // Reads of every size up to two pieces, each keeping a few bytes before it as a chunk does.
  std::vector<uint8_t> got(static_cast<size_t>(3 * kPiece));
  host::Int64 at = plan.start;
  for (host::Int64 n = 1; at < static_cast<host::Int64>(bytes.size()); n = n % (2 * kPiece) + 997) {
    const host::Int64 count = std::min<host::Int64>(n, static_cast<host::Int64>(bytes.size()) - at);
    ASSERT_TRUE(ahead->Take(at, got.data(), count, at - 5)) << "at " << at;
    ASSERT_TRUE(std::equal(got.begin(), got.begin() + count, bytes.begin() + at)) << "at " << at;
    at += count;
  }
  const host::Int64 end = static_cast<host::Int64>(bytes.size());
  EXPECT_FALSE(ahead->Take(end - 10, got.data(), 11, end - 10)) << "past the end";
  EXPECT_FALSE(ahead->Take(plan.start - 1, got.data(), 1, plan.start - 1)) << "before the start";
  EXPECT_FALSE(ahead->Take(end - kRing, got.data(), 1, end - kRing)) << "let go of";
  // What the ring still holds it still gives.
  ASSERT_TRUE(ahead->Take(end - 5, got.data(), 5, end - 5));
  EXPECT_TRUE(std::equal(got.begin(), got.begin() + 5, bytes.end() - 5));
  // A keep point further back than an earlier one brings back nothing that was let go of.
  ASSERT_TRUE(ahead->Take(end - 5, got.data(), 5, plan.start));
  EXPECT_FALSE(ahead->Take(end - kRing, got.data(), 1, end - kRing)) << "let go of, kept from further back";
}

TEST_F(ReadAheadTest, AFetchThatEndsEarlyGivesNoByteThatItDidNotRead) {
  const std::vector<uint8_t> bytes = Pattern(static_cast<size_t>(3 * kRing));
  const host::FileName name = Save(bytes);
  ReadAheadPlan plan;
  plan.pieceBytes = kPiece;
  // The fetch's reading of the file (opened first) reads nothing past a byte inside a piece.
  const host::Int64 cut = 2 * kPiece + 100;
  host::test::CutNextFileReadAt(cut);
  auto ahead = cReadAhead::Start(name, plan);
  ASSERT_NE(ahead, nullptr);
  std::vector<uint8_t> got(static_cast<size_t>(cut));
  ASSERT_TRUE(ahead->Take(0, got.data(), cut, 0));
  EXPECT_TRUE(std::equal(got.begin(), got.end(), bytes.begin()));
  EXPECT_FALSE(ahead->Take(cut - 50, got.data(), 100, cut - 50)) << "across the cut";
  EXPECT_FALSE(ahead->Take(cut, got.data(), 1, cut)) << "just past the cut";
}

TEST_F(ReadAheadTest, TheRingRefusesMoreThanItHoldsAtOnceInsteadOfWaiting) {
  const std::vector<uint8_t> bytes = Pattern(static_cast<size_t>(3 * kRing));
  ReadAheadPlan plan;
  plan.pieceBytes = kPiece;
  auto ahead = cReadAhead::Start(Save(bytes), plan);
  ASSERT_NE(ahead, nullptr);
  std::vector<uint8_t> got(static_cast<size_t>(kRing + 1));
  EXPECT_FALSE(ahead->Take(0, got.data(), kRing + 1, 0));
  ASSERT_TRUE(ahead->Take(0, got.data(), kRing, 0));
  EXPECT_TRUE(std::equal(got.begin(), got.begin() + kRing, bytes.begin()));
}

// Little-endian words of a fanned section, as the scene file holds them.
void Put(std::vector<uint8_t>& bytes, int32_t value, int times = 1) {
  for (int t = 0; t < times; ++t) {
    const auto v = static_cast<uint32_t>(value);
    bytes.insert(bytes.end(), {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                               static_cast<uint8_t>(v >> 24)});
  }
}

// 16 bytes before the points, two points of float32, then texture coordinates, a normal and
// polygons; uvwCount counts are given (the last one as asked), the polygons' 3.
struct FanFile {
  std::vector<uint8_t> bytes;
  ReadAheadPlan plan;
  host::Int64 uvwStart = 0;
  host::Int64 polygonStart = 0;
};

FanFile MakeFanFile(int32_t lastUvwCount) {
  FanFile f;
  f.bytes.assign(16 + 2 * 12, 0xAB);
  f.uvwStart = static_cast<host::Int64>(f.bytes.size());
  // A triangle, a fan of six corners (four triangles), a dropped record and the last one.
  for (const int32_t m : {3, 6, 0, lastUvwCount}) {
    Put(f.bytes, m);
    if (m > 0 && m < 100) Put(f.bytes, 0x3F800000, 2 * m);  // (1, 1) per corner
  }
  Put(f.bytes, 0, 3);  // the normal
  f.polygonStart = static_cast<host::Int64>(f.bytes.size());
  // Shader, element and corners: a fan of five (three triangles), a dropped pair, a quad.
  for (const int32_t m : {5, 2, 4}) {
    Put(f.bytes, 0, 2);
    Put(f.bytes, m);
    for (int32_t k = 0; k < m; ++k) Put(f.bytes, k);
  }
  f.plan.start = 16;
  f.plan.pointBytes = 2 * 12;
  f.plan.uvwCount = 4;
  f.plan.uvwPairBytes = 8;
  f.plan.normalBytes = 12;
  f.plan.polygonCount = 3;
  f.plan.pieceBytes = kPiece;
  return f;
}

TEST_F(ReadAheadTest, TheWalksCountTheStoredRecordsForTheirOwnStartOnly) {
  const FanFile f = MakeFanFile(4);
  auto ahead = cReadAhead::Start(Save(f.bytes), f.plan);
  ASSERT_NE(ahead, nullptr);
  EXPECT_EQ(ahead->Scanned(cReadAhead::Section::kUvws, f.uvwStart), std::optional<host::Int64>(1 + 4 + 0 + 1));
  EXPECT_EQ(ahead->Scanned(cReadAhead::Section::kUvws, f.uvwStart + 4), std::nullopt);
  EXPECT_EQ(ahead->Scanned(cReadAhead::Section::kPolygons, f.polygonStart), std::optional<host::Int64>(3 + 0 + 1));
  EXPECT_EQ(ahead->Scanned(cReadAhead::Section::kPolygons, f.polygonStart - 12), std::nullopt);
}

TEST_F(ReadAheadTest, AWalkThatMeetsAnImpossibleCountStopsThereAndMakesNoWalkAfterIt) {
  // The last texture-coordinate record claims more corners than the file holds: the reader's
  // own walk stops there with what it counted before, and so does the walk ahead; where the
  // polygons start is then unknown.
  const FanFile f = MakeFanFile(1 << 28);
  auto ahead = cReadAhead::Start(Save(f.bytes), f.plan);
  ASSERT_NE(ahead, nullptr);
  EXPECT_EQ(ahead->Scanned(cReadAhead::Section::kUvws, f.uvwStart), std::optional<host::Int64>(1 + 4 + 0));
  EXPECT_EQ(ahead->Scanned(cReadAhead::Section::kPolygons, f.polygonStart), std::nullopt);
}

TEST_F(ReadAheadTest, AWalkEndsWhereTheFileReadsNothingMoreWithWhatItCountedBefore) {
  // The file's length still says more, as for a file cut short after it was opened: the walk
  // ends there rather than asking for the same bytes again.
  const FanFile f = MakeFanFile(4);
  const host::FileName name = Save(f.bytes);
  // Inside the fan's corners: the triangle (28 bytes) and the fan's count are read.
  host::test::CutNextFileReadAt(f.uvwStart + 28 + 4 + 10);
  host::File cut;
  ASSERT_TRUE(cut.Open(name, host::FILEOPEN::READ, host::BYTEORDER::V_INTEL));
  std::vector<unsigned char> window(64);
  const FanScan scan = ScanFanSection(cut, f.uvwStart, f.plan.uvwCount, 0, f.plan.uvwPairBytes, window.data(),
                                      static_cast<host::Int64>(window.size()));
  EXPECT_EQ(scan.end, -1);
  EXPECT_EQ(scan.stored, 1 + 4);
}

TEST_F(ReadAheadTest, AFileThatDoesNotOpenAgainStartsNoHelpers) {
  const host::FileName name = Save(Pattern(1000));
  // The plan of an import: with the file opening again, its helpers start.
  EXPECT_NE(cReadAhead::Start(name, ReadAheadPlan{}), nullptr);
  host::test::FailNextFileOpen(host::FILEERROR::OPEN);
  EXPECT_EQ(cReadAhead::Start(name, ReadAheadPlan{}), nullptr);
}

}  // namespace
