/*
 * Queues core events from any thread, delivers them on the main thread, and records plug-in
 * messages, host commands and thread-stop requests for tests. SpecialEventAdd appends to a
 * mutex-guarded queue. ProcessEvents runs only on the main thread: it runs queued main-thread
 * jobs, takes the whole queue and sends each event as a core message carrying its two values under
 * ids 1 and 2. RunMainLoopUntil repeats that until a condition holds or the time runs out.
 */
#include "host/events.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>

#include "host/container.h"
#include "host/plugin.h"
#include "host/testing.h"
#include "host/thread.h"
#include "internal.h"

namespace host {
namespace {

struct EventState {
  std::mutex mutex;  // core events may be added from any thread
  std::deque<test::CoreEventRecord> pending;
  std::vector<test::CoreEventRecord> added;
  std::vector<EntryFn> modules;
  std::vector<Int32> messages;
  std::vector<Int32> commands;
  std::vector<Int32> stops;
};

EventState& State() {
  static EventState state;
  return state;
}

constexpr Int32 kKnownCommands[] = {HOSTCOMMAND_FRAME_SCENE};

}  // namespace

void SpecialEventAdd(Int32 id, Int64 p1, Int64 p2) {
  EventState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.pending.push_back({id, p1, p2});
  if (test::Recording()) s.added.push_back({id, p1, p2});
}

void AddModuleEntry(EntryFn entry) {
  EventState& s = State();
  if (entry != nullptr && std::find(s.modules.begin(), s.modules.end(), entry) == s.modules.end()) {
    s.modules.push_back(entry);
  }
}

void RemoveModuleEntry(EntryFn entry) {
  auto& modules = State().modules;
  modules.erase(std::remove(modules.begin(), modules.end(), entry), modules.end());
}

bool BroadcastPluginMessage(Int32 id, void* data) {
  EventState& s = State();
  s.messages.push_back(id);
  // A handler may add or remove modules: walk a copy.
  const std::vector<EntryFn> modules = s.modules;
  bool handled = false;
  for (EntryFn entry : modules) {
    // Every module is called even after one has handled the message, since the call stands left of
    // ||. The result is true when any entry returned nonzero.
    handled = entry(ENTRY_MESSAGE, reinterpret_cast<void*>(static_cast<std::intptr_t>(id)), data, nullptr) != 0 ||
              handled;
  }
  return handled;
}

bool CallHostCommand(Int32 id) {
  State().commands.push_back(id);
  // Every command is recorded, but only ids in kKnownCommands report success.
  return std::find(std::begin(kKnownCommands), std::end(kKnownCommands), id) != std::end(kKnownCommands);
}

void StopBackgroundThreads(bool editor, bool render, bool other) {
  // Packs the three flags into bits 1, 2 and 4, so editor plus other records 5.
  State().stops.push_back((editor ? 1 : 0) | (render ? 2 : 0) | (other ? 4 : 0));
}

bool ProcessEvents() {
  if (!IsMainThread()) return false;
  bool any = RunMainThreadJobs() > 0;
  EventState& s = State();
  std::deque<test::CoreEventRecord> due;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    // Swapping the queue out lets SendCoreMessage run without the lock held. Events added by
    // handlers wait for the next call.
    due.swap(s.pending);
  }
  for (const test::CoreEventRecord& event : due) {
    Container message;
    message.SetInt64(1, event.p1);
    message.SetInt64(2, event.p2);
    SendCoreMessage(event.id, message);
    any = true;
  }
  return any;
}

bool RunMainLoopUntil(const std::function<bool()>& done, double seconds) {
  using Clock = std::chrono::steady_clock;
  // The negated test also catches NaN. A negative time still gives one round of events, then
  // returns false unless done already holds.
  if (!(seconds < 1.0e8)) seconds = 1.0e8;  // longer is no limit, and would overflow the clock
  const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  for (;;) {
    ProcessEvents();
    // done is checked after each round, so it wins even when the time is up.
    if (done && done()) return true;
    if (Clock::now() >= end) return false;
    WaitForMainThreadWork(0.005);
  }
}

namespace internal {
Int32 TakePendingCoreEvents(Int32 id) {
  EventState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  const auto before = s.pending.size();
  s.pending.erase(std::remove_if(s.pending.begin(), s.pending.end(),
                                 [id](const test::CoreEventRecord& e) { return e.id == id; }),
                  s.pending.end());
  return static_cast<Int32>(before - s.pending.size());
}

void ResetEvents() {
  EventState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.pending.clear();
  s.added.clear();
  s.modules.clear();
  s.messages.clear();
  s.commands.clear();
  s.stops.clear();
}
}  // namespace internal

namespace test {
const std::vector<CoreEventRecord>& CoreEvents() { return State().added; }
Int32 PendingCoreEvents() {
  EventState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  return static_cast<Int32>(s.pending.size());
}
const std::vector<Int32>& PluginMessages() { return State().messages; }
const std::vector<Int32>& HostCommands() { return State().commands; }
const std::vector<Int32>& StopThreadCalls() { return State().stops; }
}  // namespace test

}  // namespace host
