// Kestrin run as a plain command by a script: standard input from
// /dev/null, standard output and error into pipes.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/pty_session.h"

namespace kestrin::e2e {

struct BatchRun {
  std::string out;
  std::string err;
  int status = -1;  // exit status; -1 when killed by a signal
  int signal = 0;   // the signal that ended it, if one did
  // Still running at the harness's deadline, and killed (the test has
  // failed already, saying so).
  bool killedAtDeadline = false;
  // The process group the run was, its first process's id: everything
  // it started is in it, and killed with it at the deadline.
  pid_t group = -1;
  std::chrono::milliseconds elapsed{};
};

// Where standard output goes: a pipe that is read, /dev/full, or a pipe
// whose reader has gone (as behind `| head -n 1` once head has ended).
enum class Output { kPipe, kFull, kClosedPipe };

// Runs build/kestrin with `args` in `dir`, standard input from /dev/null,
// standard output and error into pipes (standard output as `output` says).
// `runner`: a program (its full path) and its arguments that start
// Kestrin in their turn, such as {"/usr/bin/prlimit", "--nofile=5"}.
// A run still going at the harness's deadline (`wait` without a byte
// written), or one that a sanitizer stopped, fails the test with a
// message that says so; at the deadline every process of the run's
// group, the runner's children too, is killed.  Only a test of the
// harness itself shortens `wait`.
BatchRun runBatch(const std::filesystem::path& dir, const std::vector<std::string>& args,
                  Output output = Output::kPipe, const std::vector<std::string>& runner = {},
                  std::chrono::milliseconds wait = kDefaultWait);

// Whether `run` (of `args` in `dir`) ended without one of the terminal
// form's pauses, the shortest of which is a second.  It is measured
// against this machine as it is now, by `kestrin --version` runs timed
// beside it (see the bound in batch_run.cpp).  Should one round say it
// paused, the run and the timing are repeated twice: a pause is there
// every time, a moment of load on the machine is not.
::testing::AssertionResult endedWithoutAPause(const BatchRun& run,
                                              const std::filesystem::path& dir,
                                              const std::vector<std::string>& args);

}  // namespace kestrin::e2e
