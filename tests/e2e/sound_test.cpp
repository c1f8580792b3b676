// The sound settings in a real run: the recording of KESTRIN_WAV holds the
// title's chime with its lengths and frequencies, and the sound device,
// asked for on a machine that may have none, puts nothing on the screen.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <thread>
#include <vector>

#include "e2e/pty_session.h"

namespace kestrin::e2e {
namespace {

std::vector<std::int16_t> wavSamples(const std::string& bytes) {
  std::vector<std::int16_t> samples;
  if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0) return samples;
  for (std::size_t i = 44; i + 1 < bytes.size(); i += 2) {
    samples.push_back(static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[i]) |
                                                (static_cast<std::uint8_t>(bytes[i + 1]) << 8)));
  }
  return samples;
}

// The frequency of a square wave, from the whole half-periods between
// its first and last sign change; 0 when it holds fewer than three.
double frequencyOf(const std::vector<std::int16_t>& sound, std::size_t from, std::size_t to) {
  std::vector<std::size_t> changes;
  for (std::size_t i = from + 1; i < to && i < sound.size(); ++i) {
    if ((sound[i] > 0) != (sound[i - 1] > 0)) changes.push_back(i);
  }
  if (changes.size() < 3) return 0;
  const double halfPeriods = static_cast<double>(changes.size() - 1);
  const double frames = static_cast<double>(changes.back() - changes.front());
  return 44100.0 * halfPeriods / (2.0 * frames);
}

TEST(SoundTest, TheRecordingHoldsTheTitleChime) {
  ScratchDirectory dir;
  SessionOptions options;
  options.dir = dir.path();
  options.env["KESTRIN_SOUND"] = "";  // unset: the sound device is asked for
  options.env["KESTRIN_WAV"] = (dir.path() / "chime.wav").string();
  PtySession s(options);
  ASSERT_TRUE(s.waitForText(21, 4, "Enter Basic Program File Name")) << s.screenDump();
  ASSERT_TRUE(s.waitForKeyWait()) << s.screenDump();
  // Whatever the sound library thinks of this machine stays off the screen.
  EXPECT_EQ(s.screenDump().find("ALSA"), std::string::npos) << s.screenDump();
  s.send("Q\r");
  const auto end = s.waitForExit();
  ASSERT_TRUE(end.has_value()) << s.screenDump();
  EXPECT_EQ(end->status, 0);

  // The program keeps the tones' timing on its own clock: on a busy
  // machine a tone may start a little after the one before has ended, so
  // the silence between tones is dropped and the sound itself measured.
  const auto samples = wavSamples(dir.read("chime.wav"));
  std::vector<std::int16_t> sound;
  for (const auto sample : samples)
    if (sample != 0) sound.push_back(sample);
  ASSERT_FALSE(sound.empty()) << "nothing was recorded";
  const std::size_t first = 0;

  // Eight tones of 0.1 tick, 3 steps of 2048 / 1193180 s each: 5.149 ms,
  // 227 frames at 44100 Hz.  The farewell's chime follows them.
  constexpr std::size_t kToneFrames = 227;
  ASSERT_GE(sound.size(), 8 * kToneFrames);
  const int hz[8] = {1000, 750, 1400, 1050, 1800, 1350, 2200, 1650};
  for (std::size_t t = 0; t < 8; ++t) {
    const std::size_t from = first + t * kToneFrames;
    EXPECT_NEAR(frequencyOf(sound, from, from + kToneFrames), hz[t], hz[t] * 0.03) << "tone " << t + 1;
  }
}

