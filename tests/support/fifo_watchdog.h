// A guard for tests that put a named pipe where the code under test must not open it. Opening a
// pipe for reading blocks until someone opens it for writing; should the code block there, the
// guard opens the pipes for writing after a grace period, so that the test goes on and fails
// (Fired) instead of hanging.
#pragma once
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace kelvo_test {

class FifoWatchdog {
 public:
  explicit FifoWatchdog(std::vector<std::string> fifos, std::chrono::seconds grace = std::chrono::seconds(20))
      : fifos_(std::move(fifos)), thread_([this, grace] { Watch(grace); }) {}
  ~FifoWatchdog() { Stop(); }
  FifoWatchdog(const FifoWatchdog&) = delete;
  FifoWatchdog& operator=(const FifoWatchdog&) = delete;

  // The code under test is done; true when the guard had to open a pipe to let it go on.
  bool Stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    return fired_;
  }

 private:
  void Watch(std::chrono::seconds grace) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (wake_.wait_for(lock, grace, [this] { return done_; })) return;
    fired_ = true;
    while (!done_) {
      // Without waiting: the open fails at once while nobody reads, and frees a blocked reader.
      for (const std::string& fifo : fifos_) {
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) ::close(fd);
      }
      wake_.wait_for(lock, std::chrono::milliseconds(50), [this] { return done_; });
    }
  }

  std::vector<std::string> fifos_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  bool fired_ = false;
  std::thread thread_;
};

}  // namespace kelvo_test
