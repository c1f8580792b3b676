#include "sound/speaker_factory.h"

#include "sound/wav_recorder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "support/fake_devices.h"
#include "support/scratch_dir.h"

namespace kestrin {
namespace {

TEST(SoundSettingsTest, ReadFromTheTwoVariables) {
  struct Case {
    const char* sound;
    const char* wav;
    SoundSettings settings;
  };
  const std::vector<Case> cases = {
      {nullptr, nullptr, {true, ""}},
      {"off", nullptr, {false, ""}},
      {"OFF", nullptr, {false, ""}},
      {"Off", "chime.wav", {false, "chime.wav"}},
      {"on", nullptr, {true, ""}},
      {"", nullptr, {true, ""}},
      {"offline", nullptr, {true, ""}},
      {nullptr, "", {true, ""}},
      {nullptr, "/tmp/x.wav", {true, "/tmp/x.wav"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(soundSettingsFrom(c.sound, c.wav), c.settings)
        << (c.sound ? c.sound : "(unset)") << " / " << (c.wav ? c.wav : "(unset)");
  }
}

TEST(MakeSpeakerTest, SoundOffCannotSoundUnlessRecording) {
  testing::ScratchDir dir;
  testing::VirtualClock clock;
  EXPECT_FALSE(makeSpeaker({false, ""}, clock)->canSound());

  auto recording = makeSpeaker({false, "chime.wav"}, clock);
  EXPECT_TRUE(recording->canSound());
  EXPECT_TRUE(std::filesystem::exists("chime.wav"));
}

TEST(MakeSpeakerTest, ARecordingThatCannotBeMadeIsReported) {
  testing::ScratchDir dir;
  testing::VirtualClock clock;
  EXPECT_THROW(makeSpeaker({false, "missing/chime.wav"}, clock), RecordingRefused);
}

}  // namespace
}  // namespace kestrin
