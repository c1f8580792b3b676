// Fuzz target: any bytes as a source file, taken apart by both
// extractions and listed on the screen, in the batch form.
//
// Checks beyond the sanitizers: the source file keeps its bytes, and
// nothing is written anywhere but as plain files in the scratch
// directory that Kestrin runs in.
//
// The input's first byte chooses the display kind, whether a command
// tail is set and the line ends the source is saved with (as they come,
// or every CR LF turned into LF, into CR, or followed by a run of NULs),
// so that each form gets its share of the runs; the next bytes give the
// wanted routine's name.
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "extract/extract_all.h"
#include "extract/extract_named.h"
#include "extract/routine_listing.h"
#include "files/file_channels.h"
#include "program/program.h"
#include "program/report.h"

namespace fs = std::filesystem;

namespace {

using namespace kestrin;

class NoClock : public Clock {
 public:
  Nanos now() override { return now_; }
  void sleepUntil(Nanos when) override {
    if (when > now_) now_ = when;
  }

 private:
  Nanos now_{0};
};

class NoKeyboard : public Keyboard {
 public:
  std::optional<Key> readKey(std::optional<Nanos>) override { return std::nullopt; }
};

class NoSpeaker : public Speaker {
 public:
  bool canSound() override { return false; }
  void play(int, Nanos, Nanos) override {}
  void silence() override {}
};

class NoDisplay : public Display {
 public:
  void changed(const Screen&, const CursorState&) override {}
  void flush(const Screen&, const CursorState&) override {}
  void beep() override {}
};

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "extract_fuzz: %s\n", what);
  std::abort();
}

// The directories the target works in, made once.
struct Scratch {
  fs::path home;    // the fuzzer's own current directory
  fs::path parent;  // a fresh temporary directory holding only `work`
  fs::path work;    // Kestrin's current directory during a run
};

Scratch& scratch() {
  static Scratch dirs;
  return dirs;
}

std::vector<std::string> entriesOf(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir))
    names.push_back(entry.path().filename().string());
  return names;
}

std::string contentsOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void run(std::uint8_t flags, const std::string& target, int step) {
  NoClock clock;
  NoKeyboard keyboard;
  NoSpeaker speaker;
  NoDisplay display;
  Console console({display, keyboard, speaker, clock}, (flags & 1) != 0,
                  /*interactive=*/false);
  FileChannels files(console);
  SilentReport report;
  Program program{SharedState{}, console, files, report};
  program.state.displayMode = (flags & 1) ? "M" : "C";
  if (flags & 2) program.state.commandTail = "SRC.BAS";
  program.state.entry = "src.bas";
  program.state.targetName = target;
  try {
    if (step == 0) extractAllRoutines(program, "src.bas");
    if (step == 1) extractNamedRoutine(program, "src.bas");
    if (step == 2) listRoutineNames(program);
  } catch (const BasicError&) {
    // A refused routine name or an over-long line ends the work, as the
    // error trap would.
  } catch (const ProgramEnd&) {
    // The farewell after a command-tail run.
  }
}

// The bytes with every CR LF as the form asks: 0 unchanged, 1 LF, 2 CR,
// 3 CR LF and then NUL bytes.
std::string withLineEnds(const std::string& bytes, int form) {
  if (form == 0) return bytes;
  static const std::string kForms[] = {"", "\n", "\r", std::string("\r\n\0\0\0\0", 6)};
  std::string out;
  out.reserve(bytes.size() * 2);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
      out += kForms[form];
      ++i;
    } else {
      out += bytes[i];
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  Scratch& dirs = scratch();
  dirs.home = fs::current_path();
  std::string pattern = (fs::temp_directory_path() / "kestrin-fuzz-XXXXXX").string();
  if (!mkdtemp(pattern.data())) fail("cannot make the scratch directory");
  dirs.parent = pattern;
  dirs.work = dirs.parent / "work";
  fs::create_directory(dirs.work);

  // Crash reports are written while a run may be in the scratch
  // directory: send them to the fuzzer's own directory unless told.
  static std::vector<char*> args(*argv, *argv + *argc);
  static std::string prefix = "-artifact_prefix=" + dirs.home.string() + "/";
  bool hasPrefix = false;
  for (char* arg : args)
    if (std::strncmp(arg, "-artifact_prefix=", 17) == 0) hasPrefix = true;
  if (!hasPrefix) {
    args.insert(args.begin() + 1, prefix.data());
    args.push_back(nullptr);
    *argc = static_cast<int>(args.size()) - 1;
    *argv = args.data();
  }
  std::atexit([] {
    std::error_code ignored;
    fs::remove_all(scratch().parent, ignored);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Scratch& dirs = scratch();
  const std::uint8_t flags = size > 0 ? data[0] : 0;
  const std::size_t nameLength = size > 1 ? 1 + data[1] % 8 : 0;
  std::string target;
  for (std::size_t i = 2; i < 2 + nameLength && i < size; ++i) {
    char c = static_cast<char>(data[i]);
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    target += c;
  }
  if (target.empty()) target = "A";
  const std::string source = withLineEnds(
      std::string(reinterpret_cast<const char*>(data), size), (flags >> 2) & 3);

  fs::current_path(dirs.work);
  {
    std::ofstream out(dirs.work / "src.bas", std::ios::binary);
    out.write(source.data(), static_cast<std::streamsize>(source.size()));
  }
  for (int step = 0; step < 3; ++step) run(flags, target, step);

  if (contentsOf(dirs.work / "src.bas") != source) fail("the source file was changed");
  if (entriesOf(dirs.parent) != std::vector<std::string>{"work"})
    fail("a file was written outside the current directory");
  for (const auto& entry : fs::directory_iterator(dirs.work))
    if (!entry.is_regular_file() || entry.is_symlink())
      fail("something other than a plain file was made");

  for (const auto& entry : fs::directory_iterator(dirs.work)) fs::remove(entry.path());
  fs::current_path(dirs.home);
  return 0;
}
