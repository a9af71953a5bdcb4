/*
 * Tests the INI reader that the dictionary and the translations rest on. A table of lookups pins
 * down the syntax: line ends, comments, quotes, headers, duplicates, the leading mark and the
 * 2047-byte value cut. Further tests cover section and key order, HasSection, FirstLine, copies,
 * and ReadText decoding. A randomized test feeds mostly syntax bytes through Parse,
 * CheckDictionary and DrawAnswer while checking that the lookups agree with the parsed sections.
 */
#include "engine/IniFile.h"

#include <gtest/gtest.h>

#include "CaseName.h"

#include <random>

#include "engine/Dictionary.h"
#include "engine/IniText.h"

namespace orbuno::engine {
namespace {

using namespace std::string_literals;

struct LookupCase {
  const char* name;
  std::string text;
  std::string_view section;
  std::string_view key;
  std::optional<std::string> expected;
};

class IniLookupTest : public testing::TestWithParam<LookupCase> {};

TEST_P(IniLookupTest, ReadsValue) {
  const LookupCase& param = GetParam();
  EXPECT_EQ(IniFile::Parse(param.text).ReadValue(param.section, param.key), param.expected);
}

// "\n\r" counts as two line ends. An indented ";" line is neither a comment entry nor a key. A
// header runs up to the last "]", and a line starting with "[" but lacking "]" stays a key line in
// the current section. Values longer than 2047 bytes are cut to 2047.
INSTANTIATE_TEST_SUITE_P(
    Syntax, IniLookupTest,
    testing::Values(
        LookupCase{"Plain", "[A]\nk=v\n", "A", "k", "v"},
        LookupCase{"NamesIgnoreCase", "[English]\nKEY=v", "ENGLISH", "key", "v"},
        LookupCase{"BlanksTrimmed", "[A]\n \t k \t= \t v \t\n", "A", "k", "v"},
        LookupCase{"CrLineEnds", "[A]\rk=v\rj=w", "A", "j", "w"},
        LookupCase{"CrLfLineEnds", "[A]\r\nk=v\r\nj=w\r\n", "A", "k", "v"},
        LookupCase{"LfCrIsTwoLineEnds", "[A]\n\rk=v\n\r", "A", "k", "v"},
        LookupCase{"CommentSkipped", "[A]\n;k=v\n", "A", "k", std::nullopt},
        LookupCase{"IndentedCommentSkipped", "[A]\n  ;k=v\n", "A", ";k", std::nullopt},
        LookupCase{"SemicolonInValueKept", "[A]\nk=v ; w\n", "A", "k", "v ; w"},
        LookupCase{"EqualsInValueKept", "[A]\nk=a=b\n", "A", "k", "a=b"},
        LookupCase{"EmptyValue", "[A]\nk=\n", "A", "k", ""},
        LookupCase{"KeyBeforeSectionIgnored", "k=v\n[A]\nj=w\n", "A", "k", std::nullopt},
        LookupCase{"FirstDuplicateWins", "[A]\nk=1\nK=2\n", "A", "k", "1"},
        LookupCase{"LineWithoutEqualsHasNoValue", "[A]\nk\n", "A", "k", std::nullopt},
        LookupCase{"EmptyNameSkipped", "[A]\n=v\n", "A", "", std::nullopt},
        LookupCase{"QuotesDropped", "[A]\nk=\"  v  \"\n", "A", "k", "  v  "},
        LookupCase{"SingleQuotesDropped", "[A]\nk='v'\n", "A", "k", "v"},
        LookupCase{"UnmatchedQuotesKept", "[A]\nk=\"v'\n", "A", "k", "\"v'"},
        LookupCase{"HeaderUpToLastBracket", "[A] ; note]\nk=v\n", "A] ; note", "k", "v"},
        LookupCase{"HeaderBlanksTrimmed", "[ A ]\nk=v\n", "A", "k", "v"},
        LookupCase{"HeaderWithoutBracketIsAKey", "[A]\n[B\nk=v\n", "A", "k", "v"},
        LookupCase{"RepeatedSectionContinues", "[A]\nk=1\n[B]\nx=y\n[a]\nj=2\n", "A", "j", "2"},
        LookupCase{"BomSkipped", "\xEF\xBB\xBF[A]\nk=v\n", "A", "k", "v"},
        LookupCase{"BomOnlyAtStart", "; c\n\xEF\xBB\xBF[A]\nk=v\n", "A", "k", std::nullopt},
        LookupCase{"NulBytesKept", "[A]\nk=a\0b\n"s, "A", "k", "a\0b"s},
        LookupCase{"MissingSection", "[A]\nk=v\n", "B", "k", std::nullopt},
        LookupCase{"ValueCut", "[A]\nk=" + std::string(3000, 'x'), "A", "k", std::string(2047, 'x')}),
    CaseName());

TEST(IniFileTest, SectionsAndKeysInFileOrder) {
  // The key before any section is dropped, [b] continues B, "z" without "=" is still an entry, the
  // repeated Y is listed although lookups return the first one, and the empty [C] is still listed.
  const IniFile ini = IniFile::Parse("k=0\n[B]\nx=1\n[A]\ny=2\nz\nY=3\n[C]\n[b]\nw=4\n");
  std::vector<std::pair<std::string_view, std::vector<std::string_view>>> seen;
  for (const IniSection& section : ini.Sections()) {
    auto& keys = seen.emplace_back(section.Name(), std::vector<std::string_view>{}).second;
    for (const IniEntry& entry : section.Entries()) keys.push_back(entry.name);
  }
  using Keys = std::vector<std::string_view>;
  const std::vector<std::pair<std::string_view, Keys>> expected = {
      {"B", Keys{"x", "w"}}, {"A", Keys{"y", "z", "Y"}}, {"C", Keys{}}};
  EXPECT_EQ(seen, expected);
}

TEST(IniFileTest, SectionIsPresentOnlyWithKeys) {
  // [A] holds only a comment and so is absent; the line without "=" is enough to make [C] present.
  const IniFile ini = IniFile::Parse("[A]\n; only a comment\n[B]\nk=v\n[C]\nline\n");
  EXPECT_FALSE(ini.HasSection("A"));
  EXPECT_TRUE(ini.HasSection("b"));
  EXPECT_TRUE(ini.HasSection("C"));
  EXPECT_FALSE(ini.HasSection("D"));
}

TEST(IniFileTest, FirstLineAsStored) {
  // FirstLine returns the raw first line: it keeps the mark bytes and stops at the CR.
  EXPECT_EQ(IniFile::Parse("abc\r\ndef").FirstLine(), "abc");
  EXPECT_EQ(IniFile::Parse("\xEF\xBB\xBF[A]\nk=v").FirstLine(), "\xEF\xBB\xBF[A]");
  EXPECT_EQ(IniFile::Parse("\n[A]").FirstLine(), "");
  EXPECT_EQ(IniFile::Parse("[A]").FirstLine(), "[A]");
  EXPECT_EQ(IniFile::Parse("").FirstLine(), "");
  EXPECT_EQ(IniFile().FirstLine(), "");
}

// Resetting the optional destroys the original, so the copy must hold its own text.
TEST(IniFileTest, CopiesOutliveTheOriginal) {
  std::optional<IniFile> original = IniFile::Parse("[A]\nk=v\n");
  const IniFile copy = *original;
  original.reset();
  EXPECT_EQ(copy.ReadString("a", "K", "default"), "v");
  EXPECT_EQ(copy.ReadString("a", "missing", "default"), "default");
}

struct TextCase {
  const char* name;
  std::string value;
  std::u16string expected;
};

class ReadTextTest : public testing::TestWithParam<TextCase> {};

TEST_P(ReadTextTest, DecodesValue) {
  const IniFile ini = IniFile::Parse("[ENGLISH]\nKey=" + GetParam().value + "\n");
  EXPECT_EQ(ReadText(ini, "english", "key"), GetParam().expected);
}

// With 2045 'a' bytes the value ends right at the 2047-byte cut or one byte past it.
const std::string kLongAscii(2045, 'a');

INSTANTIATE_TEST_SUITE_P(
    Values, ReadTextTest,
    testing::Values(
        TextCase{"Utf8", "\xD0\x94\xD0\xB0!", u"\u0414\u0430!"},
        TextCase{"Malformed", "caf\xE9", u""},
        TextCase{"FourBytes", "\xF0\x9F\x8E\xB1", u"\xD83C\xDFB1"},
        // 2047 bytes: the last sequence still fits.
        TextCase{"FitsTheCut", kLongAscii + "\xD0\x94", std::u16string(2045, u'a') + u"\u0414"},
        // 2048 bytes: the cut at 2047 splits the last sequence.
        TextCase{"CutInsideSequence", kLongAscii + "a\xD0\x94", u""}),
    CaseName());

TEST(ReadTextTest, MissingKeyGivesTheDefaultText) {
  const IniFile ini = IniFile::Parse("[ENGLISH]\nKey=v\n");
  EXPECT_EQ(ReadText(ini, "ENGLISH", "Other"), u"No such string in the settings file!");
  EXPECT_EQ(ReadText(ini, "RUSSIAN", "Key"), u"No such string in the settings file!");
}

// Random bytes, drawn mostly from the characters the syntax gives meaning
// to, must parse, check and read without harm, and keep the reader's
// promises.
TEST(IniFileTest, RandomBytesKeepInvariants) {
  // Mostly characters the parser gives meaning to, plus the three bytes of the leading mark.
  constexpr std::string_view kSyntax = "[]=;\r\n \t\"'aAsStTrR1\xEF\xBB\xBF";
  // A fixed seed keeps every round repeatable.
  std::mt19937 generator(20240611);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<std::size_t> length(0, 3000);
  std::uniform_int_distribution<std::size_t> syntax(0, kSyntax.size() - 1);
  for (int round = 0; round < 300; ++round) {
    std::string bytes(length(generator), '\0');
    // A quarter of the bytes (a first draw below 64 of 256) are fully random; the rest come from
    // kSyntax.
    for (char& c : bytes) c = byte(generator) < 64 ? static_cast<char>(byte(generator)) : kSyntax[syntax(generator)];

    const IniFile ini = IniFile::Parse(bytes);
    for (const IniSection& section : ini.Sections()) {
      // Every listed section must be found again by its own name and must count as present exactly
      // when it has entries.
      ASSERT_EQ(ini.FindSection(section.Name()), &section);
      ASSERT_EQ(ini.HasSection(section.Name()), !section.Entries().empty());
      for (const IniEntry& entry : section.Entries()) {
        ASSERT_TRUE(section.Find(entry.name).has_value());
        // No value read back may exceed kMaxValueLength.
        ASSERT_LE(ini.ReadString(section.Name(), entry.name, "").size(), IniFile::kMaxValueLength);
      }
    }
    const DictionaryCheck check = CheckDictionary(bytes);
    // Reason() must produce a sentence for any input.
    EXPECT_FALSE(check.Reason().empty());
    Random random(static_cast<std::uint32_t>(round));
    // The drawn answers are discarded; each call only has to return.
    for (const IniSection& section : ini.Sections()) DrawAnswer(ini, section.Name(), random);
  }
}

}  // namespace
}  // namespace orbuno::engine
