#include "sound/wav_recorder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "sound/wav_file.h"
#include "support/fake_devices.h"
#include "support/scratch_dir.h"

namespace kestrin {
namespace {

using std::chrono::milliseconds;
using testing::RecordingSpeaker;
using testing::ScratchDir;
using testing::VirtualClock;

// A RecordingSpeaker owned by the recorder, still readable by the test.
struct Device {
  explicit Device(bool canSound) : owned(std::make_unique<RecordingSpeaker>(canSound)) {
    speaker = owned.get();
  }
  std::unique_ptr<RecordingSpeaker> owned;
  RecordingSpeaker* speaker;
};

TEST(WavRecorderTest, PassesTonesOnOnlyToADeviceThatCanSound) {
  ScratchDir dir;
  VirtualClock clock;
  for (bool deviceSounds : {true, false}) {
    Device device(deviceSounds);
    WavRecorder recorder(std::move(device.owned), clock, "chime.wav");
    EXPECT_TRUE(recorder.canSound());
    recorder.play(1000, milliseconds(1), milliseconds(5));
    EXPECT_EQ(device.speaker->tones.size(), deviceSounds ? 1u : 0u);
    EXPECT_EQ(recorder.tones().size(), 1u);
  }
}

TEST(WavRecorderTest, SilenceCutsTheRecordingWhereTheProgramStoodAndReachesTheDevice) {
  ScratchDir dir;
  VirtualClock clock;
  Device device(true);
  WavRecorder recorder(std::move(device.owned), clock, "chime.wav");
  recorder.play(1000, milliseconds(0), milliseconds(10));
  recorder.play(750, milliseconds(10), milliseconds(10));
  clock.advance(milliseconds(4));
  recorder.silence();
  EXPECT_EQ(device.speaker->silenced, 1);
  ASSERT_EQ(recorder.tones().size(), 1u);
  EXPECT_EQ(recorder.tones()[0].length, milliseconds(4));
}

TEST(WavRecorderTest, TheFileHoldsTheTimelineFromTheRecordersStart) {
  ScratchDir dir;
  VirtualClock clock;
  clock.advance(milliseconds(100));  // the recording starts here
  {
    WavRecorder recorder(std::make_unique<RecordingSpeaker>(false), clock, "chime.wav");
    EXPECT_TRUE(std::filesystem::exists("chime.wav"));  // made at once
    recorder.play(1000, milliseconds(110), milliseconds(5));
    recorder.play(750, milliseconds(115), milliseconds(5));
    clock.advance(milliseconds(50));
  }  // closed here
  EXPECT_EQ(std::filesystem::file_size("chime.wav"),
            kWavHeaderBytes + 2 * static_cast<std::uintmax_t>(frameAt(milliseconds(20))));
}

TEST(WavRecorderTest, ATonePlayingWhenTheRecordingEndsIsCutThere) {
  ScratchDir dir;
  VirtualClock clock;
  WavRecorder recorder(std::make_unique<RecordingSpeaker>(false), clock, "chime.wav");
  recorder.play(1000, milliseconds(0), milliseconds(30));
  clock.advance(milliseconds(10));
  EXPECT_TRUE(recorder.close());
  EXPECT_TRUE(recorder.close());  // a second close does nothing
  EXPECT_EQ(std::filesystem::file_size("chime.wav"),
            kWavHeaderBytes + 2 * static_cast<std::uintmax_t>(frameAt(milliseconds(10))));
}

// What the recording's path may name: only where nothing stands, an
// empty file or an earlier recording is a recording written; anything
// else is refused at once, with its name and the reason, and left as it
// was.
TEST(WavRecorderTest, WhatThePathMayName) {
  namespace fs = std::filesystem;
  const std::string earlier = [] {
    const auto header = wavHeader(0);
    return std::string(header.begin(), header.end());
  }();
  const struct {
    const char* what;
    std::function<void(ScratchDir&)> make;  // puts the thing at rec.wav
    const char* refusal;  // after "rec.wav: "; nullptr: recorded
    std::function<void(ScratchDir&)> check;  // what is left afterwards
  } cases[] = {
      {"nothing", [](ScratchDir&) {}, nullptr, [](ScratchDir&) {}},
      {"an empty file", [](ScratchDir& d) { d.write("rec.wav", ""); }, nullptr, [](ScratchDir&) {}},
      {"an earlier recording", [&](ScratchDir& d) { d.write("rec.wav", earlier + "old"); }, nullptr,
       [](ScratchDir&) {}},
      {"a BASIC source", [](ScratchDir& d) { d.write("rec.wav", "SUB A\r\nEND SUB\r\n"); },
       "is neither empty nor an earlier recording",
       [](ScratchDir& d) { EXPECT_EQ(d.read("rec.wav"), "SUB A\r\nEND SUB\r\n"); }},
      {"a routine file", [](ScratchDir& d) { d.write("rec.wav", "'> SUB A <\r\n"); },
       "is neither empty nor an earlier recording",
       [](ScratchDir& d) { EXPECT_EQ(d.read("rec.wav"), "'> SUB A <\r\n"); }},
      {"a RIFF file of another kind", [](ScratchDir& d) { d.write("rec.wav", std::string("RIFF\4\0\0\0AVI ", 12)); },
       "is neither empty nor an earlier recording",
       [](ScratchDir& d) { EXPECT_EQ(d.read("rec.wav").substr(8), "AVI "); }},
      {"a file shorter than a header", [](ScratchDir& d) { d.write("rec.wav", "RIFF"); },
       "is neither empty nor an earlier recording",
       [](ScratchDir& d) { EXPECT_EQ(d.read("rec.wav"), "RIFF"); }},
      {"a symbolic link to an earlier recording",
       [&](ScratchDir& d) {
         d.write("old.wav", earlier);
         fs::create_symlink("old.wav", "rec.wav");
       },
       "is a symbolic link, which is not followed",
       [&](ScratchDir& d) { EXPECT_EQ(d.read("old.wav"), earlier); }},
      {"a dangling symbolic link", [](ScratchDir&) { fs::create_symlink("made.wav", "rec.wav"); },
       "is a symbolic link, which is not followed",
       [](ScratchDir&) { EXPECT_FALSE(fs::exists("made.wav")); }},
      {"a hard link to an earlier recording",
       [&](ScratchDir& d) {
         d.write("old.wav", earlier);
         fs::create_hard_link("old.wav", "rec.wav");
       },
       "has more than one hard link",
       [&](ScratchDir& d) { EXPECT_EQ(d.read("old.wav"), earlier); }},
      {"a named pipe", [](ScratchDir&) { ASSERT_EQ(mkfifo("rec.wav", 0644), 0); },
       "is not a regular file", [](ScratchDir&) { EXPECT_TRUE(fs::is_fifo("rec.wav")); }},
      {"a directory", [](ScratchDir&) { fs::create_directory("rec.wav"); }, "Is a directory",
       [](ScratchDir&) { EXPECT_TRUE(fs::is_directory("rec.wav")); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    VirtualClock clock;
    c.make(dir);
    if (c.refusal == nullptr) {
      WavRecorder recorder(std::make_unique<RecordingSpeaker>(false), clock, "rec.wav");
      recorder.play(1000, clock.now(), milliseconds(10));
      clock.advance(milliseconds(10));
      EXPECT_TRUE(recorder.close());
      EXPECT_EQ(fs::file_size("rec.wav"),
                kWavHeaderBytes + 2 * static_cast<std::uintmax_t>(frameAt(milliseconds(10))));
      EXPECT_EQ(dir.read("rec.wav").substr(0, 4), "RIFF");
    } else {
      try {
        WavRecorder recorder(std::make_unique<RecordingSpeaker>(false), clock, "rec.wav");
        ADD_FAILURE() << "recorded";
      } catch (const RecordingRefused& e) {
        EXPECT_EQ(e.what(), "rec.wav: " + std::string(c.refusal));
      }
    }
    c.check(dir);
  }
}

TEST(WavRecorderTest, AFileThatCannotBeMadeIsRefusedAtOnce) {
  ScratchDir dir;
  VirtualClock clock;
  try {
    WavRecorder(std::make_unique<RecordingSpeaker>(false), clock, "no-such-dir/chime.wav");
    ADD_FAILURE() << "recorded";
  } catch (const RecordingRefused& e) {
    EXPECT_EQ(std::string(e.what()), "no-such-dir/chime.wav: No such file or directory");
  }
}

}  // namespace
}  // namespace kestrin
