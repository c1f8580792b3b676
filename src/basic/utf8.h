// UTF-8, as the program holds the text of a UTF-16 source: its lines are
// read into UTF-8 and its routine files written back from it, so that the
// line rules, the recogniser and the name rules work on one form of text
// whatever the source was saved as.
//
// The form keeps every UTF-16 text as it was, also one that is no proper
// Unicode: a surrogate that stands unpaired is written as the three bytes
// its number gives (ED A0 80 to ED BF BF, as if it were a character), and
// a byte that stands alone at a text's end (a text of an odd number of
// bytes) as the two bytes F8 + (b >> 6), 80 + (b & 63), which no UTF-8
// text holds.  Any other byte that begins no character is a byte alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kestrin::utf8 {

struct Character {
  enum class Kind : std::uint8_t {
    kCharacter,   // a Unicode character (U+0000 to U+10FFFF but surrogates)
    kSurrogate,   // an unpaired surrogate (U+D800 to U+DFFF)
    kLoneByte,    // a byte alone at a UTF-16 text's end: `code` is the byte
    kInvalid,     // a byte that begins nothing: `code` is the byte
  };
  Kind kind = Kind::kInvalid;
  std::uint8_t length = 1;  // its bytes in the text
  char32_t code = 0;
};

// The character that `text` (not empty) begins with.  A sequence that is
// cut short, too long for its number or past U+10FFFF is an invalid byte
// followed by whatever comes next.
Character first(std::string_view text);

// How many characters `text` holds (an invalid byte counts as one).
std::size_t characterCount(std::string_view text);

// The first `count` characters of `text`, never a character cut in two.
std::string_view firstCharacters(std::string_view text, std::size_t count);

// The characters at the start of `text` that stand whole within its
// first `bytes` bytes.
std::string_view charactersWithin(std::string_view text, std::size_t bytes);

// Appends the bytes of `code` (a character or a surrogate).
void append(std::string& out, char32_t code);

}  // namespace kestrin::utf8
