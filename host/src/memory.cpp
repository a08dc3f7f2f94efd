#include "host/memory.h"

#include <malloc.h>
#include <sys/mman.h>

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "host/testing.h"
#include "internal.h"

namespace host {
namespace {

struct Injection {
  Int64 skip = 0;   // successful allocations still to come before failures start
  Int64 fail = 0;   // allocations that fail after that
};

// No machine the host runs on can give more than this; refusing larger requests up front gives
// callers the same clean failure everywhere (sanitizer allocators abort on such sizes instead).
constexpr std::size_t kLargestBlock = std::size_t{1} << 39;

// The memory manager's policy, as a real host's behaves for large scenes: freed memory stays with
// the process for the next request instead of going back to the system at once (the system's
// fresh pages cost a fault each), and large blocks come from mappings of their own that ask for
// huge pages, kept (without their pages) after their release for a later block of about their size.
//
// Every block starts with a header that says where it came from (not in sanitizer builds).
constexpr std::size_t kHeader = 64;  // keeps the caller's block aligned for any type
constexpr std::size_t kLargeBlock = std::size_t{4} << 20;
constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kKeptLargeBytes = std::size_t{1} << 30;  // released large mappings kept at most
constexpr std::size_t kKeptLargeCount = 16;
constexpr int kHeapTrimThreshold = 256 << 20;  // freed heap memory kept before any goes back
constexpr int kHeapMmapThreshold = 4 << 20;    // below the large blocks: the heap serves them
// A cleared block up to this size is taken like an uncleared one and cleared here: the C library's
// calloc passes by its cache of freed small blocks, and a scene's many small blocks (container
// entries, map nodes) came back through its slower path, which cost more than the clearing. A
// larger block keeps calloc, which leaves fresh pages untouched.
constexpr std::size_t kSmallBlock = 1024 - kHeader;  // with its header, what that cache serves
// A shrink that keeps at least kMildShrinkKeeps / kMildShrinkOf of a heap block leaves it in place.
constexpr std::size_t kMildShrinkKeeps = 3;
constexpr std::size_t kMildShrinkOf = 4;
// The C library's setting that puts its heap on huge pages (read once, when a process starts).
constexpr const char* kHeapHugePages = "glibc.malloc.hugetlb=1";
// And the one that lets each thread keep this many freed small blocks of each size for its next
// requests (7 by default): a light's parameter tree takes and gives back a few hundred small
// blocks, and past the seventh of a size each went through the heap's slower path.
constexpr int kSmallBlocksKept = 256;
const std::string& SmallBlockCache() {
  static const std::string setting = "glibc.malloc.tcache_count=" + std::to_string(kSmallBlocksKept);
  return setting;
}
constexpr const char* kTunables = "GLIBC_TUNABLES";

enum class Source : std::uint32_t { Heap = 0x48454150, Mapping = 0x4D415050 };

struct Header {
  std::size_t mapped;  // bytes of the mapping (Mapping only)
  Source source;
};
static_assert(sizeof(Header) <= kHeader);

Injection g_injection;
Int64 g_reports = 0;
// The largest block asked for since the last reset, for tests that hold a reader's claims to
// the file's size. Blocks are asked for from several threads at once.
std::atomic<std::size_t> g_largest{0};

void NoteRequest(std::size_t size) {
  std::size_t largest = g_largest.load(std::memory_order_relaxed);
  while (size > largest && !g_largest.compare_exchange_weak(largest, size, std::memory_order_relaxed)) {
  }
}

bool InjectedFailure() {
  if (g_injection.fail <= 0) return false;
  if (g_injection.skip > 0) {
    --g_injection.skip;
    return false;
  }
  --g_injection.fail;
  return true;
}

bool SanitizedBuild() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
  return true;
#else
  return false;
#endif
#else
  return false;
#endif
}

// The policy is chosen once: KELVO_HOST_MEMORY=plain gives the plain one (every block from the
// C library, released at once), as does a sanitizer build, whose allocator must see every block.
bool Managed() {
  static const bool managed = [] {
    const char* choice = std::getenv("KELVO_HOST_MEMORY");
    if (SanitizedBuild() || (choice != nullptr && std::string(choice) == "plain")) return false;
    mallopt(M_TRIM_THRESHOLD, kHeapTrimThreshold);
    mallopt(M_MMAP_THRESHOLD, kHeapMmapThreshold);
    return true;
  }();
  return managed;
}

bool Tuned(const char* setting) {
  const char* tunables = std::getenv(kTunables);
  return tunables != nullptr && std::strstr(tunables, setting) != nullptr;
}

bool HeapOnHugePages() { return Tuned(kHeapHugePages); }

// Released large mappings, for reuse by a request they fit without wasting more than half.
class KeptMappings {
 public:
  // A kept mapping that fits, and its size in keptBytes (its header went with its pages).
  void* Take(std::size_t mapped, std::size_t& keptBytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::size_t best = kept_.size();
    for (std::size_t i = 0; i < kept_.size(); ++i) {
      const std::size_t size = kept_[i].second;
      if (size >= mapped && size / 2 <= mapped && (best == kept_.size() || size < kept_[best].second)) best = i;
    }
    if (best == kept_.size()) return nullptr;
    void* block = kept_[best].first;
    keptBytes = kept_[best].second;
    bytes_ -= keptBytes;
    kept_.erase(kept_.begin() + static_cast<std::ptrdiff_t>(best));
    return block;
  }
  // False when the mapping is not kept (the caller unmaps it).
  bool Keep(void* block, std::size_t mapped) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (kept_.size() >= kKeptLargeCount || bytes_ + mapped > kKeptLargeBytes) return false;
    kept_.emplace_back(block, mapped);
    bytes_ += mapped;
    return true;
  }
  // Unmaps every kept mapping.
  void Release() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& [block, mapped] : kept_) munmap(block, mapped);
    kept_.clear();
    bytes_ = 0;
  }

 private:
  std::mutex mutex_;
  std::vector<std::pair<void*, std::size_t>> kept_;
  std::size_t bytes_ = 0;
};

