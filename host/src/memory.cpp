#include "host/memory.h"

#include <cstdlib>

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

Injection g_injection;
Int64 g_reports = 0;

bool InjectedFailure() {
  if (g_injection.fail <= 0) return false;
  if (g_injection.skip > 0) {
    --g_injection.skip;
    return false;
  }
  --g_injection.fail;
  return true;
}

}  // namespace

void* MemAlloc(std::size_t size) {
  if (InjectedFailure() || size > kLargestBlock) {
    ReportOutOfMemory(size);
    return nullptr;
  }
  // A zero-sized request still gets a distinct block, as callers test the pointer.
  void* block = std::calloc(size == 0 ? 1 : size, 1);
  if (block == nullptr) ReportOutOfMemory(size);
  return block;
}

void MemFree(void* block) { std::free(block); }

void ReportOutOfMemory(std::size_t /*size*/) { ++g_reports; }

namespace internal {
void ResetMemory() {
  g_injection = Injection{};
  g_reports = 0;
}
}  // namespace internal

namespace test {
void FailAllocations(Int64 skip, Int64 count) {
  g_injection.skip = skip < 0 ? 0 : skip;
  g_injection.fail = count < 0 ? 0 : count;
}
Int64 OutOfMemoryReports() { return g_reports; }
}  // namespace test

}  // namespace host
