// The stand-in host's main thread: its job queue served for other threads, core events held for
// the main loop, plug-in messages broadcast to the modules, and the host's own commands.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <limits>
#include <thread>
#include <vector>

#include "host/host.h"
#include "host/testing.h"

namespace {

// Used as the timeout for waits that should end only when the job runs or a reset wakes the
// waiter.
constexpr double kNoLimit = std::numeric_limits<double>::max();

class HostMainThread : public ::testing::Test {
 protected:
  void SetUp() override { host::test::Reset(); }
  void TearDown() override { host::test::Reset(); }

  // Serves the queue until done is set by another thread.
  static void ServeUntil(const std::atomic<bool>& done) {
    // The flag is checked on every pass, so the loop ends within one wait after the worker sets
    // it. The 5 ms wait keeps it from spinning while the queue is empty.
    while (!done) {
      host::RunMainThreadJobs();
      host::WaitForMainThreadWork(0.005);
    }
  }
};

// The worker blocks in WaitForJob until ServeUntil runs its job on this thread. It sets done only
// after the wait returns, so the main thread keeps serving until then and joins a finished worker.
TEST_F(HostMainThread, AJobFromASecondThreadRunsOnTheMainThreadAndIsWaitedFor) {
  const std::thread::id main = std::this_thread::get_id();
  EXPECT_TRUE(host::IsMainThread());
  std::thread::id ranOn;
  bool waited = false;
  bool offMain = true;
  std::atomic<bool> done{false};
  std::thread worker([&] {
    offMain = !host::IsMainThread();
    const host::JobRef job = host::EnqueueMainThreadJob([&] { ranOn = std::this_thread::get_id(); });
    waited = host::WaitForJob(job, kNoLimit);  // the largest wait must not overflow the clock
    done = true;
  });
  ServeUntil(done);
  worker.join();
  EXPECT_TRUE(offMain);
  EXPECT_TRUE(waited);
  EXPECT_EQ(ranOn, main);
}

TEST_F(HostMainThread, OnlyTheMainThreadServesTheQueue) {
  int runs = 0;
  // Queued from the main thread. The worker's RunMainThreadJobs must leave it alone, returning 0
  // with one job still pending, until the main thread runs it.
  const host::JobRef job = host::EnqueueMainThreadJob([&] { ++runs; });
  host::Int32 servedOffMain = -1;
  std::thread worker([&] { servedOffMain = host::RunMainThreadJobs(); });
  worker.join();
  EXPECT_EQ(servedOffMain, 0);
  EXPECT_EQ(host::PendingMainThreadJobs(), 1);
  EXPECT_EQ(host::RunMainThreadJobs(), 1);
  EXPECT_EQ(runs, 1);
}

// On the main thread nobody else serves the queue, so WaitForJob runs the jobs itself. That covers
// the third job, which the first one queues while it runs, and leaves nothing pending.
TEST_F(HostMainThread, WaitingOnTheMainThreadServesTheQueueItself) {
  std::vector<int> order;
  const host::JobRef first = host::EnqueueMainThreadJob([&] {
    order.push_back(1);
    host::EnqueueMainThreadJob([&] { order.push_back(3); });  // queued by a running job
  });
  const host::JobRef second = host::EnqueueMainThreadJob([&] { order.push_back(2); });
  EXPECT_TRUE(host::WaitForJob(second, kNoLimit));
  EXPECT_TRUE(host::WaitForJob(first, 0.0)) << "already run";
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(host::PendingMainThreadJobs(), 0);
}

// Nobody serves the queue during the worker's 10 ms wait, so the wait returns false. The job stays
// queued and runs on the main thread's next pass, and a zero timeout on a finished job then
// returns true at once.
TEST_F(HostMainThread, ATimedWaitRunsOutAndTheJobStillRunsLater) {
  int runs = 0;
  host::JobRef job;
  bool waited = true;
  std::thread worker([&] {
    job = host::EnqueueMainThreadJob([&] { ++runs; });
    waited = host::WaitForJob(job, 0.01);
  });
  worker.join();
  EXPECT_FALSE(waited);
  EXPECT_EQ(host::RunMainThreadJobs(), 1);
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(host::WaitForJob(job, 0.0));
}

// The queued flag makes the reset come after the job is in the queue. The waiter has no limit, so
// only the reset's wake-up lets the worker return, with false and with the job never run.
TEST_F(HostMainThread, AResetDropsQueuedJobsAndWakesTheirWaiters) {
  int runs = 0;
  std::atomic<bool> queued{false};
  bool waited = true;
  std::thread worker([&] {
    const host::JobRef job = host::EnqueueMainThreadJob([&] { ++runs; });
    queued = true;
    waited = host::WaitForJob(job, kNoLimit);
  });
  while (!queued) std::this_thread::yield();
  host::test::Reset();
  worker.join();
  EXPECT_FALSE(waited);
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(host::RunMainThreadJobs(), 0);
}

// A null function queues nothing and yields a null reference, and waiting on a null reference
// fails rather than waiting out its second.
TEST_F(HostMainThread, NoWorkIsNoJob) {
  EXPECT_EQ(host::EnqueueMainThreadJob(nullptr), nullptr);
  EXPECT_FALSE(host::WaitForJob(nullptr, 1.0));
}

// ---------------------------------------------------------------- core events

struct Listener : host::MessageData {
  explicit Listener(std::vector<std::vector<host::Int64>>* seen) : seen_(seen) {}
  bool CoreMessage(host::Int32 id, const host::Container& message) override {
    // An event posted with only an id reads 0 for both values, as the expected {43, 0, 0} shows.
    seen_->push_back({id, message.GetInt64(1), message.GetInt64(2)});
    return true;
  }
  std::vector<std::vector<host::Int64>>* seen_;
};

// Posting from any thread only queues the event. ProcessEvents delivers the events in posting
// order, and only on the main thread; it returns false when it had nothing to deliver, and
// CoreEvents still lists both events afterwards.
TEST_F(HostMainThread, CoreEventsWaitForTheMainLoopAndArriveInOrder) {
  std::vector<std::vector<host::Int64>> seen;
  ASSERT_TRUE(host::RegisterMessagePlugin(900001, "listener", 0, new Listener(&seen)));
  std::thread worker([] { host::SpecialEventAdd(42, 7, 8); });
  worker.join();
  host::SpecialEventAdd(43);
  EXPECT_TRUE(seen.empty()) << "posting delivers nothing";
  EXPECT_EQ(host::test::PendingCoreEvents(), 2);

  std::thread offMain([] { host::ProcessEvents(); });
  offMain.join();
  EXPECT_TRUE(seen.empty()) << "only the main thread runs the loop";

  EXPECT_TRUE(host::ProcessEvents());
  EXPECT_EQ(seen, (std::vector<std::vector<host::Int64>>{{42, 7, 8}, {43, 0, 0}}));
  EXPECT_EQ(host::test::PendingCoreEvents(), 0);
  EXPECT_FALSE(host::ProcessEvents()) << "nothing left to do";
  EXPECT_EQ(host::test::CoreEvents().size(), 2u);
}

// The queued job sets the flag, so the first loop ends well before its 5 s limit. The second
// condition never holds, so that loop returns false once its 0.02 s are up.
TEST_F(HostMainThread, TheMainLoopTurnsUntilItsConditionHolds) {
  bool flag = false;
  host::EnqueueMainThreadJob([&] { flag = true; });
  EXPECT_TRUE(host::RunMainLoopUntil([&] { return flag; }, 5.0));
  EXPECT_FALSE(host::RunMainLoopUntil([] { return false; }, 0.02));
}

// ---------------------------------------------------------------- plug-in messages and host commands

std::vector<std::pair<int, host::Int32>> gReceived;

// Returns 0, which counts as not handled. The message id arrives in p1 as a pointer-sized integer.
host::Int32 ModuleA(host::Int32 action, void* p1, void*, void*) {
  if (action != host::ENTRY_MESSAGE) return 0;
  gReceived.emplace_back(1, static_cast<host::Int32>(reinterpret_cast<std::intptr_t>(p1)));
  return 0;
}

host::Int32 ModuleB(host::Int32 action, void* p1, void*, void*) {
  if (action != host::ENTRY_MESSAGE) return 0;
  gReceived.emplace_back(2, static_cast<host::Int32>(reinterpret_cast<std::intptr_t>(p1)));
  return 1;
}

// Each module receives a message in the order it was added, and a module added twice is called
// once. The broadcast returns true when any module returned nonzero, and every broadcast id is
// logged even when nobody handled it.
TEST_F(HostMainThread, PluginMessagesReachEveryModuleInOrder) {
  gReceived.clear();
  host::AddModuleEntry(ModuleA);
  host::AddModuleEntry(ModuleB);
  host::AddModuleEntry(ModuleA);  // once only
  EXPECT_TRUE(host::BroadcastPluginMessage(1054062));
  EXPECT_EQ(gReceived, (std::vector<std::pair<int, host::Int32>>{{1, 1054062}, {2, 1054062}}));

  host::RemoveModuleEntry(ModuleB);
  EXPECT_FALSE(host::BroadcastPluginMessage(7)) << "nobody handled it";
  EXPECT_EQ(gReceived.back(), (std::pair<int, host::Int32>{1, 7}));
  EXPECT_EQ(host::test::PluginMessages(), (std::vector<host::Int32>{1054062, 7}));

  // A module after the one that handled the message still receives it.
  host::RemoveModuleEntry(ModuleA);
  host::AddModuleEntry(ModuleB);
  host::AddModuleEntry(ModuleA);
  gReceived.clear();
  EXPECT_TRUE(host::BroadcastPluginMessage(9));
  EXPECT_EQ(gReceived, (std::vector<std::pair<int, host::Int32>>{{2, 9}, {1, 9}}));

  host::test::Reset();
  gReceived.clear();
  host::BroadcastPluginMessage(8);
  EXPECT_TRUE(gReceived.empty()) << "a reset forgets the modules";
}

// Known and unknown commands are both logged; the unknown one returns false. Each stop call is
// logged as one number in which the middle flag is worth 2, so (true, true, true) reads 7 and
// (true, false, true) reads 5.
TEST_F(HostMainThread, HostCommandsAndThreadStopsAreRecorded) {
  EXPECT_TRUE(host::CallHostCommand(host::HOSTCOMMAND_FRAME_SCENE));
  EXPECT_FALSE(host::CallHostCommand(4711));
  EXPECT_EQ(host::test::HostCommands(), (std::vector<host::Int32>{12148, 4711}));
  host::StopBackgroundThreads(true, true, true);
  host::StopBackgroundThreads(true, false, true);
  EXPECT_EQ(host::test::StopThreadCalls(), (std::vector<host::Int32>{7, 5}));
}

}  // namespace
