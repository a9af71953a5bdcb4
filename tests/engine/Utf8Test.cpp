/*
 * Tests DecodeUtf8Strict, which turns UTF-8 bytes into UTF-16, and EncodeUtf8, which turns UTF-16
 * back into UTF-8. A table of named cases pairs input bytes with the expected text: a malformed
 * sequence anywhere makes the whole result empty, while an overlong two-byte form and surrogate
 * halves written as three-byte sequences are accepted. Further tests show NUL bytes pass through,
 * encoding round-trips through decoding, and unpaired surrogates are encoded as the replacement
 * character.
 */
#include "engine/Utf8.h"

#include <gtest/gtest.h>

#include "CaseName.h"

namespace orbuno::engine {
namespace {

// A table row: `name` labels the case, `bytes` is the input and `expected` the UTF-16 result,
// empty when the input is malformed; both views point at string literals.
struct DecodeCase {
  const char* name;
  std::string_view bytes;
  std::u16string_view expected;
};

class DecodeUtf8StrictTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeUtf8StrictTest, Decodes) {
  EXPECT_EQ(DecodeUtf8Strict(GetParam().bytes), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rule, DecodeUtf8StrictTest,
    testing::Values(
        DecodeCase{"Empty", "", u""},
        DecodeCase{"Ascii", "Yes, definitely.", u"Yes, definitely."},
        DecodeCase{"TwoBytes", "\xD0\x94\xD0\xB0", u"\u0414\u0430"},
        DecodeCase{"ThreeBytes", "\xE2\x82\xAC 5", u"\u20AC 5"},
        // Four byte sequences become surrogate pairs.
        DecodeCase{"FourBytes", "a\xF0\x9F\x98\x80z", u"a\xD83D\xDE00z"},
        DecodeCase{"FourBytesHighest", "\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF"},
        DecodeCase{"FourBytesLowest", "\xF0\x90\x80\x80", u"\xD800\xDC00"},
        // Kept from the three byte rule: overlong forms and surrogate halves.
        DecodeCase{"OverlongTwoBytes", "\xC1\xBF", u"\x007F"},
        DecodeCase{"SurrogatePairAsSixBytes", "\xED\xA0\xBD\xED\xB8\x80", u"\xD83D\xDE00"},
        // Malformed anywhere: the whole text is empty.
        DecodeCase{"LoneContinuation", "Yes\x80No", u""},
        DecodeCase{"ContinuationOutOfRange", "\xC3\x28", u""},
        DecodeCase{"ThreeBytesBadLast", "\xE2\x82\xC0", u""},
        DecodeCase{"CutShortTwo", "Yes\xD0", u""},
        DecodeCase{"CutShortThree", "Yes\xE2\x82", u""},
        DecodeCase{"CutShortFour", "Yes\xF0\x9F\x98", u""},
        DecodeCase{"FourBytesOverlong", "\xF0\x8F\xBF\xBF", u""},
        DecodeCase{"FourBytesAboveUnicode", "\xF4\x90\x80\x80", u""},
        DecodeCase{"LeadF5", "\xF5\x80\x80\x80", u""},
        DecodeCase{"LeadFF", "\xFF", u""}),
    CaseName());

TEST(Utf8Test, NulBytesDecode) {
  // Lengths are given so the NUL is part of both strings instead of ending them.
  EXPECT_EQ(DecodeUtf8Strict(std::string_view("a\0b", 3)), std::u16string(u"a\0b", 3));
}

TEST(Utf8Test, EncodeRoundTrips) {
  for (const std::u16string_view text : {u"", u"Yes", u"\u0414\u0430 \u20AC", u"\xD83D\xDE00!"}) {
    EXPECT_EQ(DecodeUtf8Strict(EncodeUtf8(text)), text);
  }
  // A surrogate pair encodes as one four-byte sequence, not as two three-byte halves.
  EXPECT_EQ(EncodeUtf8(u"\xD83D\xDE00"), "\xF0\x9F\x98\x80");
}

TEST(Utf8Test, EncodeReplacesUnpairedSurrogates) {
  // "\xEF\xBF\xBD" is the UTF-8 form of U+FFFD, the replacement character, used for a lone high or
  // low surrogate.
  EXPECT_EQ(EncodeUtf8(u"a\xD83D"), "a\xEF\xBF\xBD");
  EXPECT_EQ(EncodeUtf8(u"\xDE00z"), "\xEF\xBF\xBDz");
}

}  // namespace
}  // namespace orbuno::engine
