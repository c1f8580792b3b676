// A hostile neighbour in the directory: while Kestrin writes its routine
// files, someone swaps a hard link to a file outside the directory in and
// out at the routines' names, again and again.  Whichever file a name
// reaches at the moment Kestrin opens it, the outside file never changes.
#include <fcntl.h>
#include <stdio.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "e2e/batch_run.h"
#include "e2e/pty_session.h"

namespace kestrin::e2e {
namespace {

namespace fs = std::filesystem;

TEST(RaceAtARoutinesName, AHardLinkSwappedInNeverGetsWritten) {
  constexpr int kRoutines = 2000;
  constexpr int kRuns = 5;
  ScratchDirectory dir;
  fs::create_directory(dir.path() / "work");
  fs::create_directory(dir.path() / "outside");
  // The outside file begins as a routine file does, so that nothing but
  // its second link tells it from one Kestrin may replace.
  const std::string outside = "'> SUB R0 <\r\n\r\n  the user's own file\r\n";
  dir.write("outside/victim.bas", outside);

  std::string source;
  for (int i = 0; i < kRoutines; ++i)
    source += "SUB R" + std::to_string(i) + "\r\n  PRINT " + std::to_string(i) + "\r\nEND SUB\r\n";
  dir.write("work/race.bas", source);
  // At every routine's name an earlier routine file, and beside it a
  // hard link to the outside file, the two swapped by one exchange.
  std::vector<std::pair<std::string, std::string>> pairs;
  for (int i = 0; i < kRoutines; ++i) {
    const std::string name = "work/R" + std::to_string(i) + ".bas";
    const std::string link = "work/.L" + std::to_string(i);
    dir.write(name, "'> SUB R (old) <\r\n");
    fs::create_hard_link(dir.path() / "outside/victim.bas", dir.path() / link);
    pairs.emplace_back((dir.path() / name).string(), (dir.path() / link).string());
  }

  std::atomic<bool> running = true;
  std::atomic<long> swaps = 0;
  std::thread swapper([&] {
    while (running) {
      for (const auto& [name, link] : pairs) {
        if (renameat2(AT_FDCWD, name.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE) == 0) ++swaps;
      }
    }
  });
  std::vector<BatchRun> runs;
  for (int run = 0; run < kRuns; ++run) runs.push_back(runBatch(dir.path() / "work", {"race"}));
  running = false;
  swapper.join();

  EXPECT_GT(swaps.load(), 0);
  for (const BatchRun& run : runs) {
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), kRoutines);
  }
  EXPECT_EQ(dir.read("outside/victim.bas"), outside);
  EXPECT_EQ(fs::hard_link_count(dir.path() / "outside/victim.bas"), kRoutines + 1u);
}

TEST(RaceAtTheSource, ASourceCutShortWhileSplitEndsWithError57) {
  // Another program cuts the source short while Kestrin splits it (a
  // large one is read where it stands, mapped): as soon as the first
  // routine file is there, the source is cut to a part of its length.
  // The run must end by itself with the source's error (or, had it been
  // done before the cut, whole), never by a signal.
  ScratchDirectory dir;
  std::string source;
  for (int i = 0; i < 4000; ++i) {
    source += "SUB R" + std::to_string(i) + "\r\n";
    for (int line = 0; line < 100; ++line) source += "  PRINT \"a line of routine " + std::to_string(i) + "\"\r\n";
    source += "END SUB\r\n";
  }
  const fs::path bas = dir.path() / "cut.bas";
  for (const std::uintmax_t cutTo : {std::uintmax_t{0}, std::uintmax_t{4096 * 10 + 100}, source.size() / 2}) {
    SCOPED_TRACE("cut to " + std::to_string(cutTo));
    for (const auto& entry : fs::directory_iterator(dir.path())) fs::remove(entry.path());
    dir.write("cut.bas", source);
    std::atomic<bool> ended = false;
    std::thread cutter([&] {
      while (!fs::exists(dir.path() / "R0.bas")) {
        if (ended) return;  // the run ended before its first file
        std::this_thread::yield();
      }
      fs::resize_file(bas, cutTo);
    });
    const BatchRun run = runBatch(dir.path(), {"cut"});
    ended = true;
    cutter.join();
    EXPECT_EQ(run.signal, 0);
    if (run.status == 0) {
      EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 4000);  // done before the cut
    } else {
      EXPECT_EQ(run.status, 1);
      EXPECT_NE(run.err.find("kestrin: cut.bas: Device I/O error"), std::string::npos) << run.err;
    }
  }
}

}  // namespace
}  // namespace kestrin::e2e
