#include "terminal/key_sequences.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "support/pc_keys.h"
#include "support/test_name.h"

namespace kestrin {
namespace {

using testing::byte;
using testing::ext;
using testing::shown;

TEST(KeySequences, EachFormIsItsPcKey) {
  struct Case {
    std::string bytes;
    std::optional<Key> key;
  };
  const Case cases[] = {
      // xterm's function keys with Shift (2), Alt (3), Ctrl (5), and more
      // at once: Alt wins over Ctrl, Ctrl over Shift.
      {"\x1bOP", ext(59)},        {"\x1b[1;2P", ext(84)},     {"\x1b[1;2S", ext(87)},
      {"\x1b[1;5Q", ext(95)},     {"\x1b[1;3R", ext(106)},    {"\x1b[1;6P", ext(94)},
      {"\x1b[1;8S", ext(107)},    {"\x1b[15~", ext(63)},      {"\x1b[15;2~", ext(88)},
      {"\x1b[15;5~", ext(98)},    {"\x1b[21;3~", ext(113)},   {"\x1b[23;2~", ext(135)},
      {"\x1b[24;5~", ext(138)},   {"\x1b[24;7~", ext(140)},   {"\x1bO2P", ext(84)},
      // xterm's cursor and editing keys with modifiers.
      {"\x1b[1;5A", ext(141)},    {"\x1b[1;2A", ext(72)},     {"\x1b[1;3B", ext(160)},
      {"\x1b[1;5C", ext(116)},    {"\x1b[1;6D", ext(115)},    {"\x1b[1;5H", ext(119)},
      {"\x1b[1;5F", ext(117)},    {"\x1b[1;3F", ext(159)},    {"\x1b[4;5~", ext(117)},
      {"\x1b[2;5~", ext(146)},    {"\x1b[3;3~", ext(163)},    {"\x1b[5;5~", ext(132)},
      {"\x1b[6;2~", ext(81)},     {"\x1b[5D", ext(115)},     {"\x1bO5D", ext(115)},
      {"\x1bO3A", ext(152)},      {"\x1b[1;5E", ext(143)},   {"\x1b[1;2E", ext(76)},
      {"\x1b[1;3E", ext(76)},     {"\x1b[E", ext(76)},       {"\x1b[G", ext(76)},
      // The plain forms, with and without application mode.
      {"\x1b[A", ext(72)},        {"\x1bOD", ext(75)},        {"\x1b[H", ext(71)},
      {"\x1bOF", ext(79)},        {"\x1b[1~", ext(71)},       {"\x1b[8~", ext(79)},
      {"\x1b[2~", ext(82)},       {"\x1b[6~", ext(81)},       {"\x1b[[A", ext(59)},
      {"\x1b[[E", ext(63)},       {"\x1b[11~", ext(59)},      {"\x1b[24~", ext(134)},
      // rxvt's: CSI x Shift and SS3 x Ctrl for the arrows, $ Shift, ^ Ctrl
      // and @ Ctrl+Shift for the rest; its F13 to F20 are Shift+F3 to F10.
      {"\x1b[a", ext(72)},        {"\x1b[d", ext(75)},        {"\x1bOa", ext(141)},
      {"\x1bOc", ext(116)},       {"\x1b[7$", ext(71)},       {"\x1b[7^", ext(119)},
      {"\x1b[8^", ext(117)},      {"\x1b[8@", ext(117)},      {"\x1b[3^", ext(147)},
      {"\x1b[5^", ext(132)},      {"\x1b[6$", ext(81)},       {"\x1b[2@", ext(146)},
      {"\x1b[11^", ext(94)},      {"\x1b[24^", ext(138)},     {"\x1b[23$", ext(135)},
      {"\x1b[25~", ext(86)},      {"\x1b[34~", ext(93)},      {"\x1b[25^", ext(96)},
      {"\x1b[12$", ext(85)},      {"\x1b[11@", ext(94)},      {"\x1b[1^", ext(119)},
      // Shift+Tab (which the line editor beeps at), the keypad.
      {"\x1b[Z", ext(15)},        {"\x1bOE", ext(76)},        {"\x1bOp", byte('0')},
      {"\x1bOy", byte('9')},      {"\x1bOM", byte(13)},       {"\x1bOk", byte('+')},
      // Not keys: the caller takes them apart.
      {"\x1b[", std::nullopt},    {"\x1b[1;9P", std::nullopt}, {"\x1b[99~", std::nullopt},
      {"[1;2P", std::nullopt},    {"", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(key_sequences::keyOf(c.bytes), c.key)
        << testing::bytesName(c.bytes) << " gave " << shown(key_sequences::keyOf(c.bytes));
  }
}

// ncurses can tell the sequences apart only when none is the beginning of
// another; and each one is a key with no character but for the keypad's.
TEST(KeySequences, NoneBeginsAnotherAndEachIsAKey) {
  std::set<std::string> seen;
  const auto& all = key_sequences::all();
  for (const auto& known : all) {
    EXPECT_TRUE(seen.insert(known.bytes).second) << testing::bytesName(known.bytes) << " twice";
    ASSERT_GE(known.bytes.size(), 3u);
    EXPECT_EQ(known.bytes[0], '\x1b');
    EXPECT_EQ(key_sequences::keyOf(known.bytes), known.key);
    const bool keypad = known.bytes.size() == 3 && known.bytes[1] == 'O' && known.bytes[2] >= 'j';
    if (!keypad && known.bytes != "\x1bOM") {
      EXPECT_EQ(known.key.size(), 2u) << testing::bytesName(known.bytes) << " types a character";
    }
  }
  for (auto it = seen.begin(); it != seen.end(); ++it) {
    const auto next = std::next(it);
    if (next != seen.end()) {
      EXPECT_NE(next->rfind(*it, 0), 0u) << testing::bytesName(*it) << " begins " << testing::bytesName(*next);
    }
  }
}

TEST(KeySequences, DescriptionNamesOfModifiedKeys) {
  std::set<std::string> names;
  for (const auto& [name, key] : key_sequences::modifiedKeyNames()) names.insert(name);
  EXPECT_EQ(names.size(), 11u * 7u);
  const std::pair<std::string, Key> some[] = {
      {"kUP5", ext(141)}, {"kEND5", ext(117)}, {"kLFT2", ext(75)}, {"kNXT3", ext(161)}};
  for (const auto& wanted : some) {
    EXPECT_NE(std::find(key_sequences::modifiedKeyNames().begin(), key_sequences::modifiedKeyNames().end(), wanted),
              key_sequences::modifiedKeyNames().end())
        << wanted.first;
  }
}

TEST(KeySequences, TheFinalByteEndsASequenceNothingNames) {
  using key_sequences::SequencePart;
  const struct {
    char32_t ch;
    SequencePart part;
  } cases[] = {
      {'1', SequencePart::kParameter}, {';', SequencePart::kParameter}, {'?', SequencePart::kParameter},
      {' ', SequencePart::kParameter}, {'A', SequencePart::kFinal},     {'~', SequencePart::kFinal},
      {'^', SequencePart::kFinal},     {'@', SequencePart::kFinal},     {'$', SequencePart::kFinal},
      {0x01, SequencePart::kNone},     {0x7F, SequencePart::kNone},     {0x1B, SequencePart::kNone},
      {0xE9, SequencePart::kNone},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(key_sequences::sequencePart(c.ch), c.part) << static_cast<unsigned>(c.ch);
  }
}

TEST(KeySequences, EscBeforeAKeyIsItsAltForm) {
  struct Case {
    Key key;
    std::optional<Key> alt;
  };
  const Case cases[] = {
      {ext(59), ext(104)},  {ext(68), ext(113)},  {ext(134), ext(140)}, {ext(84), ext(104)},
      {ext(94), ext(104)},  {ext(72), ext(152)},  {ext(141), ext(152)}, {ext(115), ext(155)},
      {ext(79), ext(159)},  {ext(83), ext(163)},  {ext(15), std::nullopt}, {byte('a'), std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(key_sequences::withAlt(c.key), c.alt) << shown(c.key);
  }
}

}  // namespace
}  // namespace kestrin
