#include "sound/wav_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <vector>

namespace kestrin {
namespace {

using std::chrono::milliseconds;

TEST(WavHeaderTest, DescribesMonoSixteenBitPcm) {
  // 227 frames at 44100 Hz: 454 data bytes.
  const std::array<std::uint8_t, 44> expected = {
      'R', 'I', 'F', 'F', 0xEA, 0x01, 0x00, 0x00,  // 36 + 454
      'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
      0x10, 0x00, 0x00, 0x00,                      // format chunk of 16 bytes
      0x01, 0x00, 0x01, 0x00,                      // PCM, one channel
      0x44, 0xAC, 0x00, 0x00,                      // 44100 frames a second
      0x88, 0x58, 0x01, 0x00,                      // 88200 bytes a second
      0x02, 0x00, 0x10, 0x00,                      // 2 bytes a frame, 16 bits
      'd', 'a', 't', 'a', 0xC6, 0x01, 0x00, 0x00,  // 454
  };
  EXPECT_EQ(wavHeader(227), expected);
}

std::uint32_t sizeField(const std::array<std::uint8_t, 44>& h, std::size_t at) {
  return h[at] | (h[at + 1] << 8) | (h[at + 2] << 16) | (std::uint32_t{h[at + 3]} << 24);
}

TEST(WavHeaderTest, SizesStayValidForAnyLength) {
  struct Case {
    std::int64_t frames;
    std::uint32_t dataBytes;
  };
  const std::vector<Case> cases = {
      {0, 0},
      {-5, 0},
      {kWavMaxFrames, static_cast<std::uint32_t>(kWavMaxFrames * 2)},
      {kWavMaxFrames + 1000, static_cast<std::uint32_t>(kWavMaxFrames * 2)},
  };
  for (const auto& c : cases) {
    const auto h = wavHeader(c.frames);
    EXPECT_EQ(sizeField(h, 40), c.dataBytes) << c.frames;
    EXPECT_EQ(sizeField(h, 4), 36 + c.dataBytes) << c.frames;
  }
}

TEST(WriteWavTest, WritesTheHeaderAndTheTimelineLittleEndian) {
  const std::vector<ScheduledTone> tones = {
      {1000, milliseconds(2), milliseconds(3)},
      {2200, milliseconds(8), milliseconds(2)},
  };
  const std::int64_t frames = framesToEnd(tones, Nanos{0});
  std::vector<std::int16_t> expected(static_cast<std::size_t>(frames));
  renderTones(tones, Nanos{0}, 0, expected);

  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  ASSERT_TRUE(writeWav(file, tones, Nanos{0}));
  std::rewind(file);
  std::vector<std::uint8_t> bytes(44 + 2 * expected.size() + 10);
  const std::size_t read = std::fread(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);

  ASSERT_EQ(read, 44 + 2 * expected.size());
  const auto header = wavHeader(frames);
  EXPECT_TRUE(std::equal(header.begin(), header.end(), bytes.begin()));
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const auto sample =
        static_cast<std::int16_t>(bytes[44 + 2 * i] | (bytes[44 + 2 * i + 1] << 8));
    ASSERT_EQ(sample, expected[i]) << "frame " << i;
  }
}

TEST(WriteWavTest, NoTonesGiveAnEmptyButValidFile) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  ASSERT_TRUE(writeWav(file, {}, Nanos{0}));
  EXPECT_EQ(std::ftell(file), 44);
  std::fclose(file);
}

}  // namespace
}  // namespace kestrin
