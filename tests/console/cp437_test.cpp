/*
 * Checks the two directions of the code page 437 table against each other and against known
 * characters. The round trip over bytes 1 to 255 also shows that no two of them share a glyph.
 * Byte 0 stays out of it: it shows as the blank, which goes back to byte 32.
 */
#include "console/cp437.h"

#include <gtest/gtest.h>

namespace kestrin {
namespace {

TEST(Cp437, EveryByteButZeroComesBackFromItsGlyph) {
  for (int byte = 1; byte < 256; ++byte) {
    const char32_t glyph = cp437::glyph(static_cast<std::uint8_t>(byte));
    EXPECT_EQ(cp437::fromUnicode(glyph), byte) << "byte " << byte;
  }
}

TEST(Cp437, ByteZeroShowsAsABlankAndABlankIsByte32) {
  EXPECT_EQ(cp437::glyph(0), U' ');
  EXPECT_EQ(cp437::fromUnicode(U' '), 32);
}

TEST(Cp437, ControlBytesShowAsThePcPictures) {
  const std::u32string pictures = U"☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼";
  // The loop reads pictures[byte - 1], so a wrong count must stop the test here: byte 31 needs
  // pictures[30].
  ASSERT_EQ(pictures.size(), 31u);
  for (int byte = 1; byte < 32; ++byte) {
    EXPECT_EQ(cp437::glyph(static_cast<std::uint8_t>(byte)), pictures[byte - 1]) << "byte " << byte;
  }
  EXPECT_EQ(cp437::glyph(127), U'⌂');
}

TEST(Cp437, UpperHalfLandmarks) {
  struct Case {
    std::uint8_t byte;
    char32_t glyph;
  };
  const Case cases[] = {
      {0x80, U'Ç'}, {0x82, U'é'}, {0x9E, U'₧'}, {0xA9, U'⌐'}, {0xB0, U'░'}, {0xB3, U'│'},
      {0xC9, U'╔'}, {0xCD, U'═'}, {0xDB, U'█'}, {0xE1, U'ß'}, {0xE6, U'µ'}, {0xFE, U'■'},
      {0xFF, U'\u00A0'},
  };
  for (const Case& c : cases) EXPECT_EQ(cp437::glyph(c.byte), c.glyph) << "byte " << int(c.byte);
}

TEST(Cp437, CharactersOutsideTheCodePageHaveNoByte) {
  for (const char32_t ch : {U'€', U'ő', U'日', U'\u0080', U'\U0001F600'}) {
    EXPECT_EQ(cp437::fromUnicode(ch), std::nullopt) << std::hex << static_cast<unsigned>(ch);
  }
}

}  // namespace
}  // namespace kestrin
