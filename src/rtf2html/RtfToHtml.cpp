#include "rtf2html/RtfToHtml.h"

#include "RtfTokens.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <system_error>
#include <vector>

namespace orbuno::rtf2html {

namespace {

// Picture numbers rise across all conversions of the process.
std::atomic<std::int32_t> ImageCounter{0};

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
  U, Uc, Trowd, Fs, F, B, I, C, Ul, UlNone, Ql, Qr, Qc, Qj, Pard, Cf, Highlight, Par, Tab, Cellx, Cell, Row,
};

// The known words, the frequent ones of running text first.
constexpr std::pair<std::string_view, Word> KnownWords[] = {
    {"cf", Word::Cf},           {"par", Word::Par},           {"b", Word::B},           {"i", Word::I},
    {"ul", Word::Ul},           {"ulnone", Word::UlNone},     {"f", Word::F},           {"fs", Word::Fs},
    {"u", Word::U},             {"tab", Word::Tab},           {"highlight", Word::Highlight},
    {"pard", Word::Pard},       {"ql", Word::Ql},             {"qr", Word::Qr},         {"qc", Word::Qc},
    {"qj", Word::Qj},           {"cell", Word::Cell},         {"cellx", Word::Cellx},   {"row", Word::Row},
    {"trowd", Word::Trowd},     {"uc", Word::Uc},             {"c", Word::C},           {"*", Word::Star},
    {"fonttbl", Word::FontTable}, {"colortbl", Word::ColorTable}, {"stylesheet", Word::StyleSheet},
    {"info", Word::Info},       {"header", Word::Header},     {"footer", Word::Footer}};

Word Lookup(std::string_view name) {
  for (const auto& [known, id] : KnownWords) {
    if (known == name) return id;
  }
  return Word::Other;
}

// Words that end the walk of the group they stand in.
bool IsStopWord(Word word, bool isHeaderFooter) {
  return word == Word::Star || word == Word::FontTable || word == Word::ColorTable || word == Word::StyleSheet ||
         word == Word::Info || (!isHeaderFooter && (word == Word::Header || word == Word::Footer));
}

std::string WithDelimiter(std::string_view folder) {
  std::string result(folder);
  if (!result.empty() && result.back() != PathDelimiter) result += PathDelimiter;
  return result;
}

// The character reference for the code of "u"; negative codes count from
// 65536. Empty for codes that name no character.
std::string CharacterReference(std::string_view parameter) {
  std::int64_t code = StrToIntDef(parameter, 0);
  if (code < 0) code += 65536;
  if (code <= 0 || code > 0x10FFFF) return {};
  return "&#" + std::to_string(code) + ";";
}

// The one tag that carries every property of a text run that differs
// from the enclosing output: a "div", else a "font", else a "span". Sizes,
// alignments and colours are the converter's own words and go out as they
// are; font names come from the text and are escaped.
class RunWrapper {
 public:
  RunWrapper& Open(std::string_view name) {
    if (name_.empty()) name_ = name;
    return *this;
  }
  void AddAttribute(std::string_view name, std::string_view value) { attributes_[attributeCount_++] = {name, value}; }
  void AddStyle(std::string_view name, std::string_view value, bool fromText = false) {
    if (styleCount_ == 0) AddAttribute("style", {});
    style_[styleCount_++] = {name, value, fromText};
  }

  void WriteStart(std::string& out) const {
    if (name_.empty()) return;
    out += '<';
    out += name_;
    for (int i = 0; i < attributeCount_; ++i) {
      const auto& [name, value] = attributes_[i];
      out += ' ';
      out += name;
      out += "=\"";
      if (name == "style") {
        WriteStyle(out);
      } else {
        out += value;
      }
      out += '"';
    }
    out += '>';
  }

  void WriteEnd(std::string& out) const {
    if (name_.empty()) return;
    out += "</";
    out += name_;
    out += '>';
  }

