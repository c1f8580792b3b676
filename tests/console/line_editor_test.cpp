/*
 * Drives a LineEditor key by key and checks the line, the typing position, insert mode and the
 * outcome that each press reports. The large table covers what keys do to the line and ignores
 * their outcomes; the tests after it cover the outcomes and the limit of 255 characters. Each case
 * starts with a fresh editor, which is empty and overwrites, so a case has to press its way to the
 * state it needs.
 */
#include "console/line_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/pc_keys.h"
#include "support/test_name.h"

namespace kestrin {
namespace {

namespace key = pc_keys::key;
using Outcome = LineEditor::Outcome;

// A run of keys: an extended key stays one key, any other piece is typed
// one byte at a time.
std::vector<std::string> keys(std::initializer_list<std::string_view> pieces) {
  std::vector<std::string> out;
  for (std::string_view piece : pieces) {
    // The leading zero byte marks an extended key, so such a piece must stand alone: text put
    // after it in the same piece would become part of the key. An empty piece adds no key at all.
    if (!piece.empty() && piece[0] == '\0') {
      out.emplace_back(piece);
    } else {
      for (char c : piece) out.emplace_back(1, c);
    }
  }
  return out;
}

// The last three fields are the state after all the keys. A case that leaves out insert still
// checks something: that the editor ends in overwrite mode.
struct EditCase {
  const char* what;
  std::vector<std::string> typed;
  std::string line;
  std::size_t position;
  bool insert = false;
};

class LineEditorTableTest : public ::testing::TestWithParam<EditCase> {};

TEST_P(LineEditorTableTest, KeysGiveLineAndPosition) {
  const EditCase& c = GetParam();
  LineEditor editor;
  for (const std::string& k : c.typed) editor.press(k);
  EXPECT_EQ(editor.line(), c.line);
  EXPECT_EQ(editor.position(), c.position);
  EXPECT_EQ(editor.insertMode(), c.insert);
}

// Strings rather than single characters, because keys() takes string views.
const std::string kBs(1, pc_keys::kBackspace);
const std::string kEsc(1, pc_keys::kEsc);
const std::string kTab(1, pc_keys::kTab);

// Ctrl+Right stops at the start of the next word, past signs and blanks: in "a1.b2  c3" it goes
// from 0 to 3, then to 7. Tab types blanks up to the next multiple of 8: after "x" over
// "abcdefghij" it goes from 1 to 8 with seven blanks, and "ij" stays. Typing, Tab, Backspace and
// Delete keep insert mode; the keys that move the position, Ctrl+End and Esc end it. Extended keys
// written as literals need their length of 2, since a plain literal would end at its zero byte.
INSTANTIATE_TEST_SUITE_P(
    KeyTable, LineEditorTableTest,
    ::testing::Values(
        EditCase{"typing", keys({"demo"}), "demo", 4},
        EditCase{"overwrite replaces", keys({"demo", key::kHome, "X"}), "Xemo", 1},
        EditCase{"overwrite lengthens at the end", keys({"ab", key::kLeft, "xyz"}), "axyz", 4},
        EditCase{"insert moves the rest right",
                 keys({"demo", key::kHome, key::kInsert, "XY"}), "XYdemo", 2, true},
        EditCase{"insert twice is overwrite", keys({"ab", key::kHome, key::kInsert, key::kInsert, "X"}),
                 "Xb", 1},
        EditCase{"backspace", keys({"demo", kBs}), "dem", 3},
        EditCase{"backspace in the middle", keys({"demo", key::kLeft, kBs}), "deo", 2},
        EditCase{"backspace at the start takes the character under the cursor",
                 keys({"demo", key::kHome, kBs}), "emo", 0},
        EditCase{"backspace on an empty line", keys({kBs}), "", 0},
        EditCase{"backspace keeps insert mode", keys({"ab", key::kInsert, kBs, "X"}), "aX", 2, true},
        EditCase{"delete", keys({"demo", key::kHome, key::kDelete}), "emo", 0},
        EditCase{"delete at the end", keys({"demo", key::kDelete}), "demo", 4},
        EditCase{"delete keeps insert mode",
                 keys({"abc", key::kHome, key::kInsert, key::kDelete, "X"}), "Xbc", 1, true},
        EditCase{"left stops at the start", keys({"ab", key::kLeft, key::kLeft, key::kLeft}), "ab", 0},
        EditCase{"right moves", keys({"ab", key::kHome, key::kRight}), "ab", 1},
        EditCase{"right at the end types a blank", keys({"ab", key::kRight, key::kRight}), "ab  ", 4},
        EditCase{"left ends insert mode", keys({"ab", key::kInsert, key::kLeft, "X"}), "aX", 2},
        EditCase{"right ends insert mode",
                 keys({"ab", key::kHome, key::kInsert, key::kRight, "X"}), "aX", 2},
        EditCase{"home and end", keys({"abc", key::kHome, "X", key::kEnd, "Y"}), "XbcY", 4},
        EditCase{"home ends insert mode", keys({"ab", key::kInsert, key::kHome, "X"}), "Xb", 1},
        EditCase{"end ends insert mode", keys({"ab", key::kHome, key::kInsert, key::kEnd}), "ab", 2},
        EditCase{"ctrl+end deletes to the end",
                 keys({"hello world", key::kHome, key::kCtrlRight, key::kCtrlEnd}), "hello ", 6},
        EditCase{"ctrl+end ends insert mode", keys({"ab", key::kInsert, key::kCtrlEnd}), "ab", 2},
        EditCase{"esc erases the line", keys({"demo", key::kLeft, kEsc}), "", 0},
        EditCase{"esc ends insert mode", keys({"ab", key::kInsert, kEsc, "X"}), "X", 1},
        EditCase{"ctrl+left to the start of the word",
                 keys({"one two", key::kCtrlLeft}), "one two", 4},
        EditCase{"ctrl+left over blanks and signs",
                 keys({"one, two", key::kCtrlLeft, key::kCtrlLeft}), "one, two", 0},
        EditCase{"ctrl+left from inside a word",
                 keys({"abc def", key::kLeft, key::kCtrlLeft}), "abc def", 4},
        EditCase{"ctrl+left at the start", keys({"ab", key::kHome, key::kCtrlLeft}), "ab", 0},
        EditCase{"ctrl+right to the next word",
                 keys({"a1.b2  c3", key::kHome, key::kCtrlRight}), "a1.b2  c3", 3},
        EditCase{"ctrl+right twice", keys({"a1.b2  c3", key::kHome, key::kCtrlRight, key::kCtrlRight}),
                 "a1.b2  c3", 7},
        EditCase{"ctrl+right after the last word", keys({"ab cd.", key::kHome, key::kCtrlRight,
                                                         key::kCtrlRight}),
                 "ab cd.", 6},
        EditCase{"ctrl+left ends insert mode", keys({"ab", key::kInsert, key::kCtrlLeft}), "ab", 0},
        EditCase{"ctrl+right ends insert mode",
                 keys({"ab", key::kHome, key::kInsert, key::kCtrlRight}), "ab", 2},
        EditCase{"tab at the start types 8 blanks", keys({kTab}), "        ", 8},
        EditCase{"tab to the next multiple of 8", keys({"abc", kTab, "d"}), "abc     d", 9},
        EditCase{"tab from a multiple of 8", keys({"abcdefgh", kTab}), "abcdefgh        ", 16},
        EditCase{"tab overwrites", keys({"abcdefghij", key::kHome, "x", kTab}), "x       ij", 8},
        EditCase{"tab keeps insert mode", keys({"ab", key::kHome, key::kInsert, kTab}),
                 "        ab", 8, true},
        EditCase{"function keys are ignored",
                 keys({"a", std::string_view("\0\x3B", 2), std::string_view("\0\x44", 2),
                       std::string_view("\0\x85", 2), std::string_view("\0\x86", 2), "b"}),
                 "ab", 2},
        EditCase{"keys without a character are ignored",
                 keys({"a", key::kUp, key::kDown, key::kPageUp, key::kPageDown,
                       std::string_view("\0\x1E", 2), std::string_view("\0\x78", 2), "\x07",
                       "\x0C", "b"}),
                 "ab", 2},
        EditCase{"other control bytes and high bytes are typed", keys({"\x01\x1A\x82\xFF"}),
                 "\x01\x1A\x82\xFF", 4}),
    [](const ::testing::TestParamInfo<EditCase>& info) { return testing::testName(info.param.what); });

TEST(LineEditorTest, OutcomesOfKeys) {
  struct Case {
    std::string_view key;
    Outcome outcome;
  };
  // Going on does not mean that a character was typed: F2 and the empty key go on too, whereas
  // keys such as Up or Alt+Q beep. The lone zero byte is given its length, or it would be the
  // empty key and go on.
  const Case cases[] = {
      {"a", Outcome::kGoOn},
      {"\r", Outcome::kEnter},
      {"\x03", Outcome::kBreak},
      {pc_keys::kCtrlBreak, Outcome::kBreak},
      {"\x07", Outcome::kBeep},
      {"\x0C", Outcome::kBeep},
      {std::string_view("\0", 1), Outcome::kBeep},
      {key::kUp, Outcome::kBeep},
      {key::kPageDown, Outcome::kBeep},
      {std::string_view("\0\x10", 2), Outcome::kBeep},  // Alt+Q
      {std::string_view("\0\x81", 2), Outcome::kBeep},  // Alt+0
      {std::string_view("\0\x3C", 2), Outcome::kGoOn},  // F2, ignored
      {key::kLeft, Outcome::kGoOn},
      {"", Outcome::kGoOn},  // Shift, Ctrl or Alt alone
  };
  for (const Case& c : cases) {
    // Made a std::string and printed by the framework, so that zero and control bytes show in the
    // message.
    SCOPED_TRACE(::testing::PrintToString(std::string(c.key)));
    LineEditor editor;
    EXPECT_EQ(editor.press(c.key), c.outcome);
    // Only "a" leaves a character behind; a beep, a break or Enter adds nothing to the line.
    EXPECT_EQ(editor.line(), c.key == "a" ? "a" : "");
  }
}

TEST(LineEditorTest, LineHoldsAtMost255Characters) {
  LineEditor editor;
  for (int i = 0; i < 255; ++i) ASSERT_EQ(editor.press("x"), Outcome::kGoOn);
  // The position is 255, the end of the line, so even overwriting would have to add a 256th
  // character.
  EXPECT_EQ(editor.press("y"), Outcome::kBeep);
  EXPECT_EQ(editor.press(key::kRight), Outcome::kBeep);  // would type a blank
  EXPECT_EQ(editor.line(), std::string(255, 'x'));

  // Overwriting does not lengthen the line, inserting does.
  editor.press(key::kHome);
  // Home put the position at 0, so y replaces the first x and the length stays 255.
  EXPECT_EQ(editor.press("y"), Outcome::kGoOn);
  editor.press(key::kInsert);
  EXPECT_EQ(editor.press("z"), Outcome::kBeep);
  EXPECT_EQ(editor.line(), "y" + std::string(254, 'x'));
  // The refused z did not move the position, which is still just after the y.
  EXPECT_EQ(editor.position(), 1u);
}

// A Tab that would make the line longer than 255 characters beeps and
// types nothing; one whose blanks all fit (some of them overwriting) is
// taken whole.
TEST(LineEditorTest, TabThatDoesNotFitBeepsAndTakesNothing) {
  struct Case {
    const char* what;
    std::size_t length;  // of the line of x typed first
    std::size_t from;    // the typing position for the Tab
    bool insert;
    Outcome outcome;
    std::size_t lengthAfter;
    std::size_t positionAfter;
  };
  // Overwriting, the line ends at the larger of its old length and the next multiple of 8. From
  // 240 in a line of 245, five blanks overwrite and three lengthen it to 248; from 248 the Tab
  // would reach 256 and beeps. Inserting, all the blanks count: 247 + 8 is 255 and fits, 255 + 8
  // does not.
  const Case cases[] = {
      {"three free, four needed", 252, 252, false, Outcome::kBeep, 252, 252},
      {"room to spare", 240, 240, false, Outcome::kGoOn, 248, 248},
      {"full line, overwriting", 255, 8, false, Outcome::kGoOn, 255, 16},
      {"overwriting past the end, fits", 245, 240, false, Outcome::kGoOn, 248, 248},
      {"overwriting past the end, too long", 250, 248, false, Outcome::kBeep, 250, 248},
      {"full line, inserting", 255, 8, true, Outcome::kBeep, 255, 8},
      {"inserting, room for all", 247, 8, true, Outcome::kGoOn, 255, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LineEditor editor;
    for (std::size_t i = 0; i < c.length; ++i) editor.press("x");
    editor.press(key::kHome);
    // Right only moves while there is a character under the position; at the end it would type a
    // blank. So from must not exceed length.
    for (std::size_t i = 0; i < c.from; ++i) editor.press(key::kRight);
    // Insert has to come last, because Home and Right end insert mode.
    if (c.insert) editor.press(key::kInsert);
    const std::string before = editor.line();
    EXPECT_EQ(editor.press("\t"), c.outcome);
    EXPECT_EQ(editor.line().size(), c.lengthAfter);
    EXPECT_EQ(editor.position(), c.positionAfter);
    if (c.outcome == Outcome::kBeep) {
      // The length alone would not show characters overwritten before the Tab was refused.
      EXPECT_EQ(editor.line(), before);
    }
    // Tab leaves the mode as it was, whether it is taken or refused.
    EXPECT_EQ(editor.insertMode(), c.insert);
  }
}

}  // namespace
}  // namespace kestrin