KeptMappings& Kept() {
  static KeptMappings* kept = new KeptMappings();  // lives to the end: blocks may be freed at exit
  return *kept;
}

void* LargeBlock(std::size_t size) {
  const std::size_t mapped = (size + kHeader + kHugePage - 1) / kHugePage * kHugePage;
  std::size_t keptBytes = 0;
  void* block = Kept().Take(mapped, keptBytes);
  if (block != nullptr) {
    // A kept mapping up to twice the size serves; what the block does not need goes back, as its
    // release gives back only the block's own mapping.
    if (keptBytes > mapped) munmap(static_cast<unsigned char*>(block) + mapped, keptBytes - mapped);
  } else {
    block = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) return nullptr;
    madvise(block, mapped, MADV_HUGEPAGE);  // a hint: where huge pages are off, plain pages serve
  }
  auto* header = static_cast<Header*>(block);
  header->mapped = mapped;
  header->source = Source::Mapping;
  return static_cast<unsigned char*>(block) + kHeader;
}

// A block from the policy; its bytes zero when cleared is set, and otherwise zero or left as the
// heap had them (a large mapping's pages always come zero-filled).
void* Allocate(std::size_t size, bool cleared) {
  NoteRequest(size);
  if (InjectedFailure() || size > kLargestBlock) {
    ReportOutOfMemory(size);
    return nullptr;
  }
  // A zero-sized request still gets a distinct block, as callers test the pointer.
  if (SanitizedBuild()) {
    // The sanitizer's allocator sees the caller's block exactly, without a header in front.
    const std::size_t bytes = size == 0 ? 1 : size;
    void* plain = cleared ? std::calloc(bytes, 1) : std::malloc(bytes);
    if (plain == nullptr) ReportOutOfMemory(size);
    return plain;
  }
  void* block = nullptr;
  if (Managed() && size >= kLargeBlock) {
    block = LargeBlock(size);
  } else {
    void* raw = nullptr;
    if (cleared && size > kSmallBlock) {
      raw = std::calloc(kHeader + size, 1);
    } else {
      raw = std::malloc(kHeader + size);
      if (raw != nullptr && cleared) std::memset(static_cast<unsigned char*>(raw) + kHeader, 0, size);
    }
    if (raw != nullptr) {
      static_cast<Header*>(raw)->source = Source::Heap;
      block = static_cast<unsigned char*>(raw) + kHeader;
    }
  }
  if (block == nullptr) ReportOutOfMemory(size);
  return block;
}

}  // namespace

void* MemAlloc(std::size_t size) { return Allocate(size, /*cleared=*/true); }

