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

// Runs build/kestrin with `args` in `dir`, standard input from /dev/null,
// standard output and error into pipes.
BatchRun runBatch(const std::filesystem::path& dir, const std::vector<std::string>& args);

}  // namespace kestrin::e2e
