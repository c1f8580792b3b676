#include "e2e/batch_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

#include "e2e/pty_session.h"

extern char** environ;

namespace kestrin::e2e {

// Runs build/kestrin with `args` in `dir`, standard input from /dev/null,
// standard output and error into pipes.
BatchRun runBatch(const std::filesystem::path& dir, const std::vector<std::string>& args,
                  Output output, const std::vector<std::string>& runner,
                  std::chrono::milliseconds wait) {
  int outPipe[2];
  int errPipe[2];
  EXPECT_EQ(pipe(outPipe), 0);
  EXPECT_EQ(pipe(errPipe), 0);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (output == Output::kFull) {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/full", O_WRONLY, 0);
  } else {
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
  }
  if (output == Output::kClosedPipe) close(outPipe[0]);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
  if (output != Output::kClosedPipe) posix_spawn_file_actions_addclose(&actions, outPipe[0]);
  posix_spawn_file_actions_addclose(&actions, errPipe[0]);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  // Nothing else of the test process's reaches the program, so that a
  // limit on its descriptors counts its own.
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);

  std::vector<std::string> argStrings = runner;
  argStrings.push_back(KESTRIN_BINARY);
  argStrings.insert(argStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argStrings) argv.push_back(a.data());
  argv.push_back(nullptr);

  // A terminal type that could be driven, so that only the pipes make
  // this the batch form.
  std::vector<std::string> envStrings{"PATH=/usr/bin:/bin", "TERM=xterm-256color",
                                      "KESTRIN_SOUND=off"};
  for (char** e = environ; *e; ++e) {
    const std::string var = *e;
    if (var.rfind("ASAN_OPTIONS=", 0) == 0 || var.rfind("LSAN_OPTIONS=", 0) == 0 ||
        var.rfind("UBSAN_OPTIONS=", 0) == 0)
      envStrings.push_back(var);
  }
  std::vector<char*> envp;
  for (auto& e : envStrings) envp.push_back(e.data());
  envp.push_back(nullptr);

  // The run is a process group of its own, so that what a runner starts
  // in its turn (sh -c, flock, xargs) is stopped at the deadline with it.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);

  BatchRun run;
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  run.group = pid;
  close(outPipe[1]);
  close(errPipe[1]);
  EXPECT_EQ(spawned, 0);

  std::array<pollfd, 2> fds{{{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}}};
  std::array<std::string*, 2> into{&run.out, &run.err};
  int open = 2;
  if (output == Output::kClosedPipe) {
    fds[0].fd = -1;
    --open;
  }
  // Only a run that hangs is stopped: one that keeps writing (a long
  // extraction on a slow machine) gets the deadline anew with each read.
  auto deadline = start + wait;
  while (open > 0 && std::chrono::steady_clock::now() < deadline) {
    if (poll(fds.data(), fds.size(), 100) <= 0) continue;
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char buffer[4096];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        into[i]->append(buffer, static_cast<std::size_t>(n));
        deadline = std::chrono::steady_clock::now() + wait;
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  for (auto& fd : fds)
    if (fd.fd >= 0) close(fd.fd);
  if (open > 0) {
    kill(-pid, SIGKILL);
    run.killedAtDeadline = true;
  }

  int status = 0;
  waitpid(pid, &status, 0);
  run.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;

  std::string command = "kestrin";
  for (const auto& arg : args) command += " '" + arg + "'";
  if (run.killedAtDeadline) {
    ADD_FAILURE() << command << " still ran after " << static_cast<double>(wait.count()) / 1000
                  << " s without writing anything, at the harness's deadline, and was killed;"
                     " its standard error:\n"
                  << run.err;
  } else if (run.status == kSanitizerStatus) {
    ADD_FAILURE() << command << ": a sanitizer stopped it (status " << kSanitizerStatus
                  << "); its standard error:\n"
                  << run.err;
  }
  return run;
}

::testing::AssertionResult endedWithoutAPause(const BatchRun& run,
                                              const std::filesystem::path& dir,
                                              const std::vector<std::string>& args) {
  // The runs tested here do no more work than starting up takes again,
  // so without a pause a run takes less than three start-ups: the bound
  // is those and half the shortest pause.  On a machine where starting up
  // alone takes more than a sixth of a second the bound no longer tells a
  // pause apart, but it never fails a run that did not pause.
  constexpr std::chrono::milliseconds kShortestPause{1000};
  constexpr int kRounds = 3;
  const auto startUp = [] {
    const ScratchDirectory empty;
    return runBatch(empty.path(), {"--version"}).elapsed;
  };
  std::string rounds;
  for (int round = 0; round < kRounds; ++round) {
    const auto before = startUp();
    const auto took = round == 0 ? run.elapsed : runBatch(dir, args).elapsed;
    const auto after = startUp();
    const auto bound = 3 * std::max(before, after) + kShortestPause / 2;
    if (took < bound) return ::testing::AssertionSuccess();
    rounds += "\n  " + std::to_string(took.count()) + " ms, against " +
              std::to_string(bound.count()) + " ms from kestrin --version's " +
              std::to_string(before.count()) + " and " + std::to_string(after.count()) + " ms";
  }
  return ::testing::AssertionFailure()
         << "the batch run took as long as one that pauses (" << kShortestPause.count()
         << " ms at least) in every round:" << rounds;
}


}  // namespace kestrin::e2e
