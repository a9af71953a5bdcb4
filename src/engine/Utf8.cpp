/*
 * Converts between stored UTF-8 bytes and UTF-16 text. Decoding reads one sequence at a time with
 * ReadSequence, which gets its length from the lead byte and its bits from the continuation bytes,
 * then appends one or two UTF-16 units. Encoding goes the other way: it first joins surrogate
 * pairs into code points, then writes each code point as one to four bytes.
 */
#include "engine/Utf8.h"

#include <optional>

namespace orbuno::engine {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// How many bytes a sequence with this lead byte has; 0 when the byte
// cannot start a sequence.
std::size_t SequenceLength(unsigned char lead) {
  // Lead byte ranges: ASCII stands alone, 0x80..0xBF are continuations, and 0xC0, 0xE0 and 0xF0
  // open two, three and four byte sequences.
  if (lead < 0x80) return 1;
  if (lead < 0xC0) return 0;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  if (lead < 0xF5) return 4;
  return 0;
}

// Reads the sequence at the start of `bytes`; nothing when it is malformed
// or cut short.
std::optional<char32_t> ReadSequence(std::string_view bytes, std::size_t& length) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  length = SequenceLength(lead);
  // A lead byte that claims more bytes than remain means the text was cut inside a sequence.
  if (length == 0 || length > bytes.size()) return std::nullopt;
  if (length == 1) return lead;
  static constexpr unsigned char kLeadBits[] = {0, 0, 0x1F, 0x0F, 0x07};
  // The lead keeps only its payload bits; for example C3 A9 gives 0x03, then (0x03 << 6) | 0x29 =
  // U+00E9.
  char32_t code = lead & kLeadBits[length];
  for (std::size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (!IsContinuation(byte)) return std::nullopt;
    code = (code << 6) | (byte & 0x3F);
  }
  // Only four byte forms are range checked; for example F4 90 80 80 decodes past U+10FFFF and is
  // refused.
  if (length == 4 && (code < 0x10000 || code > 0x10FFFF)) return std::nullopt;
  return code;
}

void AppendUtf16(std::u16string& out, char32_t code) {
  if (code < 0x10000) {
    out.push_back(static_cast<char16_t>(code));
    return;
  }
  // Example: U+1F600 minus 0x10000 is 0xF600, which gives the high unit D83D (0x3D) and the low
  // unit DE00 (0x200).
  code -= 0x10000;
  out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
  out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
}

void AppendUtf8(std::string& out, char32_t code) {
  const auto put = [&out](char32_t bits) { out.push_back(static_cast<char>(bits)); };
  if (code < 0x80) {
    put(code);
  } else if (code < 0x800) {
    put(0xC0 | (code >> 6));
    put(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    put(0xE0 | (code >> 12));
    put(0x80 | ((code >> 6) & 0x3F));
    put(0x80 | (code & 0x3F));
  } else {
    put(0xF0 | (code >> 18));
    put(0x80 | ((code >> 12) & 0x3F));
    put(0x80 | ((code >> 6) & 0x3F));
    put(0x80 | (code & 0x3F));
  }
}

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

std::u16string DecodeUtf8Strict(std::string_view bytes) {
  std::u16string text;
  // No sequence yields more UTF-16 units than it has bytes, so the byte count is an upper bound.
  text.reserve(bytes.size());
  while (!bytes.empty()) {
    std::size_t length = 0;
    const auto code = ReadSequence(bytes, length);
    // A single bad sequence discards everything decoded so far.
    if (!code) return {};
    AppendUtf16(text, *code);
    bytes.remove_prefix(length);
  }
  return text;
}

std::string EncodeUtf8(std::u16string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    // The pair is joined only when the low half comes right after the high one; otherwise each
    // half becomes U+FFFD below.
    if (IsHighSurrogate(unit) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      AppendUtf8(bytes, 0x10000 + ((char32_t{unit} - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
      AppendUtf8(bytes, kReplacement);
    } else {
      AppendUtf8(bytes, unit);
    }
  }
  return bytes;
}

}  // namespace orbuno::engine
