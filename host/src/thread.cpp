#include "host/thread.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "internal.h"

namespace host {

class MainThreadJob {
 public:
  explicit MainThreadJob(std::function<void()> work) : work_(std::move(work)) {}
  std::function<void()> work_;
  bool finished_ = false;  // ran, or dropped
  bool ran_ = false;
};

namespace {

// The host is loaded by the program's main thread before any other thread exists.
const std::thread::id g_mainThread = std::this_thread::get_id();

struct Queue {
  std::mutex mutex;
  std::condition_variable done;
  std::deque<JobRef> jobs;
};

Queue& TheQueue() {
  static Queue queue;
  return queue;
}

void Finish(const JobRef& job, bool ran) {
  Queue& q = TheQueue();
  {
    std::lock_guard<std::mutex> lock(q.mutex);
    job->finished_ = true;
    job->ran_ = ran;
  }
  q.done.notify_all();
}

// More than this many seconds is no limit at all (and would overflow the clock's arithmetic).
constexpr double kNoLimitSeconds = 1.0e8;

}  // namespace

bool IsMainThread() { return std::this_thread::get_id() == g_mainThread; }

JobRef EnqueueMainThreadJob(std::function<void()> work, Int32 /*waitMode*/) {
  if (!work) return nullptr;
  auto job = std::make_shared<MainThreadJob>(std::move(work));
  Queue& q = TheQueue();
  {
    std::lock_guard<std::mutex> lock(q.mutex);
    q.jobs.push_back(job);
  }
  q.done.notify_all();  // a main thread waiting in the loop helper looks at the queue again
  return job;
}

Int32 RunMainThreadJobs() {
  if (!IsMainThread()) return 0;
  Queue& q = TheQueue();
  Int32 ran = 0;
  for (;;) {
    JobRef job;
    {
      std::lock_guard<std::mutex> lock(q.mutex);
      if (q.jobs.empty()) break;
      job = q.jobs.front();
      q.jobs.pop_front();
    }
    job->work_();
    job->work_ = nullptr;
    Finish(job, true);
    ++ran;
  }
  return ran;
}

bool WaitForJob(const JobRef& job, double seconds) {
  if (!job) return false;
  Queue& q = TheQueue();
  if (IsMainThread()) {
    // Nobody else serves the queue: run it here until the job is through.
    RunMainThreadJobs();
    std::lock_guard<std::mutex> lock(q.mutex);
    return job->finished_ && job->ran_;
  }
  std::unique_lock<std::mutex> lock(q.mutex);
  const auto finished = [&] { return job->finished_; };
  if (!(seconds < kNoLimitSeconds)) {
    q.done.wait(lock, finished);
  } else {
    const auto limit = std::chrono::duration<double>(seconds > 0.0 ? seconds : 0.0);
    if (!q.done.wait_for(lock, limit, finished)) return false;
  }
  return job->ran_;
}

Int32 PendingMainThreadJobs() {
  Queue& q = TheQueue();
  std::lock_guard<std::mutex> lock(q.mutex);
  return static_cast<Int32>(q.jobs.size());
}

bool WaitForMainThreadWork(double seconds) {
  Queue& q = TheQueue();
  std::unique_lock<std::mutex> lock(q.mutex);
  const auto limit = std::chrono::duration<double>(seconds > 0.0 && seconds < kNoLimitSeconds ? seconds : 0.0);
  return q.done.wait_for(lock, limit, [&] { return !q.jobs.empty(); });
}

namespace internal {
void ResetThreads() {
  Queue& q = TheQueue();
  std::deque<JobRef> dropped;
  {
    std::lock_guard<std::mutex> lock(q.mutex);
    dropped.swap(q.jobs);
  }
  for (const JobRef& job : dropped) Finish(job, false);
}
}  // namespace internal

}  // namespace host
