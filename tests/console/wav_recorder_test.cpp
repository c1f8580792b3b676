#include "console/wav_recorder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <system_error>

#include "console/wav_file.h"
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

TEST(WavRecorderTest, AFileThatCannotBeMadeIsRefusedAtOnce) {
  ScratchDir dir;
  VirtualClock clock;
  EXPECT_THROW(WavRecorder(std::make_unique<RecordingSpeaker>(false), clock,
                           "no-such-dir/chime.wav"),
               std::system_error);
}

}  // namespace
}  // namespace kestrin
