// The converter: RTF in, HTML out.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "rtf2html/RtfToHtml.h"

namespace orbuno::rtf2html {
namespace {

// Every converted document starts with this frame, even an empty one, because left alignment is
// written on the outer div (see EmptyText).
const std::string Open = "<html><div style=\" text-align: left;\">";
const std::string Close = "</div></html>";

// Body puts this font table and colour table before each snippet. Font 0 is a plain name, and
// fonts 1 to 3 hold the characters the font-name cases test. The empty first colour entry is index
// 0, the automatic colour, so cf1 is \red255\green0\blue0, which gives #FF0000, and 2 is #008000.
const std::string Tables =
    "{\\fonttbl{\\f0\\fnil Tahoma;}{\\f1 A<b>\"c;}{\\f2 x; background-image: url(https://e.example/a.png)}"
    "{\\f3 Tr\\'e8s\\\\ Fort(e):\\'01;}}{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green128\\blue0;}";

// The body of the converted document, inside the outer "div".
std::string Body(const std::string& rtf) {
  // The snippet goes inside one rtf1 group after the tables, and both folder arguments are empty.
  const std::string html = ConvertRtfToHtml("{\\rtf1" + Tables + rtf + "}", "", "");
  // The frame is checked before it is cut away, so a wrong frame fails here and not as a confusing
  // body mismatch.
  EXPECT_EQ(html.substr(0, Open.size()), Open);
  EXPECT_EQ(html.substr(html.size() - Close.size()), Close);
  // The length is the total minus both frames, so a document that converts to nothing gives "".
  return html.substr(Open.size(), html.size() - Open.size() - Close.size());
}

// Here \fs16 falls in the band that gives size "2" (see FontSizeBands), and cf1 gives #FF0000. The
// font-family ends in ";;" because the table's name keeps its own ";" and the style item adds one.
// \cf0 comes before \par, so the line break is outside the font tag.
TEST(Convert, WorkedExample) {
  EXPECT_EQ(ConvertRtfToHtml("{\\rtf1\\ansi{\\fonttbl{\\f0\\fnil Tahoma;}}{\\colortbl ;\\red255\\green0\\blue0;}"
                             "\\pard\\cf1\\f0\\fs16 Hi\\cf0\\par}",
                             "", ""),
            "<html><div style=\" text-align: left;\"><font size=\"2\" style=\" color: #FF0000; font-family: "
            "Tahoma;;\">Hi</font><br /></div></html>");
}

// Empty input yields only the frame, with no error.
TEST(Convert, EmptyText) { EXPECT_EQ(ConvertRtfToHtml("", "", ""), Open + Close); }

TEST(Convert, TextCutShortKeepsItsTextAndSaysSo) {
  // This whole document converts to one red span followed by a line break.
  const std::string whole = "{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}\\cf1 Hi\\par}";
  const std::string html = ConvertRtfToHtml(whole, "", "");
  EXPECT_EQ(html, Open + "<span style=\" color: #FF0000;\">Hi</span><br />" + Close);
  // Cutting 5 characters drops "\par}", cutting 2 leaves a partial word "\pa", and cutting 1 only
  // loses the final brace. Every cut leaves the group open.
  for (const std::size_t cut : {whole.size() - 1, whole.size() - 2, whole.size() - 5}) {
    TConvertReport report;
    std::string out;
    // The sink form gets the HTML in pieces and fills the report. The "{}" takes the default
    // options.
    ConvertRtfToHtml(whole.substr(0, cut), "", "", [&](std::string_view piece) { out += piece; }, {}, report);
    EXPECT_TRUE(report.Truncated) << cut;
    // The text read before the cut still comes out inside its span.
    EXPECT_NE(out.find(">Hi</span>"), std::string::npos) << out;
  }
  TConvertReport report;
  // The complete document must not be flagged as truncated, so the flag depends on the cut and not
  // on the sink form.
  ConvertRtfToHtml(whole, "", "", [](std::string_view) {}, {}, report);
  EXPECT_FALSE(report.Truncated);
}

TEST(Convert, ByteOrderMarkAndBlanksBeforeTheDocument) {
  // A UTF-8 byte order mark and a CR LF and space before the first brace are skipped, not written
  // as text.
  EXPECT_EQ(ConvertRtfToHtml("\xEF\xBB\xBF\r\n {\\rtf1{\\colortbl;\\red255\\green0\\blue0;}\\cf1 Hi}", "", ""),
            Open + "<span style=\" color: #FF0000;\">Hi</span>" + Close);
}

// name becomes the test's name suffix, rtf is passed to Body, and html is the expected body.
struct Case {
  const char* name;
  const char* rtf;
  const char* html;
};

class Converts : public testing::TestWithParam<Case> {};

// The RTF is printed on failure, because the case name alone does not show the input.
TEST_P(Converts, ToHtml) { EXPECT_EQ(Body(GetParam().rtf), GetParam().html) << GetParam().rtf; }

INSTANTIATE_TEST_SUITE_P(
    Rtf, Converts,
    testing::Values(
        Case{"toggles", "{\\b a}{\\b0 b}{\\i c}{\\c d}{\\ul e\\ulnone f}{\\b\\i\\ul g}", "<b>a</b>b<i>c</i><i>d</i><u>e</u>f<b><i><u>g</u></i></b>"},
        Case{"toggle_with_zero", "\\b\\b0 x\\i1\\i0 y", "xy"},
        Case{"formatting_ends_with_group", "{\\b a}b", "<b>a</b>b"},
        Case{"each_run_its_own_wrapper", "\\cf1 a{}b", "<span style=\" color: #FF0000;\">a</span><span style=\" color: #FF0000;\">b</span>"},
        Case{"one_wrapper_carries_all", "\\fs24\\cf1\\highlight2\\f0\\b x",
             "<font size=\"3\" style=\" color: #FF0000; background-color: #008000; font-family: Tahoma;;\"><b>x</b></font>"},
        Case{"automatic_colour_is_no_colour", "\\cf1\\cf0 x", "x"},
        Case{"unknown_font_is_no_font", "\\f7 x", "x"},
        Case{"alignment_only_at_line_start", "\\qr a\\b b\\b0 c\\par d",
             "<div style=\" text-align: right;\">a</div><b>b</b>c<br /><div style=\" text-align: right;\">d</div>"},
        Case{"pard_resets_alignment", "\\qc\\pard x\\qj\\par y", "x<br /><div style=\" text-align: justify;\">y</div>"},
        Case{"text_is_escaped", "a<b>&c\\'22", "a&lt;b&gt;&amp;c\""},
        Case{"font_name_keeps_what_a_family_holds", "\\f1 x", "<span style=\" font-family: Abc;;\">x</span>"},
        Case{"font_name_ends_at_its_semicolon", "\\f2 x", "<span style=\" font-family: x;;\">x</span>"},
        Case{"font_name_drops_breaking_characters", "\\f3 x", "<span style=\" font-family: Tr\xe8s Forte;;\">x</span>"},
        Case{"colour_outside_the_table_is_the_default", "\\cf3 a\\highlight-1 b\\cf0\\highlight0 c", "abc"},
        Case{"tab_is_markup", "a\\tab b", "a&nbsp;&nbsp;&nbsp;&nbsp;b"},
        Case{"star_group_adds_nothing", "x{\\*\\generator Foo;}y", "xy"},
        Case{"info_ends_its_group", "a{b\\info c}d", "abd"},
        Case{"stop_word_anywhere", "{a\\stylesheet b}{c\\fonttbl d}{e\\colortbl f}", "ace"},
        Case{"unknown_words_ignored", "a\\foo\\bar12 b", "ab"},
        Case{"unicode_delimiter_is_replacement", "caf\\u233?s", "caf&#233;s"},
        Case{"unicode_replacement_as_text", "\\u1077 ?x", "&#1077;x"},
        Case{"unicode_replacement_as_escape", "\\u1077\\'3fx\\u1078\\'e5", "&#1077;x&#1078;"},
        Case{"unicode_two_replacements", "{\\uc2\\u1077??x}\\u1078??", "&#1077;x&#1078;?"},
        Case{"unicode_negative", "\\u-3913?", "&#61623;"},
        Case{"unicode_run_with_short_negatives", "\\u-1?\\u-2?\\u-3?\\u-4?\\u-5?\\u-6?\\u-7?\\u-8?",
             "&#65535;&#65534;&#65533;&#65532;&#65531;&#65530;&#65529;&#65528;"},
        Case{"unicode_run_at_the_edges_of_its_numbers",
             "\\u9999?\\u10000?\\u55295?\\u55296?\\u57343?\\u57344?\\u0065?\\u1114111?\\u1114112?\\u9999999?\\u999999?x",
             "&#9999;&#10000;&#55295;&#66559;&#57344;&#65;&#1114111;&#999999;x"},
        Case{"unicode_replacement_after_the_digits", "\\uc1\\u945a\\u946bc", "&#945;&#946;c"},
        Case{"parameter_ends_at_a_letter", "\\fs20x\\b1y", "<font size=\"2\">x</font><font size=\"2\"><b>y</b></font>"},
        Case{"unicode_formatted", "\\b\\u1077?", "<b>&#1077;</b>"},
        Case{"unicode_skip_stops_at_words", "\\u1077 \\par ?", "&#1077;<br />?"},
        Case{"unicode_skip_ends_with_the_group", "{\\b \\u1055}abc", "<b>&#1055;</b>abc"},
        Case{"unicode_joins_its_run", "\\cf1 a\\u1044?\\u1072? \\u1085?b\\b0 c",
             "<span style=\" color: #FF0000;\">a&#1044;&#1072; &#1085;b</span><span style=\" color: #FF0000;\">c</span>"},
        Case{"unicode_in_a_group_is_a_run_of_its_own", "\\b a{\\u1044?}b", "<b>a</b><b>&#1044;</b><b>b</b>"},
        Case{"surrogate_pair", "\\u-10179?\\u-8704?|\\u55357 ?\\u56832 ?", "&#128512;|&#128512;"},
        Case{"lone_surrogates", "\\u-10179?x\\u-8704?y{\\u55357?}z\\u55357?\\u55357?\\u56832?",
             "&#65533;x&#65533;y&#65533;z&#65533;&#128512;"},
        Case{"character_words", "\\lquote a\\rquote  \\ldblquote b\\rdblquote\\emdash c\\endash\\bullet d",
             "&#8216;a&#8217; &#8220;b&#8221;&#8212;c&#8211;&#8226;d"},
        Case{"control_symbols", "\\cf1 a\\~b\\_c\\-d\\line e",
             "<span style=\" color: #FF0000;\">a&nbsp;b&#8209;cd</span><br /><span style=\" color: #FF0000;\">e</span>"},
        Case{"row", "\\trowd\\cellx1440\\cellx2880\\cellx4320 a\\cell b\\cell c\\cell\\row",
             "<table border=\"1px\"><tr><td width=\"80\">a</td><td width=\"80\">b</td><td width=\"80\">c</td></tr></table>"},
        Case{"rows_merge", "\\trowd\\cellx1440\\cellx2880 a\\cell b\\cell\\row\\trowd\\cellx900\\cellx2880 c\\cell d\\cell\\row",
             "<table border=\"1px\"><tr><td width=\"80\">a</td><td width=\"80\">b</td></tr>"
             "<tr><td width=\"50\">c</td><td width=\"110\">d</td></tr></table>"},
        Case{"rows_of_other_width_stay_apart", "\\trowd\\cellx1440 a\\cell\\row\\trowd\\cellx1800 b\\cell\\row",
             "<table border=\"1px\"><tr><td width=\"80\">a</td></tr></table><table border=\"1px\"><tr><td width=\"100\">b</td></tr></table>"},
        Case{"tab_between_cells", "\\trowd\\cellx1440\\cellx2880 a\\cell\\tab b\\cell\\row",
             "<table border=\"1px\"><tr><td width=\"80\">a</td>&nbsp;&nbsp;&nbsp;&nbsp;<td width=\"80\">b</td></tr></table>"},
        Case{"empty_cell", "\\trowd\\cellx1440\\cellx2880 \\cell b\\cell\\row",
             "<table border=\"1px\"><tr><td width=\"80\">&nbsp;</td><td width=\"80\">b</td></tr></table>"},
        Case{"aligned_table", "\\qc\\trowd\\cellx180 a\\cell\\row",
             "<table style=\" text-align: center;\" align=\"center\" border=\"1px\"><tr><td width=\"10\">a</td></tr></table>"},
        Case{"empty_table_removed", "\\trowd\\row x", "x"},
        Case{"rows_without_boundaries", "\\trowd a\\cell\\row\\trowd b\\cell\\row",
             "<table border=\"1px\"><tr><td>a</td></tr></table><table border=\"1px\"><tr><td>b</td></tr></table>"},
        Case{"word_style_rows",
             "\\trowd\\cellx1440 a\\cell{\\trowd\\cellx1440\\row}\\trowd\\cellx1440 b\\cell{\\trowd\\cellx1440\\lastrow\\row}c",
             "<table border=\"1px\"><tr><td width=\"80\">a</td></tr><tr><td width=\"80\">b</td></tr></table>c"},
        Case{"nested_table", "\\trowd\\cellx1440 a\\par{\\trowd\\cellx720 b\\cell\\row}\\cell\\row",
             // the inner row definition takes the outer cell's boundary
             "<table border=\"1px\"><tr><td>a<br /><table border=\"1px\"><tr><td width=\"40\">b</td></tr></table></td></tr></table>"}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The header group goes first and the footer group last, wherever they stand in the source, and
// neither is repeated at its own place.
TEST(Convert, HeaderFirstFooterLastAndNotAgain) {
  EXPECT_EQ(ConvertRtfToHtml("{\\rtf1{\\footer F}{\\header H\\par}Body}", "", ""),
            Open + "H<br />BodyF" + Close);
}

// The parameter is in half-points. The bands run: below 14 gives 1, 14 to 20 gives 2, 22 to 24
// gives 3, 26 to 31 gives 4, 32 to 37 gives 5, and 38 and up gives 6. Also "-4" gives 6, while
// "-1", "0", "" and "1-2" give 1.
TEST(Convert, FontSizeBands) {
  struct Band {
    const char* parameter;
    const char* size;
  };
  for (const Band& band : {Band{"13", "1"}, Band{"14", "2"}, Band{"20", "2"}, Band{"22", "3"}, Band{"24", "3"},
                           Band{"26", "4"}, Band{"31", "4"}, Band{"32", "5"}, Band{"37", "5"}, Band{"38", "6"},
                           Band{"400", "6"}, Band{"-4", "6"}, Band{"-1", "1"}, Band{"0", "1"}, Band{"", "1"},
                           Band{"1-2", "1"}}) {
    // The parameter is passed as text, not as a number.
    EXPECT_EQ(FontSizeToHtml(band.parameter), band.size) << band.parameter;
  }
}

TEST(Convert, ErrorsCarryTheirMessages) {
  struct Failure {
    const char* rtf;
    const char* message;
  };
  // A word that needs a number but has no digits or only a sign fails with the text quoted. A \'
  // escape reports its two characters after a "$".
  for (const Failure& failure : {Failure{"\\cf x", "'' is not a valid integer value"},
                                 Failure{"\\cellx- x", "'-' is not a valid integer value"},
                                 Failure{"\\'\x01x", "'$\\x01x' is not a valid integer value"}}) {
    try {
      Body(failure.rtf);
      // This line is reached only if Body returned instead of throwing.
      ADD_FAILURE() << "no error for " << failure.rtf;
    } catch (const EConvertError& error) {
      EXPECT_STREQ(error.what(), failure.message) << failure.rtf;
    }
  }
}

TEST(Convert, FormatsRecurAmongMany) {
  // more formats than the converter keeps ready, each met again later
  std::string table = "{\\colortbl ;";
  // Twelve colour entries are built, so colour i is \red i, and i=10 gives #0A0000.
  for (int i = 1; i <= 12; ++i) table += "\\red" + std::to_string(i) + "\\green0\\blue0;";
  std::string rtf = "{\\rtf1" + table + "}";
  std::string html;
  // Each colour is used in three rounds, plain, then bold, then plain again, so formats met
  // earlier must come back right.
  for (const bool bold : {false, true, false}) {
    for (int i = 1; i <= 12; ++i) {
      char color[8];
      // %02X gives two upper-case hex digits, matching the converter's colour text. Eight bytes
      // hold "#0A0000" plus the terminating null.
      std::snprintf(color, sizeof color, "#%02X0000", i);
      // "\b0 " ends the bold before the next colour word, so each round's runs are one span each.
      rtf += "\\cf" + std::to_string(i) + (bold ? "\\b x\\b0 " : " x");
      html += std::string("<span style=\" color: ") + color + ";\">" + (bold ? "<b>x</b>" : "x") + "</span>";
    }
  }
  EXPECT_EQ(ConvertRtfToHtml(rtf + "}", "", ""), Open + html + Close);
}

TEST(Convert, SinkGetsTheSameTextInPieces) {
  // long runs of markup, tables and deep nesting, well past one piece
  std::string rtf = "{\\rtf1" + Tables;
  // There are 3000 paragraphs, each with bold markup and its own one-row table. After them come
  // 20,000 nested groups, which push the output well past one piece.
  for (int i = 0; i < 3000; ++i) rtf += "\\cf1\\b <" + std::to_string(i) + ">\\b0\\par {\\trowd\\cellx900 c\\cell\\row}";
  rtf += std::string(20'000, '{') + "x" + std::string(20'000, '}') + "}";
  std::vector<std::string> pieces;
  ConvertRtfToHtml(rtf, "", "", [&](std::string_view piece) { pieces.emplace_back(piece); });
  // More than two pieces shows the output really was split. Joining them must give the same text
  // as the one-string form.
  EXPECT_GT(pieces.size(), 2u);
  std::string joined;
  for (const std::string& piece : pieces) joined += piece;
  EXPECT_EQ(joined, ConvertRtfToHtml(rtf, "", ""));
}

// A paragraph far longer than a piece, without a line break: its runs,
// characters joining them and the tables between them come out whole
// across the pieces it is written out in, in both forms.
TEST(Convert, LongParagraphWithoutLineBreaks) {
  std::string rtf = "{\\rtf1" + Tables;
  std::string html;
  for (int i = 0; i < 6000; ++i) {
    rtf += "\\cf1 a\\u1044?b\\cf0 c\\u1045?";
    html += "<span style=\" color: #FF0000;\">a&#1044;b</span>c&#1045;";
    // After iterations 2999 and 4999 two one-row tables of width 50 (900/18) are added. They have
    // equal total width, so they merge into one table of two rows.
    if (i == 2999 || i == 4999) {
      rtf += "{\\trowd\\cellx900 t\\cell\\row}{\\trowd\\cellx900 u\\cell\\row}";
      html += "<table border=\"1px\"><tr><td width=\"50\">t</td></tr><tr><td width=\"50\">u</td></tr></table>";
    }
  }
  rtf += "}";
  // The string form and the sink form must both give the same whole text.
  EXPECT_EQ(ConvertRtfToHtml(rtf, "", ""), Open + html + Close);
  std::string joined;
  ConvertRtfToHtml(rtf, "", "", [&](std::string_view piece) { joined += piece; });
  EXPECT_EQ(joined, Open + html + Close);
}

// Characters by number side by side, many more than their references'
// buffer holds, with a surrogate pair and a code beyond the last
// character among them: one run, every reference in order.
TEST(Convert, LongRunOfCharactersByNumber) {
  std::string rtf, html;
  for (int i = 0; i < 3000; ++i) {
    rtf += "\\u1044?\\u12345?";
    html += "&#1044;&#12345;";
    // The extra characters are added when i is 0, 700, 1400, 2100 and 2800, which is five times.
    // -10179 and -8704 join into 128512, and 1114112, past the last code point, produces nothing.
    if (i % 700 == 0) {
      rtf += "\\u-10179?\\u-8704?\\u1114112?";
      html += "&#128512;";
    }
  }
  // Everything must stay in one red span, however many references it holds.
  EXPECT_EQ(Body("\\cf1 " + rtf), "<span style=\" color: #FF0000;\">" + html + "</span>");
}

TEST(Convert, SinkGetsNothingOnError) {
  bool called = false;
  // The bad \cf comes after the text "x", yet the sink must get nothing, not even a partial piece.
  EXPECT_THROW(ConvertRtfToHtml("{\\rtf1 x\\cf y}", "", "", [&](std::string_view) { called = true; }),
               EConvertError);
  EXPECT_FALSE(called);
}

TEST(ConvertDepth, MillionNestedGroups) {
  constexpr int depth = 1'000'000;
  // The bold is set in the innermost of a million groups and ends with them.
  const std::string rtf = std::string(depth, '{') + "\\b x" + std::string(depth, '}');
  // The result matches the flat form, with a single <b>x</b>.
  EXPECT_EQ(ConvertRtfToHtml(rtf, "", ""), Open + "<b>x</b>" + Close);
}

TEST(ConvertDepth, NestedRowDefinitionsNestTables) {
  constexpr int depth = 200'000;
  std::string rtf;
  // Each group opens a row definition and text "a" but never ends a cell or a row. Each one
  // therefore nests a table inside the cell of the one before.
  for (int i = 0; i < depth; ++i) rtf += "{\\trowd\\cellx180 a";
  rtf += std::string(depth, '}');
  const std::string html = ConvertRtfToHtml(rtf, "", "");
  std::size_t tables = 0;
  // Searching again from at+1 counts each "<table" once, so the count must equal the depth.
  for (std::size_t at = html.find("<table"); at != std::string::npos; at = html.find("<table", at + 1)) ++tables;
  EXPECT_EQ(tables, static_cast<std::size_t>(depth));
  // The first cell has no width attribute, and the next table starts right after its "a".
  EXPECT_EQ(html.substr(Open.size(), 40), "<table border=\"1px\"><tr><td>a<table bord");
}

}  // namespace
}  // namespace orbuno::rtf2html
