/*
 * Tests the engine's dictionary checks and readers. The CheckCase tables run text through
 * CheckDictionary and expect the first broken rule, together with the section and key it names.
 * ReasonTest pins down the full Reason() sentences, and the last tests cover ParseCount,
 * ReadCount, ReadAnswer and DrawAnswer on parsed IniFile text. Most inputs are built from
 * kComment, kEnglish and kRussian, so a file begins with a comment line, which the check requires
 * before the first header.
 */
#include "engine/Dictionary.h"

#include <gtest/gtest.h>

#include "CaseName.h"

#include <set>

#include "engine/IniText.h"
#include "engine/Utf8.h"

namespace orbuno::engine {
namespace {

using Rule = DictionaryRule;

// A complete, valid English section with two answers.
const std::string kEnglish = "[ENGLISH]\nCount=2\nStr1=Yes\nStr2=No\n";
const std::string kRussian = "[RUSSIAN]\nCount=1\nStr1=\xD0\x94\xD0\xB0\n";
// This comment goes in front because the check rejects a section header on the first line.
const std::string kComment = "; The Orbuno answers\n";

struct CheckCase {
  const char* name;
  std::string text;
  Rule rule;
  // Both default to empty, which is what a valid check must report.
  std::string_view section = {};
  std::string_view key = {};
};

class CheckDictionaryTest : public testing::TestWithParam<CheckCase> {};

TEST_P(CheckDictionaryTest, FindsTheFirstBrokenRule) {
  const CheckCase& param = GetParam();
  const DictionaryCheck check = CheckDictionary(param.text);
  EXPECT_EQ(check.rule, param.rule) << check.Reason();
  // The valid flag must agree with the rule: true exactly when the rule is Valid.
  EXPECT_EQ(check.valid, param.rule == Rule::Valid);
  EXPECT_EQ(check.section, param.section);
  EXPECT_EQ(check.key, param.key);
}

// Puts the comment and header in front, so only the keys under test decide the outcome.
std::string English(std::string_view keys) { return kComment + "[ENGLISH]\n" + std::string(keys); }

// A header on the first line fails with an empty section and the line itself as the key; a mark or
// a blank in front of the "[" avoids it.
INSTANTIATE_TEST_SUITE_P(
    FirstLine, CheckDictionaryTest,
    testing::Values(
        CheckCase{"CommentInFront", kComment + kEnglish + kRussian, Rule::Valid},
        CheckCase{"EmptyLineInFront", "\n" + kEnglish + kRussian, Rule::Valid},
        CheckCase{"CrLfEmptyLineInFront", "\r\n" + kEnglish, Rule::Valid},
        CheckCase{"HeaderFirst", kEnglish + kRussian, Rule::FirstLineIsHeader, "", "[ENGLISH]"},
        CheckCase{"HeaderFirstCrLf", "[ENGLISH]\r\nCount=0\r\n", Rule::FirstLineIsHeader, "", "[ENGLISH]"},
        CheckCase{"OtherHeaderFirst", "[RUSSIAN]\nCount=0\n" + kEnglish, Rule::FirstLineIsHeader, "",
                  "[RUSSIAN]"},
        // The first character read is the mark, not "[".
        CheckCase{"BomBeforeHeader", "\xEF\xBB\xBF" + kEnglish, Rule::Valid},
        // Only the very first and last characters of the line count.
        CheckCase{"BlankBeforeHeader", " " + kEnglish, Rule::Valid}),
    CaseName());

// The check reports the first bad section in file order. A second "[English]" header continues the
// ENGLISH section, so a repeated Str1 is reported as a duplicate under ENGLISH. An English section
// holding only a comment counts as absent.
INSTANTIATE_TEST_SUITE_P(
    Sections, CheckDictionaryTest,
    testing::Values(
        CheckCase{"EmptyFile", "", Rule::NoEnglishSection},
        CheckCase{"NoEnglish", kComment + kRussian, Rule::NoEnglishSection},
        CheckCase{"EnglishWithoutKeys", kComment + "[ENGLISH]\n; none\n" + kRussian, Rule::NoEnglishSection},
        CheckCase{"EnglishLowerCase", kComment + "[english]\ncount=0\n", Rule::Valid},
        CheckCase{"SectionWithoutKeys", kComment + kEnglish + "[GERMAN]\n", Rule::MissingCount, "GERMAN", "Count"},
        CheckCase{"MissingCount", kComment + kEnglish + "[GERMAN]\nStr1=Ja\n", Rule::MissingCount, "GERMAN",
                  "Count"},
        CheckCase{"FirstBadSectionInFileOrder",
                  kComment + kEnglish + "[GERMAN]\nCount=abc\n[RUSSIAN]\nStr1=x\n", Rule::CountNotANumber,
                  "GERMAN", "Count"},
        CheckCase{"ExtraKeyOutsideEnglish", kComment + kEnglish + kRussian + "Note=x\n", Rule::UnexpectedKey,
                  "RUSSIAN", "Note"},
        CheckCase{"GapOutsideEnglish", kComment + kEnglish + "[RUSSIAN]\nCount=2\nStr1=a\nStr3=b\n",
                  Rule::MissingAnswerKey, "RUSSIAN", "Str2"},
        CheckCase{"RepeatedHeaderRepeatsKey", kComment + kEnglish + "[English]\nStr1=Maybe\n", Rule::DuplicateKey,
                  "ENGLISH", "Str1"}),
    CaseName());

// 2147483648 is one past the 32-bit maximum and fails to parse, while 2147483647 parses and then
// Str3 is reported missing. With Count=1, Str2 is unexpected; a repeated Count is reported under
// its second spelling, "count".
INSTANTIATE_TEST_SUITE_P(
    Count, CheckDictionaryTest,
    testing::Values(
        CheckCase{"Zero", English("Count=0\n"), Rule::Valid},
        CheckCase{"HexWithZeroX", English("Count=0x2\nStr1=a\nStr2=b\n"), Rule::Valid},
        CheckCase{"HexWithDollar", English("Count=$2\nStr1=a\nStr2=b\n"), Rule::Valid},
        CheckCase{"BlanksAroundValue", English("Count = 2 \nStr1=a\nStr2=b\n"), Rule::Valid},
        CheckCase{"NotANumber", English("Count=abc\nStr1=a\n"), Rule::CountNotANumber, "ENGLISH", "Count"},
        CheckCase{"Empty", English("Count=\n"), Rule::CountNotANumber, "ENGLISH", "Count"},
        CheckCase{"WithoutEquals", English("Count\n"), Rule::CountNotANumber, "ENGLISH", "Count"},
        CheckCase{"Beyond32Bits", English("Count=2147483648\nStr1=a\n"), Rule::CountNotANumber, "ENGLISH", "Count"},
        CheckCase{"Largest", English("Count=2147483647\nStr1=a\nStr2=b\n"), Rule::MissingAnswerKey, "ENGLISH",
                  "Str3"},
        CheckCase{"Negative", English("Count=-1\n"), Rule::NegativeCount, "ENGLISH", "Count"},
        CheckCase{"TooSmall", English("Count=1\nStr1=a\nStr2=b\n"), Rule::UnexpectedKey, "ENGLISH", "Str2"},
        CheckCase{"TooLarge", English("Count=3\nStr1=a\nStr2=b\n"), Rule::MissingAnswerKey, "ENGLISH", "Str3"},
        CheckCase{"Repeated", English("Count=1\nStr1=a\ncount=1\n"), Rule::DuplicateKey, "ENGLISH", "count"}),
    CaseName());

// Numbers are compared as written, so Str01 does not stand for Str1. When Str1 appears twice and
// Str2 is absent, the missing key is reported rather than the duplicate.
INSTANTIATE_TEST_SUITE_P(
    AnswerKeys, CheckDictionaryTest,
    testing::Values(
        CheckCase{"AnyLetterCase", English("COUNT=2\nstr1=a\nSTR2=b\n"), Rule::Valid},
        CheckCase{"AnyOrder", English("Str2=b\nCount=2\nStr1=a\n"), Rule::Valid},
        CheckCase{"LeadingZero", English("Count=1\nStr01=a\n"), Rule::MissingAnswerKey, "ENGLISH", "Str1"},
        CheckCase{"LeadingZeroBesideTheKey", English("Count=1\nStr1=a\nStr01=b\n"), Rule::UnexpectedKey,
                  "ENGLISH", "Str01"},
        CheckCase{"Zeroth", English("Count=1\nStr0=a\nStr1=b\n"), Rule::UnexpectedKey, "ENGLISH", "Str0"},
        CheckCase{"Gap", English("Count=3\nStr1=a\nStr2=b\nStr4=c\n"), Rule::MissingAnswerKey, "ENGLISH", "Str3"},
        CheckCase{"DuplicateBeyondCount", English("Count=2\nStr1=a\nStr2=b\nstr2=c\n"), Rule::DuplicateKey,
                  "ENGLISH", "str2"},
        CheckCase{"DuplicateInsteadOfKey", English("Count=2\nStr1=a\nStr1=b\n"), Rule::MissingAnswerKey, "ENGLISH",
                  "Str2"},
        CheckCase{"LineWithoutEquals", English("Count=1\nStr1=a\nMaybe\n"), Rule::UnexpectedKey, "ENGLISH",
                  "Maybe"},
        CheckCase{"HugeNumber", English("Count=1\nStr1=a\nStr99999999999=b\n"), Rule::UnexpectedKey, "ENGLISH",
                  "Str99999999999"}),
    CaseName());

// Widens ASCII into UTF-16LE behind the FF FE mark: "A" becomes FF FE 41 00. It is only correct
// for ASCII input.
std::string Utf16Le(std::string_view ascii) {
  std::string bytes = "\xFF\xFE";
  for (const char c : ascii) bytes += std::string{c, '\0'};
  return bytes;
}

TEST(CheckDictionaryTest, Utf16FileIsNotValidAndSaysWhy) {
  // The interleaved zero bytes keep "[ENGLISH]" from being recognised, and Reason() adds the
  // UTF-16 hint.
  const DictionaryCheck check = CheckDictionary(Utf16Le(kComment + kEnglish));
  EXPECT_EQ(check.rule, Rule::NoEnglishSection);
  EXPECT_EQ(check.Reason(),
            "there is no section [ENGLISH] with at least one key; the file looks like UTF-16 text, "
            "but dictionaries are stored as UTF-8");
}

struct ReasonCase {
  const char* name;
  std::string text;
  std::string reason;
};

class ReasonTest : public testing::TestWithParam<ReasonCase> {};

TEST_P(ReasonTest, NamesRuleSectionAndKey) { EXPECT_EQ(CheckDictionary(GetParam().text).Reason(), GetParam().reason); }

// Numbered(12, 7) writes Count=12 followed by Str1 to Str12, leaving out Str7.
std::string Numbered(int count, int skip) {
  std::string keys = "Count=" + std::to_string(count) + "\n";
  for (int k = 1; k <= count; ++k) {
    if (k != skip) keys += "Str" + std::to_string(k) + "=answer\n";
  }
  return keys;
}

// Control bytes in names come out as \xNN escapes, and names over 80 characters are cut to 80 and
// followed by "...".
INSTANTIATE_TEST_SUITE_P(
    Sentences, ReasonTest,
    testing::Values(
        ReasonCase{"Valid", kComment + kEnglish, "the dictionary is valid"},
        ReasonCase{"Missing", kComment + kEnglish + "[RUSSIAN]\n" + Numbered(12, 7),
                   "section [RUSSIAN]: key Str7 is missing (Count is 12)"},
        ReasonCase{"Header", kEnglish,
                   "the first line \"[ENGLISH]\" is a section header; begin the file with a comment or an empty "
                   "line"},
        ReasonCase{"NotANumber", English("Count=abc\n"),
                   "section [ENGLISH]: key Count is \"abc\", which is not a 32-bit integer"},
        ReasonCase{"Negative", English("Count=-3\n"), "section [ENGLISH]: key Count is -3, which is below 0"},
        ReasonCase{"UnexpectedWithZero", English("Count=0\nStr1=a\n"),
                   "section [ENGLISH]: key Str1 is not expected (Count is 0, so the only key is Count)"},
        ReasonCase{"UnexpectedWithMany", English("Count=2\nStr1=a\nStr2=b\nNote=c\n"),
                   "section [ENGLISH]: key Note is not expected (Count is 2, so the keys are Count and Str1 to "
                   "Str2)"},
        ReasonCase{"Duplicate", English("Count=1\nStr1=a\nSTR1=b\n"),
                   "section [ENGLISH]: key STR1 appears more than once"},
        ReasonCase{"ControlBytesEscaped", English("Count=0\nbell\x07\x1B[2J=1\n"),
                   "section [ENGLISH]: key bell\\x07\\x1B[2J is not expected (Count is 0, so the only key is "
                   "Count)"},
        ReasonCase{"LongNamesShortened", English("Count=0\n" + std::string(100, 'k') + "=1\n"),
                   "section [ENGLISH]: key " + std::string(80, 'k') +
                       "... is not expected (Count is 0, so the only key is Count)"}),
    CaseName());

struct ParseCountCase {
  std::string_view text;
  // nullopt is expected wherever the text is not a 32-bit signed count.
  std::optional<std::int32_t> expected;
};

TEST(ParseCountTest, DecimalAndHexadecimal) {
  // Accepted forms are a decimal with an optional sign and leading zeros, and hex with a 0x, 0X or
  // $ prefix. The minimum is written as -2147483647 - 1 because the literal 2147483648 does not
  // fit in an int. $80000000 is rejected, as is any sign placed after a hex prefix.
  const ParseCountCase cases[] = {
      {"0", 0},          {"12", 12},         {"0x2", 2},          {"0X1f", 31},       {"$2", 2},
      {"$fF", 255},      {"-1", -1},         {"+3", 3},           {"007", 7},         {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},      {"$7FFFFFFF", 2147483647},               {"2147483648", std::nullopt},
      {"$80000000", std::nullopt},           {"99999999999999999999999", std::nullopt},
      {"abc", std::nullopt}, {"", std::nullopt}, {"0x", std::nullopt}, {"$", std::nullopt}, {"-", std::nullopt},
      {"1 2", std::nullopt}, {"12abc", std::nullopt}, {"--1", std::nullopt}, {"0x-1", std::nullopt},
      {"$+1", std::nullopt}, {"1.0", std::nullopt}, {"x2", std::nullopt},
  };
  for (const ParseCountCase& c : cases) EXPECT_EQ(ParseCount(c.text), c.expected) << c.text;
}

TEST(ReadCountTest, ZeroWhenAbsentOrNotANumber) {
  // Section names are found regardless of case ("a" finds [A]), and 0x10 reads as 16.
  const IniFile ini = IniFile::Parse("[A]\nCount=0x10\n[B]\nCount=abc\n[C]\nStr1=x\n");
  EXPECT_EQ(ReadCount(ini, "a"), 16);
  EXPECT_EQ(ReadCount(ini, "B"), 0);
  EXPECT_EQ(ReadCount(ini, "C"), 0);
  EXPECT_EQ(ReadCount(ini, "D"), 0);
}

TEST(ReadAnswerTest, DecodesOrFallsBack) {
  // Str2 is not valid UTF-8 and yields an empty text, while Str3 is absent and yields the default
  // text even though Count promises it.
  const IniFile ini = IniFile::Parse(kComment + "[ENGLISH]\nCount=3\nStr1=\xD0\x94\xD0\xB0\nstr2=caf\xE9\n");
  EXPECT_EQ(ReadAnswer(ini, "ENGLISH", 1), u"\u0414\u0430");
  EXPECT_EQ(ReadAnswer(ini, "ENGLISH", 2), u"");
  EXPECT_EQ(ReadAnswer(ini, "ENGLISH", 3), u"No such string in the settings file!");
}

TEST(DrawAnswerTest, CountZeroShowsTheDefaultText) {
  const IniFile ini = IniFile::Parse(English("Count=0\n"));
  // The fixed seed makes every draw repeatable.
  Random random(1);
  EXPECT_EQ(DrawAnswer(ini, "ENGLISH", random), u"No such string in the settings file!");
}

TEST(DrawAnswerTest, DrawsEveryAnswerAndNothingElse) {
  const IniFile ini = IniFile::Parse(English("Count=3\nStr1=Yes\nStr2=No\nStr3=Maybe\n"));
  Random random(7);
  std::set<std::u16string> drawn;
  // 200 draws with seed 7 must produce all three answers and nothing else; the lowercase section
  // name still finds [ENGLISH].
  for (int i = 0; i < 200; ++i) drawn.insert(DrawAnswer(ini, "english", random));
  EXPECT_EQ(drawn, (std::set<std::u16string>{u"Yes", u"No", u"Maybe"}));
}

}  // namespace
}  // namespace orbuno::engine