 private:
  void WriteStyle(std::string& out) const {
    for (int i = 0; i < styleCount_; ++i) {
      const Style& style = style_[i];
      out += ' ';
      out += style.Name;
      out += ": ";
      if (style.FromText) {
        AppendEscaped(out, style.Value, true);
      } else {
        out += style.Value;
      }
      out += ';';
    }
  }

  struct Style {
    std::string_view Name;
    std::string_view Value;
    bool FromText;
  };
  std::string_view name_;
  std::pair<std::string_view, std::string_view> attributes_[2];  // "size" and "style" at most
  Style style_[4];  // alignment, colour, highlight and font at most
  int attributeCount_ = 0;
  int styleCount_ = 0;
};

class Converter {
 public:
  using Index = TRtfTokens::Index;

  Converter(const TRtfTokens& rtf, THtmlDocument& html, std::string_view baseDir, std::string_view imageFolder)
      : rtf_(rtf),
        tables_(rtf),
        html_(html),
        imageLink_(WithDelimiter(imageFolder) + "rtfimg"),
        imageBase_(WithDelimiter(baseDir) + imageLink_),
        current_(&html.Root) {
    const std::string folder = WithDelimiter(baseDir) + std::string(imageFolder);
    std::error_code ignored;  // a folder that cannot be made shows when a picture is written
    if (!folder.empty()) std::filesystem::create_directories(folder, ignored);
  }

  void Run() {
    TTextAttributes attrs;
    attrs.Align = "left";
    OpenTag("div", true);
    current_->Style().Item("text-align").SetValue("left");
    if (const auto header = rtf_.FindDestination("header")) ConvertGroup(*header, attrs, attrs, true);
    ConvertGroup(0, attrs, attrs, false);
    if (const auto footer = rtf_.FindDestination("footer")) ConvertGroup(*footer, attrs, attrs, true);
    html_.Root.RemoveEmpty("table");
    html_.Root.MergeTables();
  }

 private:
  // One group being walked, with its own copies of the formatting.
  struct Frame {
    Index Group;
    Index Next;
    TTextAttributes Attrs;
    TTextAttributes BaseAttrs;
    bool IsHeaderFooter;
    int UnicodeSkip;  // characters that stand in for a "u" character
  };

  void ConvertGroup(Index group, const TTextAttributes& attrs, const TTextAttributes& baseAttrs,
                    bool isHeaderFooter) {
    std::vector<Frame> frames{{group, group + 1, attrs, baseAttrs, isHeaderFooter, 1}};
    while (!frames.empty()) {
      Frame& frame = frames.back();
      if (frame.Next == rtf_.End(frame.Group)) {
        frames.pop_back();
        continue;
      }
      const Index element = frame.Next;
      frame.Next = rtf_.Next(element);
      if (rtf_.IsWord(element)) {
        if (!ConvertWord(frame, element)) frames.pop_back();
      } else if (rtf_.IsText(element)) {
        ConvertText(frame.Attrs, frame.BaseAttrs, SkipReplacement(rtf_.Text(element)), false);
      } else {
        replacementLeft_ = 0;
        if (EntersGroup(element)) {
          frames.push_back({element, element + 1, frame.Attrs, frame.BaseAttrs, false, frame.UnicodeSkip});
        }
      }
    }
  }

  // Returns false when the word ends the walk of its group.
  bool ConvertWord(Frame& frame, Index word) {
    const Word id = Lookup(rtf_.Name(word));
    if (IsStopWord(id, frame.IsHeaderFooter)) return false;
    if (rtf_.HasPicture(frame.Group)) {
      ConvertPicture(frame.Group);
      return false;
    }
    const std::string_view parameter = rtf_.Parameter(word);
    replacementLeft_ = 0;
    switch (id) {
      case Word::U: ConvertUnicode(frame, word); break;
      case Word::Uc: frame.UnicodeSkip = std::max(0, StrToIntDef(parameter, 1)); break;
      case Word::Trowd: StartRow(frame); break;
      case Word::Par:
        EnsureCell();
        current_->AddMarkup("<br />");  // nothing enters a line break: written at once
        atLineStart_ = true;
        break;
      case Word::Tab: current_->AddMarkup("&nbsp;&nbsp;&nbsp;&nbsp;"); break;
      case Word::Cellx: cellBounds_.push_back(StrToInt(parameter)); break;
      case Word::Cell:
        EnsureCell();
        SetCellWidth();
        CloseTag("td");
        break;
      case Word::Row:
        if (current_->Name == "td") CloseTag("td");
        if (current_->Name == "tr") CloseTag("tr");
        CloseTag("table");
        break;
      default: ConvertFormatting(frame.Attrs, id, parameter);
    }
    return true;
  }

