#include "sound/wav_file.h"

#include <algorithm>
#include <vector>

namespace kestrin {

namespace {

template <std::size_t N>
void putLittleEndian(std::array<std::uint8_t, N>& bytes, std::size_t at,
                     std::uint32_t value, int width) {
  for (int i = 0; i < width; ++i) {
    bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
  }
}

template <std::size_t N>
void putTag(std::array<std::uint8_t, N>& bytes, std::size_t at, const char (&tag)[5]) {
  for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(tag[i]);
}

}  // namespace

std::array<std::uint8_t, kWavHeaderBytes> wavHeader(std::int64_t frames, int sampleRate) {
  const auto dataBytes =
      static_cast<std::uint32_t>(std::clamp<std::int64_t>(frames, 0, kWavMaxFrames) * 2);
  const auto rate = static_cast<std::uint32_t>(sampleRate);
  std::array<std::uint8_t, kWavHeaderBytes> h{};
  putTag(h, 0, "RIFF");
  putLittleEndian(h, 4, 36 + dataBytes, 4);  // everything after this field
  putTag(h, 8, "WAVE");
  putTag(h, 12, "fmt ");
  putLittleEndian(h, 16, 16, 4);        // size of the format chunk
  putLittleEndian(h, 20, 1, 2);         // PCM
  putLittleEndian(h, 22, 1, 2);         // mono
  putLittleEndian(h, 24, rate, 4);
  putLittleEndian(h, 28, rate * 2, 4);  // bytes a second
  putLittleEndian(h, 32, 2, 2);         // bytes a frame
  putLittleEndian(h, 34, 16, 2);        // bits a sample
  putTag(h, 36, "data");
  putLittleEndian(h, 40, dataBytes, 4);
  return h;
}

bool writeWav(std::FILE* file, std::span<const ScheduledTone> tones, Nanos origin,
              int sampleRate) {
  const std::int64_t frames =
      std::min(framesToEnd(tones, origin, sampleRate), kWavMaxFrames);
  const auto header = wavHeader(frames, sampleRate);
  if (std::fwrite(header.data(), 1, header.size(), file) != header.size()) return false;

  // Rendered a chunk at a time: a recording of a long session needs no
  // more memory than a short one.
  constexpr std::int64_t kChunk = 8192;
  std::vector<std::int16_t> samples(kChunk);
  std::vector<std::uint8_t> bytes(kChunk * 2);
  for (std::int64_t first = 0; first < frames; first += kChunk) {
    const auto n = static_cast<std::size_t>(std::min(kChunk, frames - first));
    renderTones(tones, origin, first, std::span(samples).first(n), sampleRate);
    for (std::size_t i = 0; i < n; ++i) {
      const auto u = static_cast<std::uint16_t>(samples[i]);
      bytes[2 * i] = static_cast<std::uint8_t>(u & 0xFF);
      bytes[2 * i + 1] = static_cast<std::uint8_t>(u >> 8);
    }
    if (std::fwrite(bytes.data(), 1, 2 * n, file) != 2 * n) return false;
  }
  return std::fflush(file) == 0;
}

}  // namespace kestrin
