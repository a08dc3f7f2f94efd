// The map of the file layout that the import fuzzer mutates by: it agrees with the tests'
// writer on where every record of every version lies, and a file it takes as readable is read
// by the reader to its end, after mutations and after repairs alike. A map that drifted from the
// format would quietly let most fuzzed inputs die in the reader.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "loader_fixture.h"
#include "scene_mutator.h"
#include "scene_writer.h"
#include "seed_scenes.h"

namespace {

using kelvo_test::SceneFileTest;
using scenefuzz::Layout;

// The writer's section order is the map's.
static_assert(static_cast<int>(testscene::Section::Count) == scenefuzz::kSecCount);

Layout Map(const std::vector<uint8_t>& bytes) {
  Layout layout;
  EXPECT_TRUE(scenefuzz::ReadLayout(bytes.data(), bytes.size(), layout));
  return layout;
}

TEST(SceneLayoutMap, FindsEveryRecordWhereTheWriterPutIt) {
  for (int32_t version : testscene::kAcceptedVersions) {
    for (bool wide : {true, false}) {
      SCOPED_TRACE(testscene::VersionLabel(version) + (wide ? " float64" : " float32"));
      const testscene::WrittenScene written = testscene::WriteSceneWithLayout(testscene::SmallScene(version, wide));
      const Layout layout = Map(written.bytes);
      EXPECT_TRUE(layout.complete);
      EXPECT_EQ(layout.real, wide ? 8u : 4u);
      EXPECT_EQ(static_cast<int64_t>(layout.headerEnd), written.layout.headerEnd);
      EXPECT_EQ(static_cast<int64_t>(layout.countsAt), written.layout.countBlockStart);
      for (int s = 0; s < scenefuzz::kSecCount; ++s) {
        SCOPED_TRACE(testscene::SectionName(static_cast<testscene::Section>(s)));
        std::vector<int64_t> starts;
        for (const auto& record : layout.records[static_cast<size_t>(s)]) {
          starts.push_back(static_cast<int64_t>(record.first));
        }
        EXPECT_EQ(starts, written.layout.recordStart[static_cast<size_t>(s)]);
        if (scenefuzz::HasSection(layout, s)) {
          EXPECT_EQ(static_cast<int64_t>(layout.sectionEnd[static_cast<size_t>(s)]),
                    written.layout.SectionEnd(static_cast<testscene::Section>(s)));
        }
      }
    }
  }
}

class SceneMutations : public SceneFileTest {
 protected:
  // Reads the bytes as the driver does: the reader's result, then the driver's own refusal of
  // texture coordinates that do not match the polygons.
  host::Int32 Read(const std::vector<uint8_t>& bytes) {
    host::test::Reset();
    OpenBytes(bytes);
    const host::Int32 code = LoadOpened();
    if (code == 0 && loader->uvwStored != loader->polygonStored) return -1;
    return code;
  }

  // A file the map takes as readable must be read to its end.
  void ExpectReadWhenReadable(const std::vector<uint8_t>& bytes, const std::string& what) {
    Layout layout;
    if (!scenefuzz::ReadLayout(bytes.data(), bytes.size(), layout) || !scenefuzz::LooksReadable(bytes, layout)) {
      return;
    }
    ++readable_;
    EXPECT_EQ(Read(bytes), 0) << what << " looks readable but is refused";
  }

  int readable_ = 0;
};

// Every seed, mutated again and again: whatever the map still takes as readable the reader reads.
TEST_F(SceneMutations, KeepFilesThatLookReadableReadable) {
  std::minstd_rand rng(20240);
  int mutated = 0;
  for (const auto& [name, seed] : testscene::SeedScenes()) {
    std::vector<uint8_t> bytes = seed;
    for (int round = 0; round < 8; ++round) {
      if (!scenefuzz::MutateScene(bytes, 1 << 16, rng)) break;
      ++mutated;
      ExpectReadWhenReadable(bytes, name + " after " + std::to_string(round + 1) + " mutations");
    }
  }
  EXPECT_GT(mutated, 200);
  EXPECT_GT(readable_, mutated / 2) << "most mutations keep the file readable";
}

// The damaged seeds, and mutations that break the layout, are mended into files the reader
// reads; only a file whose header cannot be found stays as it is.
TEST_F(SceneMutations, RepairsMakeEveryMappableFileReadable) {
  std::minstd_rand rng(7);
  int repaired = 0;
  for (const auto& [name, seed] : testscene::SeedScenes()) {
    std::vector<uint8_t> bytes = seed;
    scenefuzz::RepairScene(bytes);
    Layout layout;
    if (!scenefuzz::ReadLayout(bytes.data(), bytes.size(), layout)) continue;
    EXPECT_TRUE(scenefuzz::LooksReadable(bytes, layout)) << name;
    ExpectReadWhenReadable(bytes, name + " repaired");
    ++repaired;
  }
  EXPECT_GE(repaired, static_cast<int>(testscene::SeedScenes().size()) - 4);

  // Records cut short and counts that do not fit, then repaired.
  const std::vector<uint8_t> sound = testscene::WriteScene(testscene::SmallScene());
  const Layout layout = Map(sound);
  for (const size_t cut : {layout.records[scenefuzz::kElement][1].first + 3, layout.records[scenefuzz::kLight][0].second - 1,
                           layout.records[scenefuzz::kPolygon][2].first + 9}) {
    SCOPED_TRACE(cut);
    std::vector<uint8_t> bytes(sound.begin(), sound.begin() + static_cast<std::ptrdiff_t>(cut));
    bytes.insert(bytes.end(), sound.begin() + static_cast<std::ptrdiff_t>(layout.countsAt), sound.end());
    EXPECT_NE(Read(bytes), 0);
    EXPECT_TRUE(scenefuzz::RepairScene(bytes));
    const Layout mended = Map(bytes);
    EXPECT_TRUE(scenefuzz::LooksReadable(bytes, mended));
    EXPECT_EQ(Read(bytes), 0);
  }
}

}  // namespace