  void ConvertFormatting(TTextAttributes& attrs, Word id, std::string_view parameter) {
    const bool on = parameter != "0";
    switch (id) {
      case Word::Fs: attrs.FontSize = FontSizeToHtml(parameter); break;
      case Word::F: {
        const std::string* font = tables_.Fonts.Find(parameter);
        attrs.FontName = font == nullptr ? std::string_view() : *font;
        break;
      }
      case Word::B: attrs.Bold = on; break;
      case Word::I:
      case Word::C: attrs.Italic = on; break;
      case Word::Ul: attrs.Underline = on; break;
      case Word::UlNone: attrs.Underline = false; break;
      case Word::Ql:
      case Word::Pard: attrs.Align = "left"; break;
      case Word::Qr: attrs.Align = "right"; break;
      case Word::Qc: attrs.Align = "center"; break;
      case Word::Qj: attrs.Align = "justify"; break;
      case Word::Cf: attrs.Color = ColorAt(tables_.Colors, StrToInt(parameter)); break;
      case Word::Highlight: attrs.BackColor = ColorAt(tables_.Colors, StrToInt(parameter)); break;
      default: break;  // every other word is ignored
    }
  }

  // "trowd": a new row definition; outside a table it opens one.
  void StartRow(Frame& frame) {
    cellBounds_.clear();
    previousBound_ = 0;
    if (current_->Name != "table") OpenTag("table", true);
    if (frame.Attrs.Align != frame.BaseAttrs.Align) {
      current_->Style().Item("text-align").SetValue(std::string(frame.Attrs.Align));
      current_->Attribute("align").SetValue(std::string(frame.Attrs.Align));
      frame.BaseAttrs.Align = frame.Attrs.Align;
    }
    current_->Attribute("border").SetValue("1px");
  }

  // A character given by its code comes out as a character reference; the
  // replacement characters that follow it for older readers do not.
  void ConvertUnicode(const Frame& frame, Index word) {
    const std::string reference = CharacterReference(rtf_.Parameter(word));
    if (!reference.empty()) ConvertText(frame.Attrs, frame.BaseAttrs, reference, true);
    const char delimiter = rtf_.Delimiter(word);
    const bool delimiterWasReplacement = delimiter != 0 && delimiter != ' ' && delimiter != '\r' && delimiter != '\n';
    replacementLeft_ = std::max(0, frame.UnicodeSkip - (delimiterWasReplacement ? 1 : 0));
  }

  std::string_view SkipReplacement(std::string_view text) {
    const std::size_t skipped = std::min<std::size_t>(static_cast<std::size_t>(replacementLeft_), text.size());
    replacementLeft_ = 0;
    return text.substr(skipped);
  }

