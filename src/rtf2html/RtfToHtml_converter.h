// The converter's walk over the groups of an RTF text, which builds the
// HTML tree and writes out what is final. The class and its helpers are
// private to one compilation unit, RtfToHtml_converter.cpp, so that the
// compiler inlines the walk's hot paths as it sees fit; the methods lie by
// concern in that file (the walk, words and formatting) and in the files
// it includes: RtfToHtml_runs.inc (text runs and characters),
// RtfToHtml_tables.inc (tags, rows and cells), RtfToHtml_output.inc
// (writing out what is final) and RtfToHtml_pictures.inc.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "RtfToHtml_markup.h"
#include "RtfToHtml_text.h"
#include "RtfTokens.h"
#include "rtf2html/RtfToHtml.h"

namespace orbuno::rtf2html {
namespace {

using namespace std::string_view_literals;

// The size of the pieces handed to a sink.
constexpr std::size_t SinkPiece = 64 * 1024;
// The references of a run of "\u" words are gathered in pieces of this
// size; a plain one ("&#", six digits at most and ";") takes up to 9.
constexpr std::size_t UnicodeRunPiece = 4096;
constexpr std::ptrdiff_t MaxPlainReference = 9;

// The formatting in force. The strings view literals or the RTF text's
// tables, which outlive the walk.
struct TTextAttributes {
  std::string_view Align;
  std::string_view FontName;
  std::string_view FontSize;
  std::string_view Color;
  std::string_view BackColor;
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
};

// The control words the walk knows.
enum class Word : std::uint8_t {
  Other, Star, FontTable, ColorTable, StyleSheet, Info, Header, Footer,  // stop words
  U, Uc, Trowd, Fs, F, B, I, C, Ul, UlNone, Ql, Qr, Qc, Qj, Pard, Cf, Highlight, Par, Line, Tab, Cellx, Cell, Row,
  // words and symbols that stand for a character
  LQuote, RQuote, LDblQuote, RDblQuote, EmDash, EnDash, Bullet, NbSpace, NbHyphen, OptionalHyphen,
};

class Converter {
 public:
  using Index = TRtfTokens::Index;
  using Group = TRtfTokens::Group;
  using Item = TRtfTokens::Item;
  using Type = TRtfTokens::Type;

  Converter(const TRtfTokens& rtf, THtmlDocument& html, std::string_view baseDir, std::string_view imageFolder,
            const TConvertOptions& options, TConvertReport& report, std::string& out, const THtmlSink* sink);

  // Converts the text and hands the HTML to the sink, or, without one,
  // leaves all of it in the output string.
  void Run();

 private:
  // One group being walked. Each group has its own formatting, which
  // starts as that of the group around it: Attrs and BaseAttrs index
  // formats_, where the entries from FirstOwned on are the group's own
  // copies, made when it first changes them.
  struct Frame {
    TRtfTokens::Group Group;
    Index Next;
    Index Attrs;
    Index BaseAttrs;
    Index FirstOwned;
    int UnicodeSkip;  // characters that stand in for a "u" character
    bool IsHeaderFooter;
  };

  const TTextAttributes& Attrs(const Frame& frame) const { return formats_[frame.Attrs]; }
  const TTextAttributes& BaseAttrs(const Frame& frame) const { return formats_[frame.BaseAttrs]; }

  // The group's own copy of its Attrs or BaseAttrs, to change.
  TTextAttributes& Own(Frame& frame, Index Frame::*attrs) {
    if (frame.*attrs < frame.FirstOwned) {
      formats_.push_back(formats_[frame.*attrs]);
      frame.*attrs = static_cast<Index>(formats_.size() - 1);
    }
    return formats_[frame.*attrs];
  }

  // the walk, words and formatting
  void ConvertGroup(Group group, bool isHeaderFooter);
  bool ConvertWord(Frame& frame, const Item& word);
  void ConvertFormatting(Frame& frame, Word id, std::string_view parameter);
  std::string_view SafeFontFamily(int font);

  // text runs and the characters that join them
  void ConvertUnicodeRun(Frame& frame, const Item& first);
  char* WriteReferences(const Frame& frame, char* start, char* end);
  void ConvertUnicode(Frame& frame, std::string_view parameter, char delimiter);
  void ConvertText(const Frame& frame, std::string_view text, bool markup, bool character);

