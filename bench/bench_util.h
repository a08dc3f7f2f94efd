// What the benchmarks share: wall-clock seconds, memory figures of this process, arguments.
#pragma once
#include <chrono>
#include <cmath>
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

// The decimals to print a ratio with beside its target: the usual ones, or one more (as often as
// needed, up to six) where the usual ones would round the ratio onto the target and hide which side
// of it the ratio lies (3.304 printed as 3.30 beside "at most 3.3: NOT met").
inline int Decimals(double ratio, double target, bool atMost, int usual) {
  const bool met = atMost ? ratio <= target : ratio >= target;
  int decimals = usual;
  for (; decimals < 6; ++decimals) {
    const double scale = std::pow(10.0, decimals);
    const double shown = std::round(ratio * scale) / scale;
    if ((atMost ? shown <= target : shown >= target) == met) break;
  }
  return decimals;
}

}  // namespace benchutil
