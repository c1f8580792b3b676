// The WAV file a sound recording is kept in: a canonical 44-byte RIFF
// header and 16-bit little-endian mono samples.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <span>

#include "sound/tone_samples.h"

namespace kestrin {

inline constexpr std::size_t kWavHeaderBytes = 44;
// The most frames a WAV file's 32-bit sizes can describe.
inline constexpr std::int64_t kWavMaxFrames = (0xFFFF'FFFFLL - 36) / 2;

// The header of a mono 16-bit PCM file of `frames` frames.  `frames` is
// held to kWavMaxFrames.
std::array<std::uint8_t, kWavHeaderBytes> wavHeader(std::int64_t frames,
                                                    int sampleRate = kSampleRate);

// Writes the whole timeline of `tones` (frame 0 at `origin`, up to the end
// of the last tone, held to kWavMaxFrames) to `file` as a WAV file.
// Returns false when a write failed.
bool writeWav(std::FILE* file, std::span<const ScheduledTone> tones, Nanos origin,
              int sampleRate = kSampleRate);

}  // namespace kestrin
