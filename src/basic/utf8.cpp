#include "basic/utf8.h"

namespace kestrin::utf8 {

namespace {

bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

}  // namespace

Character first(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  Character ch;
  ch.code = lead;
  if (lead < 0x80) {
    ch.kind = Character::Kind::kCharacter;
    return ch;
  }
  // How many bytes follow the lead, what its own bits give, and the
  // smallest number that needs that many (shorter forms are refused).
  std::size_t more = 0;
  char32_t code = 0;
  char32_t least = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    more = 1, code = lead & 0x1F, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    more = 2, code = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    more = 3, code = lead & 0x07, least = 0x10000;
  } else if (lead >= 0xF8 && lead <= 0xFB) {
    // The byte alone: its two high bits in the lead, the rest after it.
    if (text.size() < 2 || !isContinuation(static_cast<unsigned char>(text[1]))) return ch;
    ch.kind = Character::Kind::kLoneByte;
    ch.length = 2;
    ch.code = ((lead & 0x03) << 6) | (static_cast<unsigned char>(text[1]) & 0x3F);
    return ch;
  } else {
    return ch;
  }
  if (text.size() <= more) return ch;
  for (std::size_t i = 1; i <= more; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (!isContinuation(c)) return ch;
    code = (code << 6) | (c & 0x3F);
  }
  if (code < least || code > 0x10FFFF) return ch;
  ch.kind = code >= 0xD800 && code <= 0xDFFF ? Character::Kind::kSurrogate : Character::Kind::kCharacter;
  ch.length = static_cast<std::uint8_t>(more + 1);
  ch.code = code;
  return ch;
}

std::size_t characterCount(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t at = 0; at < text.size(); at += first(text.substr(at)).length) ++count;
  return count;
}

std::string_view firstCharacters(std::string_view text, std::size_t count) {
  std::size_t at = 0;
  for (; at < text.size() && count > 0; --count) at += first(text.substr(at)).length;
  return text.substr(0, at);
}

std::string_view charactersWithin(std::string_view text, std::size_t bytes) {
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t next = at + first(text.substr(at)).length;
    if (next > bytes) break;
    at = next;
  }
  return text.substr(0, at);
}

void append(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

}  // namespace kestrin::utf8
