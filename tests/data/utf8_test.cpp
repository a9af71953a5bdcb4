/*
 * Table test for IsValidUtf8. It pairs byte strings with the expected verdict, covering each
 * sequence length, the highest code point, cut-short sequences, overlong forms, surrogates, leads
 * outside the allowed range and single-byte Windows text.
 */
#include "utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace orbuno::datatest {
namespace {

struct Utf8Case {
    const char* name;
    std::string bytes;
    // This is the verdict IsValidUtf8 must return for the bytes.
    bool valid;
};

TEST(Utf8Validator, AcceptsWellFormedAndRejectsMalformedSequences) {
    const Utf8Case cases[] = {
        {"empty", "", true},
        {"ascii", "Yes.", true},
        {"two bytes", "\xD0\x94\xD0\xB0", true},                // Да
        {"three bytes", "\xE2\x80\x94", true},                   // em dash
        {"four bytes", "\xF0\x9F\x94\xAE", true},                // crystal ball emoji
        {"highest code point", "\xF4\x8F\xBF\xBF", true},
        {"stray continuation", "\x80", false},
        {"cut short at the end", "ok\xD0", false},
        {"cut short inside", "\xE2\x80z", false},
        {"overlong two bytes", "\xC0\xAF", false},
        {"overlong three bytes", "\xE0\x80\xAF", false},
        {"overlong four bytes", "\xF0\x80\x80\xAF", false},
        {"surrogate", "\xED\xA0\x80", false},
        {"above U+10FFFF", "\xF4\x90\x80\x80", false},
        {"five-byte lead", "\xF8\x88\x80\x80\x80", false},
        {"Windows-1251 text", "\xC4\xE0", false},
    };
    // The case name in the message identifies which row failed.
    for (const auto& c : cases) EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << c.name;
}

}  // namespace
}  // namespace orbuno::datatest
