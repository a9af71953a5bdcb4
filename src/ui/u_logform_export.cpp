#include "ui/u_logform_export.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "platform/text.h"

namespace orbuno {

namespace {

// Bytes handed on at a time.
constexpr std::size_t kPiece = 64 * 1024;

// The end of the part of `bytes` that can be converted now: just after
// its last byte below 0x40. Such a byte is a character of its own in
// every ANSI code page, never the second byte of a double-byte one nor a
// byte inside a UTF-8 sequence.
std::size_t CompleteCharacters(std::string_view bytes) {
  for (std::size_t i = bytes.size(); i > 0; --i)
    if (static_cast<unsigned char>(bytes[i - 1]) < 0x40) return i;
  return 0;
}

}  // namespace

THtmlExportEncoder::THtmlExportEncoder(const platform::FileWriter& write) : write_(write) {
  out_.reserve(kPiece + 4);
  out_ = "\xFF\xFE";
}

void THtmlExportEncoder::Add(std::string_view html) {
  if (!pending_.empty()) {
    pending_ += html;
    html = pending_;
  }
  const std::size_t complete = CompleteCharacters(html);
  EncodeAnsi(html.substr(0, complete));
  pending_ = std::string(html.substr(complete));
}

void THtmlExportEncoder::Finish() {
  EncodeAnsi(pending_);
  pending_.clear();
  if (lineOpen_) Encode(u"\r");
  Flush();
}

// ASCII, which every ANSI code page keeps, is widened here; the stretches
// from a byte beyond it to the next byte below 0x40 (so that a double-byte
// character stays whole) go through the system's conversion.
void THtmlExportEncoder::EncodeAnsi(std::string_view bytes) {
  while (!bytes.empty()) {
    std::size_t ascii = 0;
    while (ascii < bytes.size() && static_cast<unsigned char>(bytes[ascii]) < 0x80) ++ascii;
    Encode(bytes.substr(0, ascii));
    bytes.remove_prefix(ascii);
    if (bytes.empty()) break;
    std::size_t other = 1;
    while (other < bytes.size() && static_cast<unsigned char>(bytes[other]) >= 0x40) ++other;
    Encode(platform::FromAnsi(bytes.substr(0, other)));
    bytes.remove_prefix(other);
  }
}

template <typename Char>
void THtmlExportEncoder::Encode(std::basic_string_view<Char> text) {
  std::size_t at = out_.size();
  // two bytes a character, four for a line break
  const auto breaks = std::count(text.begin(), text.end(), Char('\r')) + std::count(text.begin(), text.end(), Char('\n'));
  out_.resize(at + (text.size() + std::size_t(breaks)) * 2);
  char* const bytes = out_.data();
  for (std::size_t i = 0; i < text.size();) {
    // the characters up to the next line break, widened in one tight loop
    std::size_t end = i;
    while (end < text.size() && text[end] != Char('\r') && text[end] != Char('\n')) ++end;
    if (end > i) {
      char* out = bytes + at;
      for (std::size_t k = i; k < end; ++k) {
        const auto code = static_cast<std::uint16_t>(static_cast<std::make_unsigned_t<Char>>(text[k]));
        out[2 * (k - i)] = char(code & 0xFF);
        out[2 * (k - i) + 1] = char(code >> 8);
      }
      at += 2 * (end - i);
      afterCr_ = false;
      lineOpen_ = true;
    }
    if (end == text.size()) break;
    const Char c = text[end];
    if (!(c == Char('\n') && afterCr_)) {  // a lone CR, a lone LF or CR LF ends one line
      bytes[at] = '\r';
      bytes[at + 1] = 0;
      bytes[at + 2] = '\n';
      bytes[at + 3] = 0;
      at += 4;
    }
    afterCr_ = c == Char('\r');
    lineOpen_ = false;
    i = end + 1;
  }
  out_.resize(at);
  if (out_.size() >= kPiece) Flush();
}

void THtmlExportEncoder::Flush() {
  if (out_.empty()) return;
  write_(out_);
  out_.clear();
}

std::string HtmlExportBytes(std::u16string_view html) {
  std::string bytes;
  const platform::FileWriter write = [&bytes](std::string_view piece) { bytes += piece; };
  THtmlExportEncoder encoder(write);
  encoder.Encode(html);
  encoder.Finish();
  return bytes;
}

}  // namespace orbuno
