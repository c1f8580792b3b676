#include "terminal/key_decoder.h"

#include <curses.h>
#include <gtest/gtest.h>

#include <string>

#include "support/pc_keys.h"

namespace kestrin {
namespace {

using testing::byte;
using testing::ext;
using testing::shown;

TEST(KeyDecoder, KeyCodesBecomePcKeys) {
  struct Case {
    int code;
    std::optional<Key> key;
  };
  const Case cases[] = {
      {KEY_UP, ext(72)},        {KEY_DOWN, ext(80)},      {KEY_LEFT, ext(75)},
      {KEY_RIGHT, ext(77)},     {KEY_HOME, ext(71)},      {KEY_END, ext(79)},
      {KEY_PPAGE, ext(73)},     {KEY_NPAGE, ext(81)},     {KEY_IC, ext(82)},
      {KEY_DC, ext(83)},        {KEY_A1, ext(71)},        {KEY_C1, ext(79)},
      {KEY_SLEFT, ext(75)},     {KEY_SEND, ext(79)},      {KEY_BTAB, ext(15)},
      {KEY_F(1), ext(59)},      {KEY_F(10), ext(68)},     {KEY_F(11), ext(133)},
      {KEY_F(12), ext(134)},    {KEY_F(13), ext(84)},     {KEY_F(24), ext(136)},
      {KEY_F(25), ext(94)},     {KEY_F(36), ext(138)},    {KEY_F(49), ext(104)},
      {KEY_F(60), ext(140)},    {KEY_F(40), ext(97)},     {KEY_F(48), ext(138)},
      {KEY_HELP, ext(255)},     {KEY_FIND, ext(255)},     {KEY_MAX + 40, ext(255)},
      {KEY_BACKSPACE, byte(8)}, {KEY_ENTER, byte(13)},    {KEY_BREAK, Key("\0\0", 2)},
      {KEY_RESIZE, std::nullopt}, {KEY_MOUSE, std::nullopt},
  };
  const KeyDecoder decoder;
  for (const Case& c : cases) {
    EXPECT_EQ(decoder.fromKeyCode(c.code), c.key) << "code " << c.code << " gave " << shown(decoder.fromKeyCode(c.code));
  }
}

TEST(KeyDecoder, LearnedCodesComeFirst) {
  KeyDecoder decoder;
  EXPECT_EQ(decoder.fromKeyCode(600), ext(255)) << "a key, but none the PC has";
  decoder.learnKeyCode(600, 115);
  decoder.learnKeyCode(601, 116);
  EXPECT_EQ(decoder.fromKeyCode(600), ext(115));
  EXPECT_EQ(decoder.fromKeyCode(601), ext(116));
  decoder.learnKeyCode(600, 117);  // learned again: the new meaning holds
  EXPECT_EQ(decoder.fromKeyCode(600), ext(117));
}

TEST(KeyDecoder, CharactersBecomeCodePageBytes) {
  struct Case {
    char32_t ch;
    std::optional<Key> key;
  };
  const Case cases[] = {
      {U'a', byte('a')},       {U' ', byte(' ')},      {U'~', byte('~')},
      {3, byte(3)},            {13, byte(13)},         {9, byte(9)},
      {8, byte(8)},            {0x7F, byte(8)},        {0, ext(3)},
      {U'é', byte(0x82)},      {U'Ä', byte(0x8E)},     {U'ß', byte(0xE1)},
      {U'│', byte(0xB3)},      {U'\u00A0', byte(0xFF)},
      {U'€', std::nullopt},    {U'日', std::nullopt},  {0x85, std::nullopt},
      // Pictures of control bytes would act as keys (♪ as Enter): dropped.
      {U'♪', std::nullopt},    {U'☺', std::nullopt},   {U'⌂', std::nullopt},
  };
  const KeyDecoder decoder;
  for (const Case& c : cases) {
    EXPECT_EQ(decoder.fromCharacter(c.ch), c.key)
        << "U+" << std::hex << static_cast<unsigned>(c.ch) << " gave " << shown(decoder.fromCharacter(c.ch));
  }
}

TEST(KeyDecoder, EscBeforeAKeyIsAlt) {
  struct Case {
    char32_t ch;
    std::optional<Key> key;
  };
  const Case cases[] = {
      {U'q', ext(16)}, {U'P', ext(25)}, {U'a', ext(30)}, {U'x', ext(45)},  {U'm', ext(50)},
      {U'1', ext(120)}, {U'0', ext(129)}, {U'-', ext(130)}, {U'=', ext(131)},
      {U'[', std::nullopt}, {U' ', std::nullopt}, {27, std::nullopt}, {U'é', std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeyDecoder::withAlt(c.ch), c.key) << "after Esc: U+" << std::hex << static_cast<unsigned>(c.ch);
  }
}

}  // namespace
}  // namespace kestrin
