#include "sound/speaker_factory.h"

#include <cstdlib>
#include <string_view>

#include "sound/alsa_speaker.h"
#include "sound/wav_recorder.h"

namespace kestrin {

namespace {

bool isOff(std::string_view value) {
  if (value.size() != 3) return false;
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
  return lower(value[0]) == 'o' && lower(value[1]) == 'f' && lower(value[2]) == 'f';
}

}  // namespace

SoundSettings soundSettingsFrom(const char* sound, const char* wav) {
  SoundSettings settings;
  settings.deviceOn = sound == nullptr || !isOff(sound);
  if (wav != nullptr) settings.recordingPath = wav;
  return settings;
}

SoundSettings soundSettingsFromEnvironment() {
  return soundSettingsFrom(std::getenv("KESTRIN_SOUND"), std::getenv("KESTRIN_WAV"));
}

std::unique_ptr<Speaker> makeSpeaker(const SoundSettings& settings, Clock& clock) {
  std::unique_ptr<Speaker> device;
  if (settings.deviceOn) {
    device = std::make_unique<AlsaSpeaker>(clock);
  } else {
    device = std::make_unique<MuteSpeaker>();
  }
  if (settings.recordingPath.empty()) return device;
  return std::make_unique<WavRecorder>(std::move(device), clock, settings.recordingPath);
}

}  // namespace kestrin
