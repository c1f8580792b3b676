// Runs a command in a pseudo-terminal of 80 x 25 and waits for it, for the
// extraction benchmark.  The command's output is read and dropped (or kept
// in the file named by PTY_RUN_LOG); its input stays open and silent, so
// no key ever reaches it.  PTY_RUN_PID names a file that receives the
// command's process id, for a signal sent to it.  Exits with the
// command's exit status.
//
//   c++ -O2 -o pty_run pty_run.cpp -lutil
//   pty_run PROGRAM [ARGUMENTS...]
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: pty_run PROGRAM [ARGUMENTS...]\n", stderr);
    return 2;
  }
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  int terminal = -1;
  const pid_t child = forkpty(&terminal, nullptr, nullptr, &size);
  if (child < 0) {
    std::perror("forkpty");
    return 2;
  }
  if (child == 0) {
    execvp(argv[1], argv + 1);
    std::perror(argv[1]);
    _exit(127);
  }
  if (const char* name = std::getenv("PTY_RUN_PID")) {
    if (std::FILE* pidFile = std::fopen(name, "w")) {
      std::fprintf(pidFile, "%d\n", static_cast<int>(child));
      std::fclose(pidFile);
    }
  }
  std::FILE* log = nullptr;
  if (const char* name = std::getenv("PTY_RUN_LOG")) log = std::fopen(name, "wb");
  char buffer[65536];
  for (;;) {
    const ssize_t got = read(terminal, buffer, sizeof buffer);
    if (got > 0) {
      if (log) std::fwrite(buffer, 1, static_cast<std::size_t>(got), log);
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    break;  // the child has closed the terminal: it has ended
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  close(terminal);
  if (log) std::fclose(log);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
