// Kestrin run as a plain command by a script: standard input from
// /dev/null, standard output and error into pipes.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace kestrin::e2e {

struct BatchRun {
  std::string out;
  std::string err;
  int status = -1;  // exit status; -1 when killed by a signal
  std::chrono::milliseconds elapsed{};
};

// Where standard output goes: a pipe that is read, /dev/full, or a pipe
// whose reader has gone (as behind `| head -n 1` once head has ended).
enum class Output { kPipe, kFull, kClosedPipe };

// Runs build/kestrin with `args` in `dir`, standard input from /dev/null,
// standard output and error into pipes (standard output as `output` says).
BatchRun runBatch(const std::filesystem::path& dir, const std::vector<std::string>& args,
                  Output output = Output::kPipe);

}  // namespace kestrin::e2e
