// Code page 437, the PC's character set, and Unicode.
//
// Every byte of a Kestrin text is a code page 437 character.  On the
// screen each of the 256 bytes has a glyph: the letters, box-drawing and
// symbol characters of the upper half, and for the control bytes 1 to 31
// and 127 the PC's own pictures (smileys, card suits, arrows, the house).
// Byte 0 shows as a blank.  Typed characters come back the other way.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrin::cp437 {

// The Unicode character that shows `byte` on the screen.
char32_t glyph(std::uint8_t byte);

// The code page 437 byte whose glyph is `ch`, or std::nullopt when code
// page 437 has no such character.  The blank gives 32 (byte 0 also shows
// as a blank, but typing a blank means byte 32).
std::optional<std::uint8_t> fromUnicode(char32_t ch);

// The code page 437 bytes that show the UTF-8 `text` (see basic/utf8.h)
// as far as code page 437 can: each character as the byte of its glyph,
// "?" for one it has no glyph for and for what is no character.
std::string fromUtf8(std::string_view text);

}  // namespace kestrin::cp437
