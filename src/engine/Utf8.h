#pragma once

#include <string>
#include <string_view>

namespace orbuno::engine {

// Decodes stored UTF-8 text (translations, answers) into UTF-16.
//
// The rule is all or nothing: if any sequence is malformed, or the text
// ends inside a sequence, the result is the empty text.
//   - One to three byte sequences are read as written, each continuation
//     byte in 0x80..0xBF; their code points are not checked further, so
//     texts stored by older tools (overlong forms, surrogate halves written
//     as three bytes) keep decoding as they always did.
//   - Four byte sequences (lead byte 0xF0..0xF4) must encode a code point
//     from U+10000 to U+10FFFF and become a surrogate pair.
//   - A continuation byte where a sequence should start, and the lead bytes
//     0xF5..0xFF, are malformed.
std::u16string DecodeUtf8Strict(std::string_view bytes);

// Encodes UTF-16 text as UTF-8. A surrogate pair becomes one four byte
// sequence; a surrogate half without its partner becomes U+FFFD.
std::string EncodeUtf8(std::u16string_view text);

}  // namespace orbuno::engine
