#include "files/text_encoding.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstring>
#include <utility>

#include "basic/utf8.h"

namespace kestrin {

namespace {

constexpr std::string_view kLittleEndianMark = "\xFF\xFE";
constexpr std::string_view kBigEndianMark = "\xFE\xFF";
constexpr char32_t kReplacement = 0xFFFD;

bool isHighSurrogate(std::uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(std::uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The UTF-8 of a number up to U+10FFFF, surrogates too, at `out`.
char* put(char32_t code, char* out) {
  if (code < 0x80) {
    *out++ = static_cast<char>(code);
  } else if (code < 0x800) {
    *out++ = static_cast<char>(0xC0 | (code >> 6));
    *out++ = static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    *out++ = static_cast<char>(0xE0 | (code >> 12));
    *out++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (code & 0x3F));
  } else {
    *out++ = static_cast<char>(0xF0 | (code >> 18));
    *out++ = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    *out++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (code & 0x3F));
  }
  return out;
}

}  // namespace

TextEncoding encodingOfMark(std::string_view firstBytes) {
  if (firstBytes.starts_with(kLittleEndianMark)) return TextEncoding::kUtf16Le;
  if (firstBytes.starts_with(kBigEndianMark)) return TextEncoding::kUtf16Be;
  return TextEncoding::kBytes;
}

std::string_view byteOrderMark(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::kUtf16Le:
      return kLittleEndianMark;
    case TextEncoding::kUtf16Be:
      return kBigEndianMark;
    case TextEncoding::kBytes:
      break;
  }
  return {};
}

std::string encodedText(std::string_view text, TextEncoding encoding) {
  if (!isUtf16(encoding)) return std::string(text);
  std::string out;
  Utf16Encoder encoder(encoding);
  encoder.encode(text, out);
  encoder.finish(out);
  return out;
}

char* Utf16Decoder::unit(std::uint16_t value, char* out) {
  if (high_ != 0) {
    if (isLowSurrogate(value)) {
      const char32_t code = 0x10000 + ((static_cast<char32_t>(high_) - 0xD800) << 10) + (value - 0xDC00);
      high_ = 0;
      return put(code, out);
    }
    // The high surrogate had no partner: it stands alone.
    out = put(high_, out);
    high_ = 0;
  }
  if (isHighSurrogate(value)) {
    high_ = value;
    return out;
  }
  return put(value, out);
}

std::size_t Utf16Decoder::decode(const char* in, std::size_t count, char* out) {
  char* const start = out;
  const auto* bytes = reinterpret_cast<const unsigned char*>(in);
  const unsigned char* const end = bytes + count;
  if (haveByte_ && bytes < end) {
    const unsigned char second = *bytes++;
    haveByte_ = false;
    out = unit(static_cast<std::uint16_t>(bigEndian_ ? (byte_ << 8) | second : (second << 8) | byte_), out);
  }
  const int highShift = bigEndian_ ? 8 : 0;
  const int lowShift = 8 - highShift;
  for (; end - bytes >= 2; bytes += 2) {
#if defined(__SSE2__)
    // Eight units at a time while they are all ASCII, as most of a
    // program is: each is its own byte.
    while (end - bytes >= 16 && high_ == 0) {
      __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
      if (bigEndian_) units = _mm_or_si128(_mm_slli_epi16(units, 8), _mm_srli_epi16(units, 8));
      const __m128i above = _mm_and_si128(units, _mm_set1_epi16(static_cast<short>(0xFF80)));
      if (_mm_movemask_epi8(_mm_cmpeq_epi16(above, _mm_setzero_si128())) != 0xFFFF) break;
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(units, units));
      out += 8;
      bytes += 16;
    }
    if (end - bytes < 2) break;
#endif
    const auto value = static_cast<std::uint16_t>((bytes[0] << highShift) | (bytes[1] << lowShift));
    // Most units of a program are ASCII, with no partner to look for.
    if (value < 0x80 && high_ == 0) [[likely]] {
      *out++ = static_cast<char>(value);
      continue;
    }
    out = unit(value, out);
  }
  if (bytes < end) {
    haveByte_ = true;
    byte_ = *bytes;
  }
  return static_cast<std::size_t>(out - start);
}

std::size_t Utf16Decoder::finish(char* out) {
  char* const start = out;
  if (high_ != 0) out = put(std::exchange(high_, 0), out);
  if (haveByte_) {
    // A byte alone: two bytes that no UTF-8 text holds (see basic/utf8.h).
    haveByte_ = false;
    *out++ = static_cast<char>(0xF8 | (byte_ >> 6));
    *out++ = static_cast<char>(0x80 | (byte_ & 0x3F));
  }
  return static_cast<std::size_t>(out - start);
}

char* Utf16Encoder::unit(std::uint16_t value, char* out) const {
  const char high = static_cast<char>(value >> 8);
  const char low = static_cast<char>(value & 0xFF);
  out[bigEndian_ ? 0 : 1] = high;
  out[bigEndian_ ? 1 : 0] = low;
  return out + 2;
}

