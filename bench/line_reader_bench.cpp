// Throughput of the line reader and of the file channels.
//
//   LineReaderInMemory   the line rules alone, over bytes already in memory
//   ChannelCopy          a source file read line by line through a channel
//                        and every line written to a second file through
//                        another channel: the work of an extraction
//   CopyWithCp           the same file copied by cp, for comparison
//
// The source is made of BASIC-like lines of 20 to 80 bytes with CR LF ends
// (about 48 bytes a line on average, as in real programs).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "console/console.h"
#include "files/file_channels.h"
#include "files/line_reader.h"

namespace kestrin {
namespace {

std::string makeSource(std::size_t bytes) {
  std::string text;
  text.reserve(bytes + 100);
  unsigned seed = 12345;
  while (text.size() < bytes) {
    seed = seed * 1103515245u + 12345u;
    std::size_t length = 20 + (seed >> 16) % 61;
    text += "    PRINT \"";
    text.append(length > 13 ? length - 13 : 1, static_cast<char>('A' + seed % 26));
    text += "\"\r\n";
  }
  return text;
}

class MemorySource : public ByteSource {
 public:
  explicit MemorySource(const std::string& bytes) : bytes_(bytes) {}
  std::size_t read(char* into, std::size_t capacity) override {
    std::size_t count = std::min(capacity, bytes_.size() - pos_);
    std::memcpy(into, bytes_.data() + pos_, count);
    pos_ += count;
    return count;
  }

 private:
  const std::string& bytes_;
  std::size_t pos_ = 0;
};

void LineReaderInMemory(benchmark::State& state) {
  const std::string source = makeSource(static_cast<std::size_t>(state.range(0)) << 20);
  std::string line;
  std::size_t lines = 0;
  for (auto _ : state) {
    MemorySource bytes(source);
    LineReader reader(bytes);
    while (!reader.atEnd()) {
      reader.readLine(line);
      ++lines;
    }
    benchmark::DoNotOptimize(line.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source.size()));
  state.counters["lines"] = benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
}
BENCHMARK(LineReaderInMemory)->Arg(64)->Unit(benchmark::kMillisecond);

// Devices that do nothing: the channels need a console only for their end
// action.
struct NoDisplay : Display {
  void changed(const Screen&, const CursorState&) override {}
  void flush(const Screen&, const CursorState&) override {}
  void beep() override {}
};
struct NoKeyboard : Keyboard {
  std::optional<Key> readKey(std::optional<Nanos>) override { return std::nullopt; }
};
struct NoSpeaker : Speaker {
  bool canSound() override { return false; }
  void play(int, Nanos, Nanos) override {}
  void silence() override {}
};
struct NoClock : Clock {
  Nanos now() override { return Nanos{0}; }
  void sleepUntil(Nanos) override {}
};

// A scratch directory holding source.bas of the given size.
class SourceFile {
 public:
  explicit SourceFile(std::size_t megabytes) {
    std::string pattern = (std::filesystem::temp_directory_path() / "kestrin-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    dir_ = pattern;
    std::ofstream(dir_ / "source.bas", std::ios::binary) << makeSource(megabytes << 20);
    bytes_ = std::filesystem::file_size(dir_ / "source.bas");
  }
  ~SourceFile() { std::filesystem::remove_all(dir_); }
  const std::filesystem::path& dir() const { return dir_; }
  std::size_t bytes() const { return bytes_; }

 private:
  std::filesystem::path dir_;
  std::size_t bytes_ = 0;
};

void ChannelCopy(benchmark::State& state) {
  SourceFile source(static_cast<std::size_t>(state.range(0)));
  auto previous = std::filesystem::current_path();
  std::filesystem::current_path(source.dir());
  NoDisplay display;
  NoKeyboard keyboard;
  NoSpeaker speaker;
  NoClock clock;
  Console console({display, keyboard, speaker, clock}, true, false);
  FileChannels files(console);
  std::string line;
  for (auto _ : state) {
    files.openForInput("source.bas", 1);
    files.openForOutput("copy.bas", 2);
    while (!files.atEnd(1)) {
      files.readLine(1, line);
      files.writeLine(2, line);
    }
    files.closeChannel(2);
    files.closeChannel(1);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source.bytes()));
  std::filesystem::current_path(previous);
}
BENCHMARK(ChannelCopy)->Arg(120)->Unit(benchmark::kMillisecond)->UseRealTime();

void CopyWithCp(benchmark::State& state) {
  SourceFile source(static_cast<std::size_t>(state.range(0)));
  const std::string command = "cp '" + (source.dir() / "source.bas").string() + "' '" +
                              (source.dir() / "copy.bas").string() + "'";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("cp failed");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source.bytes()));
}
BENCHMARK(CopyWithCp)->Arg(120)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace kestrin

BENCHMARK_MAIN();
