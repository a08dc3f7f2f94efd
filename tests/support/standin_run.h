// Runs the built host program with arguments and keeps what it printed and how it ended.
#pragma once
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace kelvo_test {

struct ProgramRun {
  int exitCode = -1;
  std::string output;  // stdout and stderr together
};

// KELVO_STANDIN is the path of the built host program, given by the test program's build.
inline ProgramRun Standin(const std::string& args) {
  ProgramRun run;
  const std::string command = std::string(KELVO_STANDIN) + " " + args + " 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  std::array<char, 4096> buffer{};
  while (std::fgets(buffer.data(), static_cast<int>(buffer.size()), pipe) != nullptr) run.output += buffer.data();
  const int status = ::pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

inline bool Has(const ProgramRun& run, const std::string& text) { return run.output.find(text) != std::string::npos; }

}  // namespace kelvo_test
