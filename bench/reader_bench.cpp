// Reader benchmark: a generated building of at least a million source polygons, written once with
// float32 and once with float64 reals, read by the scene-file reader as the import driver runs it
// (ReadInfo, then ReadScene) and, for comparison, read plainly into memory in one go.
//
//   reader_bench [--polygons N] [--storeys N] [--detail N] [--runs N]
//
// Printed per file: its size; "plain s", the best time of reading the whole file into one buffer
// (opening the file and allocating the buffer included, as the reader allocates its arrays);
// "in use s", the best time of the read alone into a buffer already allocated and touched;
// "reader s", the best time of ReadInfo + ReadScene (opening the file and the release of the
// scene data not included), each run in a process of its own, as an import starts in the host;
// the ratios of the reader to both; and the peak resident memory of each phase: the
// process's high-water mark (VmHWM) after the phase, minus the resident memory when the phase
// began, with the high-water mark reset before the phase (/proc/self/clear_refs). Where the reset
// is not allowed, the figures are the growth of the lifetime peak (getrusage) and say so.
// Files are read from the page cache: one plain read warms it before the timed runs.
//
// Why a process of its own: the plain reads must give their memory back before the reader's
// phase starts, or it would count as resident; giving the heap's freed pages back to the system
// while the process runs is what the host's memory manager never does (it keeps them for reuse),
// and the pages touched again after that come back one small page at a time.
//
//   reader_bench --read FILE    (the child process of the others) one run of the reader, printed
//                               as one "read" line
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "host/file.h"
#include "host/testing.h"
#include "import_c4d_Loader.h"
#include "import_c4d_Settings.h"
#include "bench_util.h"
#include "sample_building.h"
#include "scene_writer.h"

namespace {

using benchutil::Clock;
using benchutil::IntArg;
using benchutil::Seconds;
using benchutil::StatusKb;
using benchutil::StringArg;

// The most time the reader may take against a plain read of the file into memory already in use.
constexpr double kMostInUseRatio = 10.0;

bool ResetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.flush();
  return static_cast<bool>(clear);
}

long LifetimePeakKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Peak memory of one phase, in kB above the resident memory at its start.
class PeakMeter {
 public:
  PeakMeter() {
    malloc_trim(0);  // freed memory of an earlier phase must not count as resident at the start
    resettable_ = ResetPeak();
    start_ = StatusKb("VmRSS");
    lifetimeStart_ = LifetimePeakKb();
  }
  long GrowthKb() const {
    if (resettable_) return StatusKb("VmHWM") - start_;
    return LifetimePeakKb() - std::max(lifetimeStart_, start_);
  }
  bool Resettable() const { return resettable_; }

 private:
  bool resettable_ = false;
  long start_ = 0;
  long lifetimeStart_ = 0;
};

struct Result {
  double plainSeconds = 1e30;
  double inUseSeconds = 1e30;
  double readerSeconds = 1e30;
  long plainPeakKb = 0;
  long readerPeakKb = 0;
  long long fileBytes = 0;
  int polygonsStored = 0;
  bool exactPeak = true;
};

bool PlainRead(const std::string& path, double& seconds, long& peakKb) {
  const PeakMeter meter;
  const auto start = Clock::now();
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  std::fseek(f, 0, SEEK_END);
  const long size = std::ftell(f);
  std::fseek(f, 0, SEEK_SET);
  std::vector<unsigned char> bytes(static_cast<size_t>(size));
  const size_t got = std::fread(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  seconds = Seconds(start);
  peakKb = meter.GrowthKb();
  return got == bytes.size();
}

// The plain read into memory already in use: the buffer is allocated and touched before the
// clock starts, so only the copy out of the page cache is timed.
bool PlainReadInUse(const std::string& path, double& seconds) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  std::fseek(f, 0, SEEK_END);
  const long size = std::ftell(f);
  std::fseek(f, 0, SEEK_SET);
  std::vector<unsigned char> bytes(static_cast<size_t>(size), 1);
  const auto start = Clock::now();
  const size_t got = std::fread(bytes.data(), 1, bytes.size(), f);
  seconds = Seconds(start);
  std::fclose(f);
  return got == bytes.size();
}

