// The host's main thread: the check for it and its job queue. Work that must run on the main
// thread is queued from any thread and runs when the main thread serves the queue (the host's
// main loop, see events.h); the caller may wait for it.
#pragma once
#include <functional>
#include <memory>

#include "host/types.h"

namespace host {

// True on the thread that runs the host's main loop (the thread that loaded the host).
bool IsMainThread();

class MainThreadJob;
using JobRef = std::shared_ptr<MainThreadJob>;

// Queues work for the main thread. waitMode 0 is the only mode: the job runs once, in queue
// order. Answers nullptr when the host refuses the job (no work given).
JobRef EnqueueMainThreadJob(std::function<void()> work, Int32 waitMode = 0);

// Waits until the job has run; true when it ran, false when the time ran out or the host dropped
// the job unrun (a reset). A wait of more than a few years (up to the largest double) has no time
// limit. Waiting on the main thread serves the queue meanwhile, so it never blocks itself.
bool WaitForJob(const JobRef& job, double seconds);

// Main thread only: runs every queued job, also those queued while they run, and answers how
// many ran. Off the main thread it runs nothing and answers 0.
Int32 RunMainThreadJobs();

// Jobs queued and not yet run.
Int32 PendingMainThreadJobs();

// Blocks until a job is queued or the seconds have passed; true when jobs wait to run.
bool WaitForMainThreadWork(double seconds);

}  // namespace host