  void ConvertUnicode(Frame& frame, const Item& word) { ConvertUnicode(frame, word.parameter, word.delimiter); }

  // A high surrogate whose low one did not follow.
  void FlushSurrogate(const Frame& frame) {
    if (pendingHigh_ == 0) return;
    pendingHigh_ = 0;
    char buffer[16];
    ConvertText(frame, CharacterReference(ReplacementCharacter, buffer), true, true);
  }

  // The end of a group, or the start of one: the run and the characters
  // skipped for a "u" end there.
  void EndRun(const Frame& frame) {
    FlushSurrogate(frame);
    replacementLeft_ = 0;
    runOpen_ = false;
  }

  std::string_view SkipReplacement(std::string_view text) {
    const std::size_t skipped = std::min<std::size_t>(static_cast<std::size_t>(replacementLeft_), text.size());
    replacementLeft_ = 0;
    return text.substr(skipped);
  }

  static void AppendRunText(std::string& html, std::string_view text, bool markup) {
    if (markup) {
      html += text;
    } else {
      AppendEscaped(html, text, false);
    }
  }

  // tags, rows and cells
  void StartRow(Frame& frame);
  bool EntersGroup(Group group);
  void OpenTag(std::string name, bool cellCheck);
  void CloseTag(std::string_view name);
  void SetCellWidth();

  void EnsureCell() {
    if (current_->Name == "table"sv) OpenTag("tr", false);
    if (current_->Name == "tr"sv) {
      OpenTag("td", false);
      atLineStart_ = true;
    }
  }

  // writing out what is final
  void WriteFinishedLines();
  void Write(const THtmlElement& node);

  // The markup a new run goes into. Where the text outside tables has run
  // on for a whole piece without a line break, it is written out first as
  // at a line break: nothing later can change it, and so a long paragraph
  // is not held whole either, and its piece's memory serves again.
  std::string& RunMarkup() {
    if (current_ == body_ && body_->ChildCount() == 1) {
      const THtmlMarkup* markup = body_->Children(0)->AsMarkup();
      if (markup != nullptr && markup->Text.size() >= SinkPiece) WriteFinishedLines();
    }
    return current_->MarkupTail();
  }

  void ConvertPicture(Group group);

  const THtmlSink* sink_;
  std::string& written_;
  const TRtfTokens& rtf_;
  const TRtfTables tables_;
  THtmlDocument& html_;
  TConvertReport& report_;
  const std::string imageLink_;  // picture link without number and extension
  const std::string imageBase_;  // picture path without number and extension
  platform::NewFiles& pictureFiles_;
  THtmlTag* current_;
  THtmlTag* body_ = nullptr;  // the outer "div"
  // Output written before the end: the finished lines' HTML not yet
  // handed to the sink (all of it without one), and the tag that holds
  // their nodes meanwhile.
  bool started_ = false;
  THtmlTag finished_{"div"};
  bool atLineStart_ = true;
  std::deque<std::int32_t> cellBounds_;
  std::int64_t previousBound_ = 0;
  int replacementLeft_ = 0;  // replacement characters of a "u" still to skip
  std::int64_t pendingHigh_ = 0;  // a high surrogate waiting for its low one
  std::int64_t pixelsLeft_;       // for the pictures still to come
  // The run written last, which characters may join: the tag and markup
  // it went into, that markup's size after it, and its end tags.
  bool runOpen_ = false;
  bool lastCharacter_ = false;  // the run's last piece was a character
  const THtmlTag* runTag_ = nullptr;
  std::string* runText_ = nullptr;
  std::size_t runSize_ = 0;
  const std::string* runEnd_ = nullptr;
  RunMarkupCache runMarkup_;
  // The family of each font, by its place in the table, once made; the
  // cleaned ones lie in a deque, which does not move them as it grows.
  std::vector<std::string_view, platform::LargeAllocator<std::string_view>> fontFamilies_;
  std::deque<std::string> cleanedFamilies_;
  std::vector<TTextAttributes> formats_;  // the formatting of the groups being walked
  std::string unicodeRun_;  // the references of a run of "\u" words
};

}  // namespace
}  // namespace orbuno::rtf2html
