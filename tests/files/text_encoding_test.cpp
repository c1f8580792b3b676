#include "files/text_encoding.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "basic/utf8.h"
#include "support/piece_source.h"

namespace kestrin {
namespace {

using testing::PieceSource;

// Every byte of a Utf16Source over `bytes`, read in pieces of `piece`
// bytes with a caller's room of `room` bytes.
std::string decodedFrom(std::string_view bytes, TextEncoding encoding, std::size_t piece,
                        std::size_t room = 4096) {
  PieceSource raw(bytes, piece);
  Utf16Source source(raw, encoding);
  std::string text;
  std::vector<char> into(room);
  while (const std::size_t got = source.read(into.data(), into.size())) text.append(into.data(), got);
  return text;
}

// `text` written back in pieces of `piece` bytes.
std::string encodedInPieces(std::string_view text, TextEncoding encoding, std::size_t piece) {
  Utf16Encoder encoder(encoding);
  std::string out;
  for (std::size_t at = 0; at < text.size(); at += piece) encoder.encode(text.substr(at, piece), out);
  encoder.finish(out);
  return out;
}

// The same 16-bit units big-endian: each pair of bytes swapped (an odd
// last byte stays).
std::string swappedPairs(std::string bytes) {
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) std::swap(bytes[i], bytes[i + 1]);
  return bytes;
}

struct CodecCase {
  const char* what;
  std::string littleEndian;  // without the mark
  std::string text;          // as the program holds it
};

const std::vector<CodecCase> kCodecCases = {
    {"ASCII with CR LF", std::string("S\0U\0B\0 \0A\0\r\0\n\0", 14), "SUB A\r\n"},
    {"a letter of two bytes", std::string("\xE9\0", 2), "\xC3\xA9"},
    {"a letter of three bytes", std::string("\xAC\x20", 2), "\xE2\x82\xAC"},
    {"a surrogate pair", std::string("\x3D\xD8\x00\xDE", 4), "\xF0\x9F\x98\x80"},
    {"NUL stays a NUL", std::string("A\0\0\0B\0", 6), std::string("A\0B", 3)},
    {"a high surrogate alone before a letter", std::string("\x00\xD8" "A\0", 4), "\xED\xA0\x80" "A"},
    {"a high surrogate alone at the end", std::string("A\0\x00\xD8", 4), "A\xED\xA0\x80"},
    {"a low surrogate alone", std::string("\x00\xDC" "A\0", 4), "\xED\xB0\x80" "A"},
    {"two high surrogates", std::string("\x00\xD8\x01\xD8\x00\xDC", 6), "\xED\xA0\x80\xF0\x90\x90\x80"},
    {"an odd last byte", std::string("A\0\xC3", 3), "A\xFB\x83"},
    {"an odd last byte 0", std::string("A\0\0", 3), "A\xF8\x80"},
    {"an odd last byte after a high surrogate", std::string("\x00\xD8\x41", 3), "\xED\xA0\x80\xF9\x81"},
};

TEST(Utf16CodecTest, EveryCaseReadsAndWritesBackInPiecesOfEverySize) {
  for (const CodecCase& c : kCodecCases) {
    for (const TextEncoding encoding : {TextEncoding::kUtf16Le, TextEncoding::kUtf16Be}) {
      const std::string units =
          encoding == TextEncoding::kUtf16Le ? c.littleEndian : swappedPairs(c.littleEndian);
      const std::string marked = std::string(byteOrderMark(encoding)) + units;
      for (std::size_t piece = 1; piece <= 7; ++piece) {
        SCOPED_TRACE(std::string(c.what) + ", pieces of " + std::to_string(piece));
        EXPECT_EQ(decodedFrom(marked, encoding, piece), c.text);
        // A caller with little room gets the same bytes.
        EXPECT_EQ(decodedFrom(marked, encoding, 64, piece), c.text);
        EXPECT_EQ(encodedInPieces(c.text, encoding, piece), units);
      }
    }
  }
}

TEST(Utf16CodecTest, OnlyTheMarkFirstIsDropped) {
  // A text whose first bytes are no mark (changed since it was judged)
  // keeps them; a mark later on is a character of the text.
  EXPECT_EQ(decodedFrom(std::string("A\0\xFF\xFE", 4), TextEncoding::kUtf16Le, 1), "A\xEF\xBB\xBF");
  EXPECT_EQ(decodedFrom("", TextEncoding::kUtf16Le, 1), "");
  EXPECT_EQ(decodedFrom("\xFF", TextEncoding::kUtf16Le, 1), "\xFB\xBF");
}

TEST(Utf16CodecTest, AnyBytesReadAndWrittenBackAreTheSameBytes) {
  std::mt19937 random(23);
  for (int round = 0; round < 3000; ++round) {
    std::string bytes(random() % 24, '\0');
    for (char& b : bytes) {
      // Mostly the bytes that make surrogates and line ends.
      static constexpr unsigned char kLikely[] = {0x00, 0xD8, 0xDB, 0xDC, 0xDF, 0x0D, 0x0A, 0x41, 0xFF};
      b = static_cast<char>(random() % 2 ? kLikely[random() % sizeof kLikely] : random() % 256);
    }
    for (const TextEncoding encoding : {TextEncoding::kUtf16Le, TextEncoding::kUtf16Be}) {
      const std::size_t piece = 1 + random() % 5;
      const std::string text = decodedFrom(std::string(byteOrderMark(encoding)) + bytes, encoding, piece);
      ASSERT_EQ(encodedInPieces(text, encoding, 1 + random() % 5), bytes) << "round " << round;
    }
  }
}

// Long runs of ASCII units (read eight at a time) broken at every place
// by a unit that is none, read in large pieces and small.
TEST(Utf16CodecTest, LongRunsOfAsciiReadTheSameInPiecesOfAnySize) {
  std::mt19937 random(16);
  for (int round = 0; round < 500; ++round) {
    std::u16string units;
    const std::size_t length = random() % 90;
    for (std::size_t i = 0; i < length; ++i) {
      const unsigned pick = random() % 16;
      units += static_cast<char16_t>(pick == 0   ? 0xD800 + random() % 0x800  // a surrogate
                                     : pick == 1 ? 0x80 + random() % 0xFF80   // beyond ASCII
                                     : pick == 2 ? 0x0080                     // just beyond
                                                 : random() % 0x80);
    }
    for (const TextEncoding encoding : {TextEncoding::kUtf16Le, TextEncoding::kUtf16Be}) {
      std::string bytes;
      for (const char16_t unit : units) {
        const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
        bytes += encoding == TextEncoding::kUtf16Be ? std::string{high, low} : std::string{low, high};
      }
      const std::string marked = std::string(byteOrderMark(encoding)) + bytes;
      const std::string whole = decodedFrom(marked, encoding, marked.size() + 1);
      ASSERT_EQ(decodedFrom(marked, encoding, 1 + random() % 40), whole) << "round " << round;
      ASSERT_EQ(encodedInPieces(whole, encoding, 1 + random() % 40), bytes) << "round " << round;
      // The ASCII units are the bytes they were, in order.
      std::string ascii;
      for (const char16_t unit : units)
        if (unit < 0x80) ascii += static_cast<char>(unit);
      std::string asciiRead;
      for (const char c : whole)
        if (static_cast<unsigned char>(c) < 0x80) asciiRead += c;
      ASSERT_EQ(asciiRead, ascii) << "round " << round;
    }
  }
}

TEST(Utf16CodecTest, ABytesThatBeginsNoCharacterIsWrittenAsTheReplacementCharacter) {
  // None of the program's texts holds one; should one come, it is no
  // byte that would shift the units after it.
  EXPECT_EQ(encodedText("A\xC3" "B", TextEncoding::kUtf16Le), std::string("A\0\xFD\xFF" "B\0", 6));
  EXPECT_EQ(encodedText("\xE2\x82", TextEncoding::kUtf16Be), std::string("\xFF\xFD\xFF\xFD", 4));
  EXPECT_EQ(encodedText("A\xC3", TextEncoding::kBytes), "A\xC3");
}

TEST(Utf16CodecTest, TheMarkSaysTheEncoding) {
  EXPECT_EQ(encodingOfMark("\xFF\xFE" "A"), TextEncoding::kUtf16Le);
  EXPECT_EQ(encodingOfMark("\xFE\xFF"), TextEncoding::kUtf16Be);
  EXPECT_EQ(encodingOfMark("\xFF"), TextEncoding::kBytes);
  EXPECT_EQ(encodingOfMark("\xEF\xBB\xBF"), TextEncoding::kBytes);
  EXPECT_EQ(encodingOfMark("SUB"), TextEncoding::kBytes);
}

TEST(Utf8Test, CharactersAreCountedAndCutWhole) {
  const std::string name = "Gr\xC3\xBC\xC3\x9F" "e\xE2\x82\xAC\xF0\x9F\x98\x80" "xyz";
  EXPECT_EQ(utf8::characterCount(name), 10u);
  EXPECT_EQ(utf8::firstCharacters(name, 4), "Gr\xC3\xBC\xC3\x9F");
  EXPECT_EQ(utf8::firstCharacters(name, 7), "Gr\xC3\xBC\xC3\x9F" "e\xE2\x82\xAC\xF0\x9F\x98\x80");
  EXPECT_EQ(utf8::firstCharacters(name, 99), name);
  // A surrogate alone, a byte alone, a byte that begins nothing: one each.
  EXPECT_EQ(utf8::characterCount("\xED\xA0\x80\xF8\x80\xC3"), 3u);
  EXPECT_EQ(utf8::first("\xED\xA0\x80").kind, utf8::Character::Kind::kSurrogate);
  EXPECT_EQ(utf8::first("\xF9\x81").kind, utf8::Character::Kind::kLoneByte);
  EXPECT_EQ(utf8::first("\xF9\x81").code, 0x41u);
  EXPECT_EQ(utf8::first("\xC0\x80").kind, utf8::Character::Kind::kInvalid);  // too long a form
  EXPECT_EQ(utf8::first("\xF4\x90\x80\x80").kind, utf8::Character::Kind::kInvalid);  // past U+10FFFF
}

}  // namespace
}  // namespace kestrin