namespace internal {
void* MemShrink(void* block, std::size_t size) {
  if (block == nullptr) return nullptr;
  if (!SanitizedBuild()) {
    void* raw = static_cast<unsigned char*>(block) - kHeader;
    auto* header = static_cast<Header*>(raw);
    if (header->source == Source::Mapping && size >= kLargeBlock) {
      // A large block keeps its mapping, and the whole huge pages past its new end go back: no
      // second block of fresh memory, no copy.
      const std::size_t mapped = (size + kHeader + kHugePage - 1) / kHugePage * kHugePage;
      if (mapped < header->mapped &&
          munmap(static_cast<unsigned char*>(raw) + mapped, header->mapped - mapped) == 0) {
        header->mapped = mapped;
      }
      return block;
    }
    // A heap block that keeps three quarters of its bytes or more stays as it is: the copy cost
    // more than the quarter it would give back (points welded at 0 where few polygons share a
    // corner keep nine in ten).
    if (header->source == Source::Heap &&
        size >= (malloc_usable_size(raw) - kHeader) / kMildShrinkOf * kMildShrinkKeeps) {
      return block;
    }
  }
  // A smaller one is copied into a block of its size (in the heap, not whole huge pages), and its
  // old block freed whole for the next request; where memory fails the larger block stays.
  void* fitted = Allocate(size, /*cleared=*/false);
  if (fitted == nullptr) return block;
  std::memcpy(fitted, block, size);
  MemFree(block);
  return fitted;
}
}  // namespace internal

void MemFree(void* block) {
  if (block == nullptr) return;
  if (SanitizedBuild()) {
    std::free(block);
    return;
  }
  void* raw = static_cast<unsigned char*>(block) - kHeader;
  const Header header = *static_cast<Header*>(raw);
  if (header.source == Source::Mapping) {
    // A kept mapping gives its pages back at once (they come back zero-filled when touched), so
    // it holds no memory while it waits and its next block needs no clearing.
    if (madvise(raw, header.mapped, MADV_DONTNEED) != 0 || !Kept().Keep(raw, header.mapped)) {
      munmap(raw, header.mapped);
    }
    return;
  }
  std::free(raw);
}

void ReportOutOfMemory(std::size_t /*size*/) { ++g_reports; }

void StartWithMemoryPolicy(char** argv) {
  // Fresh small pages cost a fault each, and a large scene touches hundreds of thousands of them
  // in the heap (the modelling commands' tables, the many blocks below the large ones). The cache
  // of freed small blocks is a setting read at start too, so it comes with the same restart.
  if (!Managed() || HeapOnHugePages() || argv == nullptr || argv[0] == nullptr) return;
  const char* current = std::getenv(kTunables);
  const std::string before = current != nullptr ? current : "";
  const std::string settings = std::string(kHeapHugePages) + ":" + SmallBlockCache();
  const std::string tunables = before.empty() ? settings : before + ":" + settings;
  // The program's own file by its path (the process keeps its name, not the link's "exe").
  char self[4096];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof self - 1) return;
  self[length] = '\0';
  if (setenv(kTunables, tunables.c_str(), 1) != 0) return;
  execv(self, argv);
  // Not restarted: the environment as it was, so that the policy's description stays true.
  if (current != nullptr) {
    setenv(kTunables, before.c_str(), 1);
  } else {
    unsetenv(kTunables);
  }
}

namespace internal {
void ResetMemory() {
  g_injection = Injection{};
  g_reports = 0;
  g_largest.store(0, std::memory_order_relaxed);
  // A test starts with no released mapping waiting, as a fresh process does: which mapping serves
  // a block must not depend on the tests before.
  Kept().Release();
}
}  // namespace internal

namespace test {
void FailAllocations(Int64 skip, Int64 count) {
  g_injection.skip = skip < 0 ? 0 : skip;
  g_injection.fail = count < 0 ? 0 : count;
}
Int64 OutOfMemoryReports() { return g_reports; }
Int64 LargestAllocation() { return static_cast<Int64>(g_largest.load(std::memory_order_relaxed)); }
const char* MemoryPolicy() {
  if (!Managed()) {
    return "plain: every block from the C library's calloc (malloc where the host fills it whole), released at once";
  }
  static std::string policy;
  policy = "managed: freed memory kept for reuse, blocks of 4 MB and more in huge-page mappings";
  if (!HeapOnHugePages()) return (policy += " (the heap on small pages: started without the restart)").c_str();
  policy += ", the heap on huge pages";
  if (Tuned(SmallBlockCache().c_str())) {
    policy += ", " + std::to_string(kSmallBlocksKept) + " freed small blocks of each size kept per thread";
  }
  return policy.c_str();
}
}  // namespace test

}  // namespace host
