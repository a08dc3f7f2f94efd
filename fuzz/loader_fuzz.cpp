// Fuzzes the scene-file reader the way the import driver runs it: the file test on the first
// 64 bytes, ReadInfo, then ReadScene, and the release of everything read. Each scene file is read
// three times, with the large sections in chunks, in chunks fetched ahead by the reader's helpers
// (whatever the file's size, with a small ring) and value by value; the reads must end alike
// (code, console, counters, geometry records and the file's state), else the input aborts.
// The host file reads only real files, so each input goes through a file of this process.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "host/file.h"
#include "host/testing.h"
#include "import_c4d_Loader.h"
#include "import_c4d_Settings.h"

namespace {

std::string& InputPath() {
  static std::string path = "/tmp/loader_fuzz_" + std::to_string(getpid()) + ".KELVO";
  return path;
}

bool WriteInput(const uint8_t* data, size_t size) {
  std::FILE* f = std::fopen(InputPath().c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  host::test::Reset();
  std::atexit([] { std::remove(InputPath().c_str()); });
  return 0;
}

namespace {

// What one read leaves behind, for comparing the two ways of reading.
struct ReadOutcome {
  host::Int32 result = 0;
  std::vector<std::string> console;
  std::vector<host::Int64> counters;
  std::vector<unsigned char> records;
};

template <typename T>
void AppendBytes(std::vector<unsigned char>& out, const T* items, host::Int64 count) {
  if (count <= 0) return;
  const auto* bytes = reinterpret_cast<const unsigned char*>(items);
  out.insert(out.end(), bytes, bytes + static_cast<size_t>(count) * sizeof(T));
}

// false when the file is no scene file (nothing to compare).
enum class Way { kChunks, kChunksAhead, kValues };

bool ReadOnce(const host::FileName& name, Way way, ReadOutcome& out) {
  host::test::Reset();  // drops the console lines and status calls of the previous read
  host::File* file = host::File::Alloc();
  if (file == nullptr) return false;
  bool scene = false;
  if (file->Open(name, host::FILEOPEN::READ, host::BYTEORDER::V_INTEL)) {
    unsigned char first[64] = {};
    file->ReadBytes(first, sizeof first, true);
    scene = cLoader::IsSceneFile(name, first, sizeof first);
    if (scene) {
      cSettings settings;
      settings.sceneFile = name;
      cLoader loader(file, settings);
      loader.bulkReads = way != Way::kValues;
      if (way == Way::kChunksAhead) {
        loader.readAheadFrom = 0;
        loader.readAheadPieceBytes = 2 * cLoader::kRecordChunkBytes / ReadAheadPlan::kRingPieces;
      } else {
        loader.readAheadFrom = std::numeric_limits<host::Int64>::max();
      }
      out.result = loader.ReadInfo();
      if (out.result == 0) out.result = loader.ReadScene();
      out.console = host::test::ConsoleLines();
      out.counters = {loader.pointRead,     loader.normalRead,  loader.uvwStored,   loader.uvwCapacity,
                      loader.polygonStored, loader.polygonCapacity, loader.fanTriangles, loader.cornerTotal,
                      loader.lightRead,     loader.cameraRead,  file->GetPosition(),
                      static_cast<host::Int64>(file->GetError())};
      AppendBytes(out.records, loader.points.get(), loader.pointRead);
      AppendBytes(out.records, loader.normals.get(), loader.normalRead);
      AppendBytes(out.records, loader.polygons.get(), loader.polygonStored);
      for (host::Int32 i = 0; i < loader.uvwStored; ++i) {
        const AcUvw& uvw = loader.uvws[i];
        AppendBytes(out.records, &uvw.cornerCount, 1);
        AppendBytes(out.records, uvw.corners, uvw.cornerCount);
      }
    }
  }
  host::File::Free(file);
  return scene;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!WriteInput(data, size)) return 0;
  const host::FileName name(InputPath().c_str());
  ReadOutcome chunks;
  ReadOutcome ahead;
  ReadOutcome values;
  if (!ReadOnce(name, Way::kChunks, chunks)) return 0;
  ReadOnce(name, Way::kChunksAhead, ahead);
  ReadOnce(name, Way::kValues, values);
  const auto alike = [&values](const ReadOutcome& read) {
    return read.result == values.result && read.console == values.console && read.counters == values.counters &&
           read.records == values.records;
  };
  if (!alike(chunks) || !alike(ahead)) {
    std::fprintf(stderr,
                 "loader_fuzz: the chunked read ends with %d, the one fetched ahead with %d, the value-by-value read "
                 "with %d, or their records, counters or console differ\n",
                 static_cast<int>(chunks.result), static_cast<int>(ahead.result), static_cast<int>(values.result));
    std::abort();
  }
  return 0;
}