  // A text run, wrapped in the tags its formatting needs. Nothing ever
  // enters those tags again, so they are written out at once as markup.
  void ConvertText(const TTextAttributes& attrs, const TTextAttributes& base, std::string_view text, bool markup) {
    if (text.empty()) return;
    EnsureCell();
    RunWrapper wrapper;
    if (attrs.Align != base.Align && atLineStart_) wrapper.Open("div").AddStyle("text-align", attrs.Align);
    if (attrs.FontSize != base.FontSize) wrapper.Open("font").AddAttribute("size", attrs.FontSize);
    if (attrs.Color != base.Color) wrapper.Open("span").AddStyle("color", attrs.Color);
    if (attrs.BackColor != base.BackColor) wrapper.Open("span").AddStyle("background-color", attrs.BackColor);
    if (!attrs.FontName.empty() && attrs.FontName != base.FontName) {
      wrapper.Open("span").AddStyle("font-family", attrs.FontName, true);
    }
    std::string& html = current_->MarkupTail();
    wrapper.WriteStart(html);
    for (const auto& [on, tag] : {std::pair{attrs.Bold, "<b>"}, {attrs.Italic, "<i>"}, {attrs.Underline, "<u>"}}) {
      if (on) html += tag;
    }
    if (markup) {
      html += text;
    } else {
      AppendEscaped(html, text, false);
    }
    for (const auto& [on, tag] : {std::pair{attrs.Underline, "</u>"}, {attrs.Italic, "</i>"}, {attrs.Bold, "</b>"}}) {
      if (on) html += tag;
    }
    wrapper.WriteEnd(html);
    atLineStart_ = false;
  }

  void ConvertPicture(Index group) {
    const std::string number = std::to_string(++ImageCounter);
    EnsureCell();
    const std::string written = WritePicture(rtf_.PictureInfo(group), rtf_.LastText(group), imageBase_, number);
    std::string tag = "<img src=\"";
    AppendEscaped(tag, imageLink_ + number + std::filesystem::path(written).extension().string(), true);
    current_->AddMarkup(tag + "\" />");
  }

  // A row definition group closes the open row; the last row's repeated
  // definition closes its table and is not walked.
  bool EntersGroup(Index group) {
    if (!rtf_.HasRowDef(group)) return true;
    if (current_->Name == "tr") CloseTag("tr");
    if (current_->Name == "table" && rtf_.HasLastRow(group)) {
      CloseTag("table");
      return false;
    }
    return true;
  }

  void EnsureCell() {
    if (current_->Name == "table") OpenTag("tr", false);
    if (current_->Name == "tr") {
      OpenTag("td", false);
      atLineStart_ = true;
    }
  }

  void OpenTag(std::string name, bool cellCheck) {
    if (cellCheck) EnsureCell();
    auto tag = std::make_unique<THtmlTag>(std::move(name));
    THtmlTag* opened = tag.get();
    current_->AddChild(std::move(tag));
    current_ = opened;
  }

  void CloseTag(std::string_view name) {
    if (THtmlTag* tag = current_->FindEnclosing(name)) current_ = tag->Parent() != nullptr ? tag->Parent() : tag;
  }

  void SetCellWidth() {
    if (cellBounds_.empty()) return;
    const std::int64_t bound = cellBounds_.front();
    cellBounds_.pop_front();
    const std::int64_t width = bound - previousBound_;
    previousBound_ = bound;
    current_->NewAttribute("width", std::to_string(width / 18));
  }

  const TRtfTokens& rtf_;
  const TRtfTables tables_;
  THtmlDocument& html_;
  const std::string imageLink_;  // picture link without number and extension
  const std::string imageBase_;  // picture path without number and extension
  THtmlTag* current_;
  bool atLineStart_ = true;
  std::deque<std::int32_t> cellBounds_;
  std::int64_t previousBound_ = 0;
  int replacementLeft_ = 0;  // replacement characters of a "u" still to skip
};

}  // namespace

std::string_view FontSizeToHtml(std::string_view parameter) {
  const std::int32_t points = StrToIntDef(parameter, 0) / 2;
  if (points >= 0 && points <= 6) return "1";
  if (points >= 7 && points <= 10) return "2";
  if (points >= 11 && points <= 12) return "3";
  if (points >= 13 && points <= 15) return "4";
  if (points >= 16 && points <= 18) return "5";
  return "6";
}

std::string ConvertRtfToHtml(std::string_view rtf, std::string_view baseDir, std::string_view imageFolder) {
  THtmlDocument html;
  {
    const TRtfTokens tokens(rtf);
    Converter(tokens, html, baseDir, imageFolder).Run();
  }
  return html.Root.GetHtml();
}

}  // namespace orbuno::rtf2html
