// Standard output into a pipe that nobody reads: a signal that ends the
// run ends it, however full the pipe, with whole lines in it and no
// false failure of standard output.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "e2e/pty_session.h"

extern char** environ;

namespace kestrin::e2e {
namespace {

using namespace std::chrono_literals;

// Bytes waiting in a pipe.
int waiting(int fd) {
  int count = 0;
  return ioctl(fd, FIONREAD, &count) == 0 ? count : -1;
}

TEST(StandardOutputTest, ASignalEndsARunWhoseReaderNeverReads) {
  ScratchDirectory dir;
  // Far more names than a pipe holds: the run waits on the reader.
  std::string source;
  for (int i = 0; i < 8000; ++i) source += "SUB R" + std::to_string(i) + "\r\nEND SUB\r\n";
  dir.write("many.bas", source);
  const std::string parts(100, 'p');

  int outPipe[2];
  int errPipe[2];
  ASSERT_EQ(pipe(outPipe), 0);
  ASSERT_EQ(pipe2(errPipe, O_NONBLOCK), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
  posix_spawn_file_actions_addchdir_np(&actions, dir.path().c_str());
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  std::vector<std::string> args = {KESTRIN_BINARY, "-o", parts, "many"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  close(outPipe[1]);
  close(errPipe[1]);

  // Until the pipe is full and stays so: the run waits on its reader.
  int before = -1;
  int steady = 0;
  for (auto deadline = std::chrono::steady_clock::now() + 20s;
       steady < 5 && std::chrono::steady_clock::now() < deadline;) {
    std::this_thread::sleep_for(20ms);
    const int now = waiting(outPipe[0]);
    steady = now > 0 && now == before ? steady + 1 : 0;
    before = now;
  }
  EXPECT_EQ(steady, 5) << "the pipe never filled";
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, WNOHANG), 0) << "the run ended with the pipe unread";

  ASSERT_EQ(kill(pid, SIGTERM), 0);
  bool ended = false;
  for (auto deadline = std::chrono::steady_clock::now() + 10s;
       !ended && std::chrono::steady_clock::now() < deadline;) {
    ended = waitpid(pid, &status, WNOHANG) == pid;
    if (!ended) std::this_thread::sleep_for(10ms);
  }
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  ASSERT_TRUE(ended) << "SIGTERM did not end a run whose reader never reads";
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;  // 143 in a shell

  // What the pipe holds: whole lines, the routines in order.
  std::string out(static_cast<std::size_t>(waiting(outPipe[0])), '\0');
  ASSERT_EQ(read(outPipe[0], out.data(), out.size()), static_cast<ssize_t>(out.size()));
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out.back(), '\n') << "a torn last line";
  int number = 0;
  for (std::size_t at = 0, end; at < out.size(); at = end + 1, ++number) {
    end = out.find('\n', at);
    ASSERT_EQ(out.substr(at, end - at), parts + "/R" + std::to_string(number) + ".bas");
  }
  // Standard error: at most the routine file the signal cut off.
  std::string err(4096, '\0');
  const ssize_t n = read(errPipe[0], err.data(), err.size());
  err.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  EXPECT_EQ(err.find("standard output"), std::string::npos) << err;
  EXPECT_TRUE(err.empty() || err.find(" is incomplete: ") != std::string::npos) << err;
  close(outPipe[0]);
  close(errPipe[0]);
}

}  // namespace
}  // namespace kestrin::e2e
