// Choosing the tone speaker from the sound settings.
//
//   KESTRIN_SOUND=off   no sound: tones neither sound nor wait.
//   KESTRIN_WAV=<file>  record every tone played into <file> (WAV, mono,
//                       16-bit, 44100 Hz), written when the program ends.
//                       Tones keep their real timing then, with or without
//                       a sound device; with KESTRIN_SOUND=off as well the
//                       recording is made and nothing is heard.
#pragma once

#include <memory>
#include <string>

#include "console/devices.h"

namespace kestrin {

struct SoundSettings {
  bool deviceOn = true;       // play on the machine's sound device
  std::string recordingPath;  // empty: no recording
  bool operator==(const SoundSettings&) const = default;
};

// The settings from the values of KESTRIN_SOUND and KESTRIN_WAV (nullptr
// for a variable that is not set).  Only "off", in any case, switches the
// sound off; an empty KESTRIN_WAV records nothing.
SoundSettings soundSettingsFrom(const char* sound, const char* wav);
SoundSettings soundSettingsFromEnvironment();

// A speaker that never sounds: tones do not wait for it.
class MuteSpeaker : public Speaker {
 public:
  bool canSound() override { return false; }
  void play(int, Nanos, Nanos) override {}
  void silence() override {}
};

// The speaker the settings ask for, on the program's clock.  Throws
// RecordingRefused when the recording's file is refused (see WavRecorder).
std::unique_ptr<Speaker> makeSpeaker(const SoundSettings& settings, Clock& clock);

}  // namespace kestrin
