// The encodings a source is saved in, and the one way between UTF-16 and
// the program's own form of a text.
//
// A source is a text of bytes (code page 437, or UTF-8), read as it
// stands, unless it begins with a UTF-16 byte order mark: FF FE (little
// endian, as Windows tools save it) or FE FF (big endian).  A UTF-16
// source is read into UTF-8 as its bytes come (Utf16Source), so that every
// rule of the program sees its lines, keywords and names as it sees those
// of any other source, and its routine files are written back in the
// source's encoding, each beginning with the same mark (Utf16Encoder).
// Nothing is lost on the way: UTF-16 read into UTF-8 and written back is
// the same bytes, unpaired surrogates and an odd last byte included (see
// basic/utf8.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "files/line_reader.h"

namespace kestrin {

enum class TextEncoding : std::uint8_t { kBytes, kUtf16Le, kUtf16Be };

inline bool isUtf16(TextEncoding encoding) { return encoding != TextEncoding::kBytes; }

// The encoding whose byte order mark `firstBytes` begins with: kBytes
// when none does.
TextEncoding encodingOfMark(std::string_view firstBytes);

// The byte order mark a text of `encoding` begins with (empty for bytes).
std::string_view byteOrderMark(TextEncoding encoding);

// The bytes that `text`, in the program's form, has in `encoding`
// (unchanged for bytes), without a byte order mark.
std::string encodedText(std::string_view text, TextEncoding encoding);

// UTF-16 read into the program's UTF-8, in pieces cut anywhere: a byte
// or a surrogate whose partner may come in the next piece waits for it.
class Utf16Decoder {
 public:
  explicit Utf16Decoder(TextEncoding encoding) : bigEndian_(encoding == TextEncoding::kUtf16Be) {}

  // The most bytes that decode() can give for `count` bytes in.
  static constexpr std::size_t mostOut(std::size_t count) { return 3 * (count / 2 + 2); }
  // Decodes the `count` bytes at `in` into `out` (room for mostOut(count))
  // and returns how many bytes it gave.
  std::size_t decode(const char* in, std::size_t count, char* out);
  // The end of the text: what still waits, into `out` (room for 5 bytes).
  std::size_t finish(char* out);

 private:
  // Gives one 16-bit unit, pairing surrogates.
  char* unit(std::uint16_t value, char* out);

  bool bigEndian_;
  bool haveByte_ = false;  // the first byte of a unit came last
  unsigned char byte_ = 0;
  std::uint16_t high_ = 0;  // a high surrogate waiting for its partner (0: none)
};

// The program's UTF-8 written as UTF-16, in pieces cut anywhere: a
// character cut at a piece's end waits for the rest.  A byte that begins
// no character (none of the program's texts holds one) becomes U+FFFD.
class Utf16Encoder {
 public:
  explicit Utf16Encoder(TextEncoding encoding) : bigEndian_(encoding == TextEncoding::kUtf16Be) {}

  // Appends the UTF-16 of `text` to `out`.
  void encode(std::string_view text, std::string& out);
  // The end of the text: a character still cut short, to `out`.
  void finish(std::string& out);

 private:
  char* unit(std::uint16_t value, char* out) const;
  // Encodes the characters of `text` that stand whole; how many bytes it
  // took (the rest may be a character cut short).
  // Stops at `stopAt` too, once a character that begins before it is
  // taken whole.  `atEnd`: nothing follows, a character cut short is
  // taken as it stands.
  std::size_t encodeWhole(std::string_view text, std::string& out, bool atEnd,
                          std::size_t stopAt = std::string_view::npos);

  bool bigEndian_;
  std::string waiting_;  // the start of a character cut at the last piece's end
};

// The bytes of a UTF-16 text from `raw`, given as the program's UTF-8: its
// byte order mark, when its first two bytes are the mark, is dropped.
class Utf16Source : public ByteSource {
 public:
  Utf16Source(ByteSource& raw, TextEncoding encoding);
  std::size_t read(char* into, std::size_t capacity) override;

 private:
  // The raw bytes read at a time.
  static constexpr std::size_t kRawBlock = 256 * 1024;

  ByteSource& raw_;
  TextEncoding encoding_;
  Utf16Decoder decoder_;
  std::unique_ptr<char[]> buffer_;
  // Decoded bytes that did not fit the caller's room, from waitingAt_ on.
  std::string waiting_;
  std::size_t waitingAt_ = 0;
  bool atStart_ = true;
  bool ended_ = false;
};

}  // namespace kestrin