namespace {

// Whether `rest` (beginning with a byte that begins a character of more
// than one byte) is such a character cut short: too few bytes, each one
// after the first a continuation byte.
bool isCutShort(std::string_view rest) {
  const auto lead = static_cast<unsigned char>(rest[0]);
  std::size_t needed = 0;
  if (lead >= 0xC2 && lead <= 0xDF) needed = 2;
  else if (lead >= 0xE0 && lead <= 0xEF) needed = 3;
  else if (lead >= 0xF0 && lead <= 0xF4) needed = 4;
  else if (lead >= 0xF8 && lead <= 0xFB) needed = 2;
  if (rest.size() >= needed) return false;
  for (std::size_t i = 1; i < rest.size(); ++i)
    if ((static_cast<unsigned char>(rest[i]) & 0xC0) != 0x80) return false;
  return true;
}

}  // namespace

std::size_t Utf16Encoder::encodeWhole(std::string_view text, std::string& into, bool atEnd,
                                      std::size_t stopAt) {
  // No byte of the text gives more than two bytes of UTF-16.
  const std::size_t kept = into.size();
  into.resize(kept + 2 * text.size());
  char* out = into.data() + kept;
  std::size_t at = 0;
  const std::size_t stop = std::min(stopAt, text.size());
  while (at < stop) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) [[likely]] {
      out = unit(lead, out);
      ++at;
      continue;
    }
    const utf8::Character ch = utf8::first(text.substr(at));
    if (ch.kind == utf8::Character::Kind::kInvalid && !atEnd && isCutShort(text.substr(at))) break;
    switch (ch.kind) {
      case utf8::Character::Kind::kCharacter:
      case utf8::Character::Kind::kSurrogate:
        if (ch.code >= 0x10000) {
          const char32_t above = ch.code - 0x10000;
          out = unit(static_cast<std::uint16_t>(0xD800 + (above >> 10)), out);
          out = unit(static_cast<std::uint16_t>(0xDC00 + (above & 0x3FF)), out);
        } else {
          out = unit(static_cast<std::uint16_t>(ch.code), out);
        }
        break;
      case utf8::Character::Kind::kLoneByte:
        *out++ = static_cast<char>(ch.code);
        break;
      case utf8::Character::Kind::kInvalid:
        // (A character cut by the piece's end waits for the next piece.)
        out = unit(static_cast<std::uint16_t>(kReplacement), out);
        break;
    }
    at += ch.length;
  }
  into.resize(static_cast<std::size_t>(out - into.data()));
  return at;
}

void Utf16Encoder::encode(std::string_view text, std::string& out) {
  if (!waiting_.empty()) {
    // The character cut at the last piece's end, completed by at most
    // three bytes of this one.
    const std::size_t waited = waiting_.size();
    std::string joined = std::move(waiting_);
    joined.append(text.substr(0, 3));
    waiting_.clear();
    const std::size_t at = encodeWhole(joined, out, false, waited);
    if (at < waited) {
      // Still cut short: this piece was too short to complete it.
      waiting_ = joined.substr(at);
      return;
    }
    text.remove_prefix(at - waited);
  }
  const std::size_t taken = encodeWhole(text, out, false);
  waiting_.assign(text.substr(taken));
}

void Utf16Encoder::finish(std::string& out) {
  if (waiting_.empty()) return;
  encodeWhole(waiting_, out, true);
  waiting_.clear();
}

Utf16Source::Utf16Source(ByteSource& raw, TextEncoding encoding)
    : raw_(raw), encoding_(encoding), decoder_(encoding) {}

std::size_t Utf16Source::read(char* into, std::size_t capacity) {
  for (;;) {
    if (waitingAt_ < waiting_.size()) {
      // Bytes decoded earlier that did not fit the caller's room.
      const std::size_t given = std::min(capacity, waiting_.size() - waitingAt_);
      std::memcpy(into, waiting_.data() + waitingAt_, given);
      waitingAt_ += given;
      return given;
    }
    if (ended_) return 0;
    if (!buffer_) buffer_ = std::make_unique_for_overwrite<char[]>(kRawBlock);
    std::size_t got = raw_.read(buffer_.get(), kRawBlock);
    const bool end = got == 0;
    const char* from = buffer_.get();
    if (atStart_) {
      // The mark may come a byte at a time.
      while (got < 2) {
        const std::size_t more = raw_.read(buffer_.get() + got, kRawBlock - got);
        if (more == 0) break;
        got += more;
      }
      atStart_ = false;
      if (std::string_view(from, got).starts_with(byteOrderMark(encoding_))) {
        from += 2;
        got -= 2;
      }
    }
    // The decoded bytes go straight to the caller when they fit it.
    const bool direct = Utf16Decoder::mostOut(got) <= capacity;
    if (!direct) waiting_.resize(Utf16Decoder::mostOut(got));
    char* const out = direct ? into : waiting_.data();
    std::size_t made = 0;
    if (end) {
      ended_ = true;
      made = decoder_.finish(out);
    } else {
      made = decoder_.decode(from, got, out);
    }
    if (direct) {
      if (made > 0 || ended_) return made;
      continue;
    }
    waiting_.resize(made);
    waitingAt_ = 0;
  }
}

}  // namespace kestrin
