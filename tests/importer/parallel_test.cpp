// Work in parts: every index of the range is handed out exactly once, in contiguous parts, and all
// of them are done when the call returns, at every count around the sizes that change the parts.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "import_c4d_Parallel.h"

namespace {

TEST(ForEachPart, EveryIndexIsDoneOnceInContiguousPartsBeforeItReturns) {
  const std::int64_t part = kLeastParallelPart;
  // The counts sit on and next to multiples of kLeastParallelPart, where the number of parts can
  // change.
  const std::int64_t counts[] = {0, 1, part - 1, part, 2 * part - 1, 2 * part, 2 * part + 1, 3 * part + 7,
                                 8 * part, 9 * part + 5, 40 * part + 3};
  for (const std::int64_t count : counts) {
    SCOPED_TRACE(count);
    // Using count + 1 keeps the array non-empty when count is 0. make_unique value-initializes the
    // atomics to zero.
    const auto done = std::make_unique<std::atomic<int>[]>(static_cast<std::size_t>(count) + 1);
    std::mutex mutex;
    std::vector<std::pair<std::int64_t, std::int64_t>> parts;
    std::vector<std::thread::id> threads;
    ForEachPart(count, [&](std::int64_t begin, std::int64_t end) {
      for (std::int64_t i = begin; i < end; ++i) done[static_cast<std::size_t>(i)].fetch_add(1);
      // Parts run on several threads, so the part and thread lists need the lock; done uses
      // atomics and does not.
      const std::lock_guard<std::mutex> lock(mutex);
      parts.emplace_back(begin, end);
      threads.push_back(std::this_thread::get_id());
    });
    std::int64_t wrong = 0;
    for (std::int64_t i = 0; i < count; ++i) wrong += done[static_cast<std::size_t>(i)].load() != 1 ? 1 : 0;
    EXPECT_EQ(wrong, 0) << "indices done other than once";
    if (count == 0) {
      EXPECT_TRUE(parts.empty());
      continue;
    }
    EXPECT_EQ(parts.size(), ParallelParts(count));
    std::int64_t smallest = count;
    for (const auto& [begin, end] : parts) {
      EXPECT_LT(begin, end) << "an empty part";
      smallest = std::min(smallest, end - begin);
    }
    if (parts.size() > 1) {
      // Only a split range has to keep every part at kLeastParallelPart or more; a single part may
      // be smaller.
      EXPECT_GE(smallest, part) << "a part too small to pay for its thread";
    }
    EXPECT_LE(parts.size(), static_cast<std::size_t>(kMostParallelParts));
    EXPECT_LE(parts.size(), static_cast<std::size_t>(std::max(1U, std::thread::hardware_concurrency())));
  }
}

}  // namespace
