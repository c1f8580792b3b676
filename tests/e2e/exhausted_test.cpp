// Kestrin run short of what the system gives it: file descriptors, file
// size, memory, each limited in the child alone (prlimit).  Every run ends
// in a message that names the cause and a status of 1 (never an abort or
// a signal), and the files tell the same story: each routine file either
// whole, or named on standard error as the one left incomplete.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/batch_run.h"
#include "e2e/pty_session.h"

namespace kestrin::e2e {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPrlimit = "/usr/bin/prlimit";

// The sanitizers' runtime holds descriptors and address space of its
// own, and reports its own failures when they run out: the limits here
// are the program's alone only in a build without them.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#define SKIP_WHEN_SANITIZED() \
  if (kSanitized) GTEST_SKIP() << "under the sanitizers: their runtime needs descriptors and memory of its own"

// The routine files in `dir` (every .bas file but the source).
std::vector<std::string> routineFiles(const fs::path& dir, const std::string& source) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name != source && entry.path().extension() == ".bas") names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool whole(const std::string& text) {
  return text.starts_with("'> ") && text.ends_with("End of Subroutine  <\r\n");
}

// --- Descriptors -------------------------------------------------------

struct DescriptorCase {
  int limit;         // RLIMIT_NOFILE: descriptors 0 to limit - 1
  int status;
  const char* err;   // standard error
  bool files;        // the four routine files of demo.bas written
};

void PrintTo(const DescriptorCase& c, std::ostream* out) { *out << "nofile=" << c.limit; }

// A run that completes says nothing on standard error.
constexpr const char* kCompleted = "";
// The source open (or the directory read after it) finds no descriptor:
// error 67 "Too many files", not 53 "File not found".
constexpr const char* kTooManyFiles = "kestrin: demo.bas: Too many open files (error 67 at line 1300)\n";

class DescriptorsTest : public ::testing::TestWithParam<DescriptorCase> {};

