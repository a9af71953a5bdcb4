// The RTF reader: tokens, groups, flags, tables, destinations, errors.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "rtf2html/RtfClasses.h"

namespace orbuno::rtf2html {
namespace {

// The tree as text: groups in braces, words as \name or \name=parameter,
// text runs in single quotes.
std::string Dump(const TRtfGroup& group) {
  std::string out;
  for (int i = 0; i < group.Count(); ++i) {
    const TRtfElement* element = group.Items(i);
    if (i > 0) out += ' ';
    if (auto* child = dynamic_cast<const TRtfGroup*>(element)) {
      out += "{" + Dump(*child) + "}";
    } else if (auto* word = dynamic_cast<const TRtfControlWord*>(element)) {
      out += "\\" + word->Name + (word->Parameter.empty() ? "" : "=" + word->Parameter);
      if (!word->Data.empty()) out += "[" + word->Data + "]";
    } else {
      out += "'" + static_cast<const TRtfText*>(element)->Text + "'";
    }
  }
  return out;
}

std::string Read(const std::string& rtf) {
  TRtfGroup root;
  root.Parse(rtf);
  return Dump(root);
}

struct ReadCase {
  const char* rtf;
  const char* tree;
};

class ReaderTokens : public testing::TestWithParam<ReadCase> {};

TEST_P(ReaderTokens, GiveTheTree) { EXPECT_EQ(Read(GetParam().rtf), GetParam().tree) << GetParam().rtf; }

INSTANTIATE_TEST_SUITE_P(
    Rtf, ReaderTokens,
    testing::Values(ReadCase{"{\\rtf1 a}", "{\\rtf=1 'a'}"},                 // blank after a word is its delimiter
                    ReadCase{"\\b0 x", "\\b=0 'x'"},                         //
                    ReadCase{"\\fs20;", "\\fs=20 ';'"},                      // ";" is read again as text
                    ReadCase{"caf\\'e9", "'caf\xe9'"},                       // escape joins the run
                    ReadCase{"\\{", "'{'"}, ReadCase{"\\\\x", "'\\x'"},      // escaped brace and backslash
                    ReadCase{"a\\~b\\_c\\-d", "'a' \\~ 'b' \\_ 'c' \\- 'd'"},       // control symbols
                    ReadCase{"a\\:b", "'ab'"},                               // empty word eats its character
                    ReadCase{"\\;x", "';x'"},                                // ... except ";"
                    ReadCase{"\\u1077?", "\\u=1077"},                        // "?" went as the delimiter
                    ReadCase{"{abc", "{'abc'}"},                             // a text cut short closes its groups
                    ReadCase{"x{a}{b{c}", "'x' {'a'} {'b' {'c'}}"},          //
                    ReadCase{"{a\\", "{'a'}"},                               // ... also inside an escape
                    ReadCase{"{a\\'e", "{'a'}"},                             //
                    ReadCase{"\xEF\xBB\xBF \r\n{\\rtf1 a}", "{\\rtf=1 'a'}"},    // byte-order mark and blanks before "{"
                    ReadCase{" a", "' a'"},                                  // ... but not before text
                    ReadCase{"a}b", "'a}b'"},                                // a stray "}" is text at the top
                    ReadCase{"{a\\}b}", "{'a}b'}"},                          // escaped brace does not close
                    ReadCase{"a\r\nb\\par\r\nc", "'ab' \\par 'c'"},          // line breaks vanish or delimit
                    ReadCase{"\\li-720\\*\\x", "\\li=-720 \\* \\x"},         //
                    ReadCase{"{\\'4}", "{'\x04'}"},                          // one digit before the closing brace
                    ReadCase{"{}{{}}", "{} {{}}"},                           //
                    ReadCase{"a{b}c", "'a' {'b'} 'c'"},                      // groups split runs
                    ReadCase{"{\\b\\i}x", "{\\b \\i} 'x'"}));

// A parameter is an optional "-" and digits; the first other character
// ends it and, when it is a letter, "-" or "*", starts the text after.
INSTANTIATE_TEST_SUITE_P(
    Parameters, ReaderTokens,
    testing::Values(ReadCase{"\\fs20x", "\\fs=20 'x'"},                      //
                    ReadCase{"\\u945a", "\\u=945 'a'"},                      // "a" stays: the converter skips it
                    ReadCase{"\\f0a x", "\\f=0 'a x'"},                      //
                    ReadCase{"\\li-720*x", "\\li=-720 '*x'"},                //
                    ReadCase{"\\fs20-5", "\\fs=20 '-5'"},                    // a "-" only opens a parameter
                    ReadCase{"{\\colortbl;\\red25x5;}", "{\\colortbl ';' \\red=25 'x5;'}"},
                    ReadCase{"\\fs20?x", "\\fs=20 'x'"},                      // other characters: the delimiter
                    ReadCase{"\\par\\b", "\\par \\b"}));

// "\binN": the N bytes after its blank are the word's data, braces and
// backslashes included; a count past the end of the text ends with it.
INSTANTIATE_TEST_SUITE_P(
    Binary, ReaderTokens,
    testing::Values(ReadCase{"{\\pict\\bin3 {}\\x}", "{\\pict \\bin=3[{}\\] 'x'}"},
                    ReadCase{"{\\bin2\\}ab}", "{\\bin=2[\\}] 'ab'}"},       // no blank: the data starts at once
                    ReadCase{"{\\bin99 ab}", "{\\bin=99[ab}]}"},             // a count that lies
                    ReadCase{"{\\bin99999999999999999999 a}", "{\\bin=99999999999999999999[a}]}"},
                    ReadCase{"{\\bin0 ab}", "{\\bin=0 'ab'}"},                //
                    ReadCase{"{\\bin-2 ab}", "{\\bin=-2 'ab'}"}));

struct ErrorCase {
  const char* rtf;
  const char* message;
};

class ReaderErrors : public testing::TestWithParam<ErrorCase> {};

TEST_P(ReaderErrors, RaiseTheirMessages) {
  TRtfDocument document;
  try {
    document.Parse(GetParam().rtf);
    FAIL() << "no error for " << GetParam().rtf;
  } catch (const EConvertError& error) {
    EXPECT_STREQ(error.what(), GetParam().message);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rtf, ReaderErrors,
    testing::Values(ErrorCase{"abc\\", "Unexpected end of line"},
                    ErrorCase{"\\5", "Parameter without control word"},
                    ErrorCase{"\\'zz", "'$zz' is not a valid integer value"},
                    ErrorCase{"\\'", "'$' is not a valid integer value"},
                    ErrorCase{"{\\rtf1{\\colortbl;\\red-;}}", "'-' is not a valid integer value"},
                    ErrorCase{"{\\rtf1{\\colortbl;\\red99999999999;}}", "'99999999999' is not a valid integer value"}));

TEST(ReaderDepth, MillionNestedGroupsReadAndFreeWithoutRecursion) {
  constexpr int depth = 1'000'000;
  const std::string rtf = std::string(depth, '{') + "x" + std::string(depth, '}');
  TRtfGroup root;
  root.Parse(rtf);
  const TRtfGroup* group = &root;
  for (int level = 0; level < depth; ++level) {
    ASSERT_EQ(group->Count(), 1);
    group = dynamic_cast<const TRtfGroup*>(group->Items(0));
    ASSERT_NE(group, nullptr);
  }
  EXPECT_EQ(group->LastText(), "x");
}

TEST(ReaderDepth, UnclosedGroupsEndWithTheText) {
  constexpr int depth = 100'000;
  const std::string rtf = "a" + std::string(depth, '{') + "b" + std::string(depth - 1, '}') + "c";
  TRtfDocument document;
  document.Parse(rtf);
  EXPECT_TRUE(document.Truncated);
  const TRtfGroup* group = &document.Root;
  for (int level = 0; level < depth; ++level) {
    ASSERT_GE(group->Count(), 1);
    group = group->Items(group->Count() - 1)->AsGroup() != nullptr ? group->Items(group->Count() - 1)->AsGroup()
                                                                   : group->Items(group->Count() - 2)->AsGroup();
    ASSERT_NE(group, nullptr);
  }
  EXPECT_EQ(group->LastText(), "b");

  TRtfDocument whole;
  whole.Parse("{\\rtf1 a}");
  EXPECT_FALSE(whole.Truncated);
}

TEST(ReaderFlags, MarkTheGroupThatHoldsTheWord) {
  TRtfGroup root;
  root.Parse("{\\pict\\pngblip 00}{\\trowd\\lastrow}{{\\trowd}}");
  auto group = [&](int i) { return dynamic_cast<const TRtfGroup*>(root.Items(i)); };
  EXPECT_TRUE(group(0)->HasPicture);
  EXPECT_FALSE(group(0)->HasRowDef);
  EXPECT_TRUE(group(1)->HasRowDef);
  EXPECT_TRUE(group(1)->HasLastRow);
  EXPECT_FALSE(group(2)->HasRowDef);  // only the inner group holds "trowd"
  EXPECT_FALSE(root.HasPicture);
}

TEST(ReaderTables, ColourTableEntries) {
  struct Case {
    const char* table;
    std::vector<std::string> colors;
  };
  for (const Case& c : {Case{"{\\colortbl;\\red255\\green0\\blue0;}", {"", "#FF0000"}},
                        Case{"{\\colortbl\\red255;}", {"#FF0000"}},
                        Case{"{\\colortbl;;;\\red1\\green2\\blue3;}", {"", "#010203"}},  // one run, one entry
                        Case{"{\\colortbl;\\red1;\\green2;}", {"", "#010000", "#000200"}}}) {
    TRtfDocument document;
    document.Parse(std::string("{\\rtf1") + c.table + "}");
    EXPECT_EQ(document.Colors, c.colors) << c.table;
  }
}

TEST(ReaderTables, FontTableKeepsTheSemicolonAndTheLastNumber) {
  TRtfDocument document;
  document.Parse("{\\rtf1{\\fonttbl{\\f1\\fswiss Arial;}{\\f2\\f3 Times {\\*\\panose 00}New;}\\f9 Loose;}}");
  ASSERT_NE(document.Fonts.Find("1"), nullptr);
  EXPECT_EQ(*document.Fonts.Find("1"), "Arial;");
  EXPECT_EQ(document.Fonts.Find("2"), nullptr);
  ASSERT_NE(document.Fonts.Find("3"), nullptr);
  EXPECT_EQ(*document.Fonts.Find("3"), "Times New;");
  EXPECT_EQ(document.Fonts.Count(), 2);  // the loose description is ignored
}

// Plain numbers are kept apart from other names; "01", "-1" and numbers far
// past the others are names of their own all the same, and a removed pair
// can come back under either kind of name.
TEST(ReaderTables, NameValueListNumbersAndNames) {
  TNameValueList list;
  const std::pair<const char*, const char*> pairs[] = {
      {"0", "zero"}, {"01", "leading zero"}, {"-1", "minus one"}, {"Abc", "letters"}, {"999999999", "far"},
      {"5", "five"}, {"1000000000", "past nine digits"}};
  for (const auto& [name, value] : pairs) list.SetValue(name, value);
  for (const auto& [name, value] : pairs) {
    ASSERT_NE(list.Find(name), nullptr) << name;
    EXPECT_EQ(*list.Find(name), value) << name;
    EXPECT_EQ(list.ValueAt(list.IndexOf(name)), value) << name;
  }
  EXPECT_EQ(*list.Find("ABC"), "letters");
  for (const char* missing : {"1", "00", "4", "99999999", "abd", ""}) EXPECT_EQ(list.Find(missing), nullptr) << missing;
  EXPECT_EQ(list.Count(), 7);

  list.SetValue("5", "");
  list.SetValue("abc", "");
  EXPECT_EQ(list.Find("5"), nullptr);
  EXPECT_EQ(list.IndexOf("abc"), -1);
  EXPECT_EQ(list.Count(), 5);
  list.SetValue("5", "again");
  list.SetValue("ABC", "again");
  EXPECT_EQ(*list.Find("5"), "again");
  EXPECT_EQ(*list.Find("abc"), "again");
  EXPECT_EQ(list.IndexOf("5"), 5);  // its place stays
  EXPECT_EQ(list.Count(), 7);

  // many numbers, in an order of their own
  for (int i = 2000; i >= 0; --i) list.SetValue(std::to_string(i * 3), "n" + std::to_string(i));
  for (int i = 0; i <= 2000; ++i) ASSERT_EQ(*list.Find(std::to_string(i * 3)), "n" + std::to_string(i));
  EXPECT_EQ(*list.Find("01"), "leading zero");
  list.Clear();
  EXPECT_EQ(list.Find("0"), nullptr);
  EXPECT_EQ(list.Count(), 0);
}

TEST(ReaderDestinations, OnlyTheTopLevelOfTheFirstGroup) {
  TRtfDocument document;
  document.Parse("{\\rtf1{\\header H}{{\\footer F}}}");
  ASSERT_NE(document.Header(), nullptr);
  EXPECT_EQ(document.Header()->LastText(), "H");
  EXPECT_EQ(document.Footer(), nullptr);

  TRtfDocument textFirst;
  textFirst.Parse("x{\\rtf1{\\colortbl;\\red1;}{\\header H}}");
  EXPECT_EQ(textFirst.Header(), nullptr);
  EXPECT_TRUE(textFirst.Colors.empty());
}

TEST(ReaderElements, AsStringAndDelete) {
  TRtfGroup root;
  root.Parse("{\\fs20 a\tb\r}");
  auto* group = dynamic_cast<TRtfGroup*>(root.Items(0));
  EXPECT_EQ(group->AsString(), "{\\fs 20...}");
  EXPECT_EQ(group->Items(1)->AsString(), "a#9b");
  EXPECT_EQ(TRtfText("\x0d\x1f").AsString(), "#D#1F");
  EXPECT_EQ(TRtfGroup().AsString(), "{}");
  try {
    group->Delete(2);
    FAIL();
  } catch (const EConvertError& error) {
    EXPECT_STREQ(error.what(), "Index 2 out of range.");
  }
  group->Delete(0);
  EXPECT_EQ(group->Count(), 1);
  EXPECT_THROW(TRtfControlWord("-"), EConvertError);  // a symbol is no word of its own
  EXPECT_EQ(TRtfControlWord::Symbol('~')->AsString(), "\\~");
}

}  // namespace
}  // namespace orbuno::rtf2html
