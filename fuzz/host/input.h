// The fuzzer's input, read front to back as a script of small numbers and
// texts. Reading past the end gives zeros, so every input is a valid script.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace orbuno::fuzz {

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool Empty() const { return pos_ >= size_; }
  std::uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  std::uint16_t U16() { return std::uint16_t(Byte() | Byte() << 8); }
  std::uint32_t U32() { return std::uint32_t(U16()) | std::uint32_t(U16()) << 16; }
  std::int32_t I32() { return std::int32_t(U32()); }
  std::uint64_t U64() { return std::uint64_t(U32()) | std::uint64_t(U32()) << 32; }

  // A length byte, then one byte per character: ASCII as it is (control
  // characters included), the rest Cyrillic letters, lone surrogates,
  // non-characters and a pair outside the basic plane.
  std::u16string Text() {
    const std::size_t length = Byte();
    std::u16string text;
    for (std::size_t i = 0; i < length && !Empty(); ++i) AppendChar(text, Byte());
    return text;
  }

 private:
  static void AppendChar(std::u16string& text, std::uint8_t byte) {
    if (byte < 0x80) {
      text += char16_t(byte);
    } else if (byte < 0xC0) {
      text += char16_t(0x0410 + (byte - 0x80));  // А..я
    } else {
      switch (byte & 7) {
        case 0: text += char16_t(0xD800); break;   // a lone high surrogate
        case 1: text += char16_t(0xDC00); break;   // a lone low surrogate
        case 2: text += char16_t(0xFFFE); break;
        case 3: text += u"\U0001F52E"; break;       // a crystal ball, a surrogate pair
        case 4: text += char16_t(0x00E9); break;
        case 5: text += char16_t(0x20AC); break;
        case 6: text += char16_t(0x0451); break;   // ё
        default: text += char16_t(0xFEFF); break;
      }
    }
  }

  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

}  // namespace orbuno::fuzz