TEST_P(DescriptorsTest, BatchFormSaysWhatRanOut) {
  SKIP_WHEN_SANITIZED();
  const DescriptorCase& c = GetParam();
  ScratchDirectory dir;
  dir.copyDemo("demo.bas");
  const BatchRun run =
      runBatch(dir.path(), {"demo"}, Output::kPipe, {kPrlimit, "--nofile=" + std::to_string(c.limit)});
  EXPECT_EQ(run.status, c.status) << run.err;
  EXPECT_EQ(run.err, c.err);
  const std::vector<std::string> expected =
      c.files ? std::vector<std::string>{"Balance#.bas", "Max%.bas", "PrintRep.bas", "ShowMenu.bas"}
              : std::vector<std::string>{};
  EXPECT_EQ(routineFiles(dir.path(), "demo.bas"), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Exhausted, DescriptorsTest,
    ::testing::Values(
        DescriptorCase{4, 1, "kestrin: the signal wake-up pipe: Too many open files\n", false},
        DescriptorCase{5, 1, kTooManyFiles, false}, DescriptorCase{6, 1, kTooManyFiles, false},
        DescriptorCase{7, 0, kCompleted, true}, DescriptorCase{8, 0, kCompleted, true},
        DescriptorCase{9, 0, kCompleted, true}, DescriptorCase{10, 0, kCompleted, true},
        DescriptorCase{11, 0, kCompleted, true}, DescriptorCase{12, 0, kCompleted, true},
        DescriptorCase{13, 0, kCompleted, true}, DescriptorCase{14, 0, kCompleted, true},
        DescriptorCase{15, 0, kCompleted, true}, DescriptorCase{16, 0, kCompleted, true}),
    [](const ::testing::TestParamInfo<DescriptorCase>& info) {
      return "nofile" + std::to_string(info.param.limit);
    });

// On a terminal: the pipe and the terminal itself are the first to need
// descriptors; past them the screen starts and the run completes.
TEST(DescriptorsOnATerminalTest, EachLimitEndsInAMessageOrARun) {
  SKIP_WHEN_SANITIZED();
  const struct {
    int limit;
    int status;
    const char* words;  // the last words, or nullptr for a completed run
  } cases[] = {
      {4, 1, "kestrin: the signal wake-up pipe: Too many open files"},
      {5, 1, "kestrin: the terminal: Too many open files"},
      // The screen is up; the source finds no descriptor.
      {6, 1, "kestrin: demo.bas: Too many open files (error 67 at line 1300)"},
      {7, 0, nullptr}, {8, 0, nullptr}, {12, 0, nullptr}, {16, 0, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("nofile=" + std::to_string(c.limit));
    ScratchDirectory dir;
    dir.copyDemo("demo.bas");
    SessionOptions options;
    options.dir = dir.path();
    options.program = kPrlimit;
    options.args = {"--nofile=" + std::to_string(c.limit), KESTRIN_BINARY, "demo"};
    PtySession s(options);
    const auto end = s.waitForExit();
    ASSERT_TRUE(end.has_value()) << s.screenDump();
    EXPECT_TRUE(end->exited) << s.screenDump();
    EXPECT_EQ(end->status, c.status) << s.screenDump();
    if (c.words != nullptr) {
      std::string words;
      for (int row = 1; row <= s.rows() && words.empty(); ++row)
        if (s.rowText(row).starts_with("kestrin: ")) words = s.rowText(row);
      EXPECT_EQ(words, c.words) << s.screenDump();
      EXPECT_TRUE(routineFiles(dir.path(), "demo.bas").empty());
    } else {
      EXPECT_EQ(routineFiles(dir.path(), "demo.bas").size(), 4u) << s.screenDump();
    }
  }
}

// --- File size ---------------------------------------------------------

// Alpha: one write of 55 bytes at its close.  Beta: 2,448,043 bytes in
// three writes (its body goes from the source's block of 1 MiB before the
// block is filled anew, twice, and the rest at its close, from about
// 1,048,000 and 2,097,000 bytes on).  Gamma: 55 bytes.
std::string threeRoutines() {
  std::string source = "SUB Alpha\r\n  PRINT 1\r\nEND SUB\r\nSUB Beta\r\n";
  for (int i = 0; i < 24000; ++i) source += "  PRINT \"" + std::string(90, 'x') + "\"\r\n";
  return source + "END SUB\r\nSUB Gamma\r\n  PRINT 3\r\nEND SUB\r\n";
}

struct SizeCase {
  const char* what;
  long limit;  // RLIMIT_FSIZE in bytes
  int status;
  const char* err;
  std::vector<std::string> files;  // the routine files there afterwards
  const char* cut;                 // the one left short, or ""
};

void PrintTo(const SizeCase& c, std::ostream* out) { *out << c.what; }

constexpr const char* kDiskFull = "kestrin: Beta.bas: File too large (error 61 at line 1300)\n";

class FileSizeTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(FileSizeTest, TheFileCutShortIsNamed) {
  const SizeCase& c = GetParam();
  ScratchDirectory dir;
  dir.write("three.bas", threeRoutines());
  const BatchRun run = runBatch(dir.path(), {"three"}, Output::kPipe,
                                {kPrlimit, "--fsize=" + std::to_string(c.limit)});
  EXPECT_EQ(run.status, c.status) << run.err;
  EXPECT_EQ(run.err, c.err);
  EXPECT_EQ(routineFiles(dir.path(), "three.bas"), c.files);
  for (const std::string& name : c.files) {
    const std::string text = dir.read(name);
    if (name == c.cut) {
      EXPECT_EQ(text.size(), static_cast<std::size_t>(c.limit)) << name;
      EXPECT_FALSE(whole(text)) << name;
    } else {
      EXPECT_TRUE(whole(text)) << name;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Exhausted, FileSizeTest,
    ::testing::Values(
        SizeCase{"AlphasOnlyWrite", 10, 1,
                 "kestrin: Alpha.bas: File too large (error 61 at line 1300)\n",
                 {"Alpha.bas"}, "Alpha.bas"},
        SizeCase{"BetasFirstWrite", 1000, 1,
                 "kestrin: Beta.bas: File too large (error 61 at line 1300)\n"
                 "kestrin: Beta.bas is incomplete: the run ended while it was being written\n",
                 {"Alpha.bas", "Beta.bas"}, "Beta.bas"},
        SizeCase{"BetasSecondWrite", 1500000, 1,
                 "kestrin: Beta.bas: File too large (error 61 at line 1300)\n"
                 "kestrin: Beta.bas is incomplete: the run ended while it was being written\n",
                 {"Alpha.bas", "Beta.bas"}, "Beta.bas"},
        SizeCase{"BetasLastWrite", 2300000, 1,
                 "kestrin: Beta.bas: File too large (error 61 at line 1300)\n",
                 {"Alpha.bas", "Beta.bas"}, "Beta.bas"},
        SizeCase{"RoomForAll", 2600000, 0, kCompleted, {"Alpha.bas", "Beta.bas", "Gamma.bas"}, ""}),
    [](const ::testing::TestParamInfo<SizeCase>& info) { return std::string(info.param.what); });

// --- Memory ------------------------------------------------------------

// The address space grows a mebibyte at a time, from below what the
// program's libraries need up to room for a 30,000-routine run: every run
// either cannot start at all (the loader's own refusal, before Kestrin
// runs), ends through the trap with BASIC's "Out of memory" (error 7) and
// the routine file in work named incomplete, or completes.
TEST(MemoryTest, RunningOutIsError7AndNamesTheFileInWork) {
  SKIP_WHEN_SANITIZED();
  constexpr int kRoutines = 30000;
  ScratchDirectory dir;
  std::string source;
  for (int i = 0; i < kRoutines; ++i)
    source += "SUB R" + std::to_string(100000 + i) + "\r\n  PRINT " + std::to_string(i) + "\r\nEND SUB\r\n";
  dir.write("many.bas", source);
  int outOfMemory = 0;
  for (int mib = 4;; ++mib) {
    SCOPED_TRACE(std::to_string(mib) + " MiB");
    for (const std::string& name : routineFiles(dir.path(), "many.bas")) fs::remove(dir.path() / name);
    const BatchRun run = runBatch(dir.path(), {"many"}, Output::kPipe,
                                  {kPrlimit, "--as=" + std::to_string(mib << 20)});
    if (run.status == 127) {  // the loader could not map a library
      EXPECT_NE(run.err.find("error while loading shared libraries"), std::string::npos) << run.err;
      continue;
    }
    const std::vector<std::string> files = routineFiles(dir.path(), "many.bas");
    if (run.status == 0) {
      EXPECT_EQ(files.size(), static_cast<std::size_t>(kRoutines));
      break;
    }
    ++outOfMemory;
    ASSERT_EQ(run.status, 1) << run.err;
    ASSERT_EQ(run.err.rfind("kestrin: many.bas: Out of memory (error 7 at line ", 0), 0u) << run.err;
    // Memory that runs out before the first routine file is made (the
    // source's block) leaves no file in work to name.
    if (files.empty()) {
      EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
      continue;
    }
    // Standard output names every file made, but the last, the one in
    // work, which the last words name instead.
    const std::string inWork = files.back();
    EXPECT_NE(run.err.find("kestrin: " + inWork + " is incomplete"), std::string::npos) << run.err;
    const auto named = static_cast<std::size_t>(std::count(run.out.begin(), run.out.end(), '\n'));
    EXPECT_TRUE(named == files.size() || named + 1 == files.size()) << named << " named";
    for (const std::string& name : files) {
      if (name != inWork) {
        EXPECT_TRUE(whole(dir.read(name))) << name;
      }
    }
    ASSERT_LT(mib, 256) << "never completed";
  }
  EXPECT_GT(outOfMemory, 0);
}

}  // namespace
}  // namespace kestrin::e2e