// Generates the building and writes both files in a child process, so that the measuring
// process starts with a small heap: freed generator memory would otherwise serve the buffers
// of the measured phases from pages already resident.
bool WriteFiles(const testscene::BuildingOptions& options, const std::string (&paths)[2]) {
  std::fflush(stdout);
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    const auto start = Clock::now();
    testscene::SceneDesc desc = testscene::SampleBuilding(options);
    std::printf("Building: %d storeys, %d x %d bays, detail %d: %zu source polygons, %zu points, %zu elements, "
                "%zu lights (generated in %.2f s)\n",
                options.storeys, options.bays, options.bays, options.detail, desc.polygons.size(),
                desc.points.size(), desc.elements.size(), desc.lights.size(), Seconds(start));
    std::fflush(stdout);
    for (int wide = 0; wide < 2; ++wide) {
      desc.header.doubleReals = wide == 1;
      if (!testscene::SaveScene(paths[wide], desc)) _exit(1);
    }
    _exit(0);
  }
  int status = 0;
  return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// One run of the reader as the import driver uses it; the code of the first failing step.
host::Int32 ReaderRead(const std::string& path, double& seconds, long& peakKb, int& polygons) {
  host::test::Reset();
  const PeakMeter meter;
  const host::FileName name(path.c_str());
  host::File* file = host::File::Alloc();
  if (file == nullptr || !file->Open(name, host::FILEOPEN::READ, host::BYTEORDER::V_INTEL)) {
    host::File::Free(file);
    return -1;
  }
  unsigned char first[64] = {};
  file->ReadBytes(first, sizeof first, true);
  host::Int32 code = cLoader::IsSceneFile(name, first, sizeof first) ? 0 : 10008;
  if (code == 0) {
    cSettings settings;
    settings.sceneFile = name;
    cLoader loader(file, settings);
    const auto start = Clock::now();
    code = loader.ReadInfo();
    if (code == 0) code = loader.ReadScene();
    seconds = Seconds(start);
    peakKb = meter.GrowthKb();
    polygons = loader.polygonStored;
  }
  host::File::Free(file);
  host::test::Reset();
  return code;
}

// A run of the reader in a fresh process of this program; the code of the first failing step, or
// -1 when the process gave no result.
host::Int32 ReaderReadApart(const char* self, const std::string& path, double& seconds, long& peakKb, int& polygons,
                            bool& exactPeak) {
  const std::string command = std::string(self) + " --read " + path;
  std::fflush(stdout);
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  host::Int32 code = -1;
  char line[256];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    int c = 0;
    int exact = 0;
    if (std::sscanf(line, "read %d %lf %ld %d %d", &c, &seconds, &peakKb, &polygons, &exact) == 5) {
      code = c;
      exactPeak = exact != 0;
    }
  }
  if (pclose(pipe) != 0 && code == 0) code = -1;
  return code;
}

