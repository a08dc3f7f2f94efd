// Work over a large range of indices in parts, on several threads where the range is large.
//
// Filling a large polygon object copies its points, polygons and texture coordinates from the
// reader's records, each index on its own: on a building of millions of polygons these copies,
// and the first touch of the object's fresh memory that comes with them, are among the longest
// loops of the import. The parts write only their own indices of arrays allocated before, and
// call nothing of the host, so the result is the same on any number of threads.
#pragma once
#include <algorithm>
#include <cstdint>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

// The fewest indices a part of its own thread takes: starting a thread costs about as much as
// copying some thousands of points, so a small object is filled on the calling thread alone.
inline constexpr std::int64_t kLeastParallelPart = std::int64_t{1} << 16;
// The most threads one range takes, the calling one included: the copies wait on memory, and
// more threads than this gain nothing more there.
inline constexpr unsigned kMostParallelParts = 8;

// The number of parts [0, count) is split into: one below two smallest parts, never more than
// the machine's processors. The processors are counted once: the system reads them from a file
// each time it is asked, which an import of many small objects would otherwise do for each.
inline unsigned ParallelParts(std::int64_t count) {
  if (count < 2 * kLeastParallelPart) return 1;
  static const unsigned processors = std::max(1U, std::thread::hardware_concurrency());
  return static_cast<unsigned>(std::min<std::int64_t>(count / kLeastParallelPart, std::min(processors, kMostParallelParts)));
}

// Calls work(begin, end) for contiguous parts of [0, count) that together cover it once; every
// call has returned when this returns. The calling thread takes the first part. Where the system
// refuses a thread, its part and those after it run on the calling thread.
template <typename Work>
void ForEachPart(std::int64_t count, Work&& work) {
  if (count <= 0) return;
  const unsigned parts = ParallelParts(count);
  const auto bound = [&](unsigned k) { return count * static_cast<std::int64_t>(k) / parts; };
  std::vector<std::thread> threads;
  unsigned k = 1;
  try {
    threads.reserve(parts - 1);
    for (; k < parts; ++k) threads.emplace_back([&work, begin = bound(k), end = bound(k + 1)] { work(begin, end); });
  } catch (const std::system_error&) {
    // Fewer threads than parts: the rest are done here.
  } catch (const std::bad_alloc&) {
  }
  work(bound(0), bound(1));
  for (unsigned rest = k; rest < parts; ++rest) work(bound(rest), bound(rest + 1));
  for (std::thread& thread : threads) thread.join();
}