// The farewell's chime is the last thing Kestrin sounds, and the program
// ends only once it has sounded whole: its eight tones of 0.08 tick (3
// steps, 227 frames each) are all in the recording at full length.
TEST(SoundTest, TheRecordingHoldsTheWholeFarewellChime) {
  ScratchDirectory dir;
  SessionOptions options;
  options.dir = dir.path();
  options.env["KESTRIN_WAV"] = (dir.path() / "chime.wav").string();
  PtySession s(options);
  ASSERT_TRUE(s.waitForText(21, 4, "Enter Basic Program File Name")) << s.screenDump();
  ASSERT_TRUE(s.waitForKeyWait()) << s.screenDump();
  s.send("Q\r");
  const auto end = s.waitForExit();
  ASSERT_TRUE(end.has_value()) << s.screenDump();
  EXPECT_EQ(end->status, 0);

  // The silence between tones is dropped (see above); what is left is the
  // title's chime, then the farewell's, 16 tones of 3 steps.
  std::vector<std::int16_t> sound;
  for (const auto sample : wavSamples(dir.read("chime.wav")))
    if (sample != 0) sound.push_back(sample);
  constexpr double kToneFrames = 44100.0 * 3 * 2048 / 1193180;  // 227.08
  const auto frames = [&](int tones) { return static_cast<std::size_t>(tones * kToneFrames + 0.5); };
  ASSERT_GE(sound.size() + 8, frames(16)) << "some of the 16 tones are missing";
  EXPECT_LE(sound.size(), frames(16) + 8);
  const std::size_t farewell = sound.size() - frames(8);
  const int hz[8] = {1000, 750, 1400, 1050, 1800, 1350, 2200, 1650};
  for (int t = 0; t < 8; ++t) {
    EXPECT_NEAR(frequencyOf(sound, farewell + frames(t), farewell + frames(t + 1)), hz[t], hz[t] * 0.03)
        << "farewell tone " << t + 1;
  }
}

// A signal ends Kestrin by that signal, but only after its devices are
// closed: the recording so far is written, not left empty.
TEST(SoundTest, TheRecordingIsWrittenWhenASignalEndsKestrin) {
  ScratchDirectory dir;
  SessionOptions options;
  options.dir = dir.path();
  options.env["KESTRIN_WAV"] = (dir.path() / "chime.wav").string();
  PtySession s(options);
  ASSERT_TRUE(s.waitForText(21, 4, "Enter Basic Program File Name")) << s.screenDump();
  ASSERT_TRUE(s.waitForKeyWait()) << s.screenDump();
  // The chime is timed on the clock: the program goes on to the prompt
  // once its last tone has begun, and the recording ends where the signal
  // finds it.  The chime's own length (8 tones of 227 frames, 41 ms) from
  // now is past its end, however slow the machine.
  std::this_thread::sleep_for(std::chrono::microseconds(8 * 227 * 1'000'000LL / 44'100 + 1));
  s.sendSignal(SIGTERM);
  const auto end = s.waitForExit();
  ASSERT_TRUE(end.has_value()) << s.screenDump();
  EXPECT_FALSE(end->exited);
  EXPECT_EQ(end->signal, SIGTERM);

  std::size_t sounding = 0;
  for (const auto sample : wavSamples(dir.read("chime.wav")))
    if (sample != 0) ++sounding;
  EXPECT_GE(sounding, 8u * 227u) << "the title chime is in the recording";
}

// The recording never goes over the source or a routine file: a source
// named for it is refused before anything is drawn, and a routine file
// that would take the recording's name takes a numbered one.
TEST(SoundTest, TheRecordingIsNeverTheSourceNorARoutineFile) {
  {
    ScratchDirectory dir;
    dir.copyDemo("demo.bas");
    const std::string source = dir.read("demo.bas");
    SessionOptions options;
    options.dir = dir.path();
    options.args = {"demo"};
    options.env["KESTRIN_WAV"] = "demo.bas";
    PtySession s(options);
    const auto end = s.waitForExit();
    ASSERT_TRUE(end.has_value()) << s.screenDump();
    EXPECT_TRUE(end->exited);
    EXPECT_EQ(end->status, 2);
    EXPECT_EQ(s.rowText(1), "kestrin: demo.bas: is neither empty nor an earlier recording");
    EXPECT_EQ(dir.read("demo.bas"), source);
    EXPECT_FALSE(dir.exists("PrintRep.bas"));
  }
  {
    ScratchDirectory dir;
    dir.copyDemo("demo.bas");
    SessionOptions options;
    options.dir = dir.path();
    options.args = {"demo"};
    options.env["KESTRIN_WAV"] = "PrintRep.bas";
    PtySession s(options);
    const auto end = s.waitForExit();
    ASSERT_TRUE(end.has_value()) << s.screenDump();
    EXPECT_EQ(end->status, 0);
    EXPECT_FALSE(wavSamples(dir.read("PrintRep.bas")).empty());
    EXPECT_EQ(dir.read("PrintRe2.bas").substr(0, 30), "'> SUB PrintReport (title$) <\r");
  }
}

}  // namespace
}  // namespace kestrin::e2e
