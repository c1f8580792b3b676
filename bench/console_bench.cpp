// The console's cost of one line of an extraction: the colour, the place
// and the dot of the progress row, drawn once for every line of a source
// file.  Measured on the screen model alone (devices that do nothing) and
// through the real terminal into a pseudo-terminal.
#include <benchmark/benchmark.h>
#include <pty.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>

#include "console/console.h"
#include "console/devices.h"
#include "sound/speaker_factory.h"
#include "terminal/signal_watch.h"
#include "terminal/system_clock.h"
#include "terminal/terminal.h"

namespace kestrin {
namespace {

class NullDisplay : public Display {
 public:
  void changed(const Screen&, const CursorState&) override {}
  void flush(const Screen&, const CursorState&) override {}
  void beep() override {}
};

class NoKeys : public Keyboard {
 public:
  std::optional<Key> readKey(std::optional<Nanos>) override { return std::nullopt; }
};

// One line of a source file as the extraction shows it: the dot of the
// routine count k after "Processing " and a 12-character name.
void progressLine(Console& console, int k) {
  console.setColor(k % 7 + 8);
  console.locate(18, 24 + k);
  console.printLine(".");
}

// The argument: source lines per routine.  1000 is a typical program (a
// new dot now and then, the same dot redrawn in between); 1 moves the dot
// on every line, the most a line can cost.
void BM_ProgressLineOnScreenModel(benchmark::State& state) {
  NullDisplay display;
  NoKeys keys;
  MuteSpeaker speaker;
  SystemClock clock;
  Console console({display, keys, speaker, clock}, false, true);
  const auto linesPerRoutine = state.range(0);
  std::int64_t line = 0;
  for (auto _ : state) {
    progressLine(console, static_cast<int>((line++ / linesPerRoutine) % 50));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ProgressLineOnScreenModel)->Arg(1000)->Arg(1);

// A pseudo-terminal whose other end is read as fast as it is written, so
// that drawing never waits for a slow reader.
class DrainedPty {
 public:
  DrainedPty() {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) < 0) return;
    reader_ = std::thread([this] {
      std::array<char, 65536> buffer;
      while (::read(master_, buffer.data(), buffer.size()) > 0) {
      }
    });
    in_ = fdopen(dup(slave_), "r");
    out_ = fdopen(dup(slave_), "w");
  }
  ~DrainedPty() {
    if (in_ != nullptr) std::fclose(in_);
    if (out_ != nullptr) std::fclose(out_);
    if (slave_ >= 0) ::close(slave_);  // the reader sees the end and stops
    if (reader_.joinable()) reader_.join();
    if (master_ >= 0) ::close(master_);
  }
  bool ok() const { return in_ != nullptr && out_ != nullptr; }
  std::FILE* in() const { return in_; }
  std::FILE* out() const { return out_; }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::thread reader_;
  std::FILE* in_ = nullptr;
  std::FILE* out_ = nullptr;
};

void BM_ProgressLineThroughTerminal(benchmark::State& state) {
  DrainedPty pty;
  if (!pty.ok()) {
    state.SkipWithError("no pseudo-terminal");
    return;
  }
  SystemClock clock;
  SignalWatch signals(false);
  Terminal terminal(clock, signals, false, pty.in(), pty.out(), "xterm-256color");
  MuteSpeaker speaker;
  Console console({terminal.display(), terminal.keyboard(), speaker, clock}, terminal.monochrome(), true);
  console.setColor(7, 1);
  console.clearScreen();
  console.locate(18, 1);
  console.print("Processing program.bas");
  terminal.display().flush(console.screen(), console.cursor());

  const auto linesPerRoutine = state.range(0);
  std::int64_t line = 0;
  for (auto _ : state) {
    progressLine(console, static_cast<int>((line++ / linesPerRoutine) % 50));
  }
  terminal.display().flush(console.screen(), console.cursor());
  state.SetItemsProcessed(state.iterations());
  terminal.restore();
}
BENCHMARK(BM_ProgressLineThroughTerminal)->Arg(1000)->Arg(1);

}  // namespace
}  // namespace kestrin

BENCHMARK_MAIN();