int ReadOnce(const std::string& path) {
  host::test::Reset();
  host::test::SetConsoleEcho(nullptr);  // the reader's count log stays out of the figures
  host::test::SetStatusEcho(nullptr);
  double seconds = 0;
  long peakKb = 0;
  int polygons = 0;
  const host::Int32 code = ReaderRead(path, seconds, peakKb, polygons);
  std::printf("read %d %.6f %ld %d %d\n", static_cast<int>(code), seconds, peakKb, polygons,
              PeakMeter().Resettable() ? 1 : 0);
  return code == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  host::StartWithMemoryPolicy(argv);
  const std::string readOnly = StringArg(argc, argv, "--read");
  if (!readOnly.empty()) return ReadOnce(readOnly);
  const int target = IntArg(argc, argv, "--polygons", 1000000);
  const int runs = std::max(1, IntArg(argc, argv, "--runs", 3));
  testscene::BuildingOptions base;
  base.storeys = IntArg(argc, argv, "--storeys", 6);
  base.detail = IntArg(argc, argv, "--detail", 1);

  host::test::Reset();
  host::test::SetConsoleEcho(nullptr);  // the reader's count log stays out of the figures
  host::test::SetStatusEcho(nullptr);

  const testscene::BuildingOptions options = testscene::OptionsForPolygons(target, base);
  const std::string stem = "/tmp/reader_bench_" + std::to_string(getpid());
  const std::string paths[2] = {stem + "_f32.KELVO", stem + "_f64.KELVO"};
  if (!WriteFiles(options, paths)) {
    std::fprintf(stderr, "reader_bench: cannot write the scene files\n");
    return 1;
  }

  Result results[2];
  for (int wide = 0; wide < 2; ++wide) {
    Result& r = results[wide];
    double s = 0;
    long kb = 0;
    if (!PlainRead(paths[wide], s, kb)) {  // warms the page cache
      std::fprintf(stderr, "reader_bench: cannot read %s\n", paths[wide].c_str());
      return 1;
    }
    for (int run = 0; run < runs; ++run) {
      if (!PlainRead(paths[wide], s, kb)) return 1;
      r.plainSeconds = std::min(r.plainSeconds, s);
      double inUse = 0;
      if (!PlainReadInUse(paths[wide], inUse)) return 1;
      r.inUseSeconds = std::min(r.inUseSeconds, inUse);
      r.plainPeakKb = std::max(r.plainPeakKb, kb);
      bool exact = true;
      const host::Int32 code = ReaderReadApart(argv[0], paths[wide], s, kb, r.polygonsStored, exact);
      r.exactPeak = r.exactPeak && exact;
      if (code != 0) {
        std::fprintf(stderr, "reader_bench: the reader refused %s with %d\n", paths[wide].c_str(), code);
        return 1;
      }
      r.readerSeconds = std::min(r.readerSeconds, s);
      r.readerPeakKb = std::max(r.readerPeakKb, kb);
    }
    r.exactPeak = r.exactPeak && PeakMeter().Resettable();
    std::ifstream file(paths[wide], std::ios::binary | std::ios::ate);
    r.fileBytes = static_cast<long long>(file.tellg());
  }
  for (const auto& path : paths) std::remove(path.c_str());

  std::printf("\n%-8s %10s %9s %9s %9s %7s %7s %14s %15s %14s\n", "reals", "file MB", "plain s", "in use s",
              "reader s", "ratio", "ratio2", "plain peak MB", "reader peak MB", "polygons read");
  bool met = true;
  for (int wide = 0; wide < 2; ++wide) {
    const Result& r = results[wide];
    const double inUseRatio = r.readerSeconds / r.inUseSeconds;
    met = met && inUseRatio <= kMostInUseRatio;
    std::printf("%-8s %10.1f %9.3f %9.3f %9.3f %7.1f %7.*f %14.1f %15.1f %14d\n", wide ? "float64" : "float32",
                r.fileBytes / 1048576.0, r.plainSeconds, r.inUseSeconds, r.readerSeconds,
                r.readerSeconds / r.plainSeconds, benchutil::Decimals(inUseRatio, kMostInUseRatio, true, 1), inUseRatio,
                r.plainPeakKb / 1024.0, r.readerPeakKb / 1024.0,
                r.polygonsStored);
  }
  std::printf("\nratio: reader / plain read; ratio2: reader / plain read into memory already in use (target at "
              "most %.0f: %s).\n", kMostInUseRatio, met ? "met" : "NOT met");
  std::printf("allocator: %s\n", host::test::MemoryPolicy());
  std::printf("\nTimes: best of %d runs. Peak: resident memory high-water mark of the phase above its start%s.\n", runs,
              results[0].exactPeak ? "" : " (lifetime peak growth: the high-water mark could not be reset)");
  return 0;
}
