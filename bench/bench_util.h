// What the benchmarks share: wall-clock seconds, memory figures of this process, arguments.
#pragma once
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>

namespace benchutil {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// kB from a line of /proc/self/status; -1 when absent.
inline long StatusKb(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string prefix = std::string(key) + ":";
  while (std::getline(status, line)) {
    if (line.rfind(prefix, 0) == 0) return std::atol(line.c_str() + prefix.size());
  }
  return -1;
}

// The integer after a "--name" argument, or the fallback.
inline int IntArg(int argc, char** argv, const char* name, int fallback) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string(argv[i]) == name) return std::atoi(argv[i + 1]);
  }
  return fallback;
}

// The text after a "--name" argument, or an empty one.
inline std::string StringArg(int argc, char** argv, const char* name) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string(argv[i]) == name) return argv[i + 1];
  }
  return std::string();
}

}  // namespace benchutil
