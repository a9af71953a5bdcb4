#include "rtf2html/RtfToHtml.h"

#include "RtfTokens.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <system_error>
#include <vector>

namespace orbuno::rtf2html {

using namespace std::string_view_literals;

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
    // the first letter rules out most words before a full comparison
    if (known.size() == name.size() && known.front() == name.front() && known == name) return id;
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

// Views of the same piece of storage, which therefore show the same text.
bool Same(std::string_view a, std::string_view b) { return a.data() == b.data() && a.size() == b.size(); }

// The markup around a text run: the one tag that carries every property
// that differs from the enclosing output (a "div", else a "font", else a
// "span"), then "b", "i" and "u". Sizes, alignments and colours are the
// converter's own words and go out as they are; font names come from the
// text and are escaped.
class RunFormat {
 public:
  RunFormat(bool bold, bool italic, bool underline) : bold_(bold), italic_(italic), underline_(underline) {}

  RunFormat& Open(std::string_view name) {
    if (name_.empty()) name_ = name;
    return *this;
  }
  // Member by member: a whole-record copy from a temporary stalls the
  // processor on loads of what it has just stored.
  void AddAttribute(std::string_view name, std::string_view value) {
    auto& attribute = attributes_[attributeCount_++];
    attribute.first = name;
    attribute.second = value;
  }
  void AddStyle(std::string_view name, std::string_view value, bool fromText = false) {
    if (styleCount_ == 0) AddAttribute("style", {});
    Style& style = style_[styleCount_++];
    style.Name = name;
    style.Value = value;
    style.FromText = fromText;
  }

  // The same markup, told by the storage the texts lie in.
  bool SameAs(const RunFormat& other) const {
    if (!Same(name_, other.name_) || attributeCount_ != other.attributeCount_ || styleCount_ != other.styleCount_ ||
        bold_ != other.bold_ || italic_ != other.italic_ || underline_ != other.underline_) {
      return false;
    }
    for (int i = 0; i < attributeCount_; ++i) {
      if (!Same(attributes_[i].first, other.attributes_[i].first) ||
          !Same(attributes_[i].second, other.attributes_[i].second)) {
        return false;
      }
    }
    for (int i = 0; i < styleCount_; ++i) {
      if (!Same(style_[i].Name, other.style_[i].Name) || !Same(style_[i].Value, other.style_[i].Value)) return false;
    }
    return true;
  }

  void WriteStart(std::string& out) const {
    if (!name_.empty()) {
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
    if (bold_) out += "<b>";
    if (italic_) out += "<i>";
    if (underline_) out += "<u>";
  }

  void WriteEnd(std::string& out) const {
    if (underline_) out += "</u>";
    if (italic_) out += "</i>";
    if (bold_) out += "</b>";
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
  bool bold_;
  bool italic_;
  bool underline_;
};

// The markup of the formats met lately. A document repeats a handful of
// formats, so most runs copy two ready strings instead of building them.
class RunMarkupCache {
 public:
  struct Tags {
    std::string Start;
    std::string End;
  };

  const Tags& For(const RunFormat& format) {
    for (std::size_t i = 0; i < used_; ++i) {
      if (entries_[i].Format.SameAs(format)) return entries_[i].Around;
    }
    Entry& entry = entries_[next_];
    next_ = (next_ + 1) % entries_.size();
    used_ = std::max(used_, next_ == 0 ? entries_.size() : next_);
    entry.Format = format;
    entry.Around.Start.clear();
    entry.Around.End.clear();
    format.WriteStart(entry.Around.Start);
    format.WriteEnd(entry.Around.End);
    return entry.Around;
  }

 private:
  struct Entry {
    RunFormat Format{false, false, false};
    Tags Around;
  };
  std::array<Entry, 8> entries_;
  std::size_t used_ = 0;
  std::size_t next_ = 0;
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
    OpenTag("div", true);
    current_->Style().Item("text-align").SetValue("left");
    if (const auto header = rtf_.FindDestination("header")) ConvertGroup(*header, true);
    ConvertGroup(0, false);
    if (const auto footer = rtf_.FindDestination("footer")) ConvertGroup(*footer, true);
    html_.Root.RemoveEmpty("table");
    html_.Root.MergeTables();
  }

 private:
  // One group being walked. Each group has its own formatting, which
  // starts as that of the group around it: Attrs and BaseAttrs index
  // formats_, where the entries from FirstOwned on are the group's own
  // copies, made when it first changes them.
  struct Frame {
    Index Group;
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

  void ConvertGroup(Index group, bool isHeaderFooter) {
    TTextAttributes start;
    start.Align = "left";
    formats_.assign(1, start);
    // a deque grows without moving what it holds, however deep the nesting
    std::deque<Frame> frames{{group, group + 1, 0, 0, 1, 1, isHeaderFooter}};
    while (!frames.empty()) {
      Frame& frame = frames.back();
      if (frame.Next == rtf_.End(frame.Group)) {
        formats_.resize(frame.FirstOwned);
        frames.pop_back();
        continue;
      }
      const Index element = frame.Next;
      frame.Next = rtf_.Next(element);
      if (rtf_.IsWord(element)) {
        if (ConvertWord(frame, element)) continue;
        formats_.resize(frame.FirstOwned);
        frames.pop_back();
      } else if (rtf_.IsText(element)) {
        ConvertText(Attrs(frame), BaseAttrs(frame), SkipReplacement(rtf_.Text(element)), false);
      } else {
        replacementLeft_ = 0;
        if (!EntersGroup(element)) continue;
        const auto owned = static_cast<Index>(formats_.size());
        frames.push_back({element, element + 1, frame.Attrs, frame.BaseAttrs, owned, frame.UnicodeSkip, false});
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
        if (current_->Name == "td"sv) CloseTag("td");
        if (current_->Name == "tr"sv) CloseTag("tr");
        CloseTag("table");
        break;
      default: ConvertFormatting(frame, id, parameter);
    }
    return true;
  }

  void ConvertFormatting(Frame& frame, Word id, std::string_view parameter) {
    const bool on = parameter != "0";
    auto attrs = [&]() -> TTextAttributes& { return Own(frame, &Frame::Attrs); };
    switch (id) {
      case Word::Fs: attrs().FontSize = FontSizeToHtml(parameter); break;
      case Word::F: {
        const std::string* font = tables_.Fonts.Find(parameter);
        attrs().FontName = font == nullptr ? std::string_view() : *font;
        break;
      }
      case Word::B: attrs().Bold = on; break;
      case Word::I:
      case Word::C: attrs().Italic = on; break;
      case Word::Ul: attrs().Underline = on; break;
      case Word::UlNone: attrs().Underline = false; break;
      case Word::Ql:
      case Word::Pard: attrs().Align = "left"; break;
      case Word::Qr: attrs().Align = "right"; break;
      case Word::Qc: attrs().Align = "center"; break;
      case Word::Qj: attrs().Align = "justify"; break;
      case Word::Cf: attrs().Color = ColorAt(tables_.Colors, StrToInt(parameter)); break;
      case Word::Highlight: attrs().BackColor = ColorAt(tables_.Colors, StrToInt(parameter)); break;
      default: break;  // every other word is ignored
    }
  }

  // "trowd": a new row definition; outside a table it opens one.
  void StartRow(Frame& frame) {
    cellBounds_.clear();
    previousBound_ = 0;
    if (current_->Name != "table"sv) OpenTag("table", true);
    const std::string_view align = Attrs(frame).Align;
    if (align != BaseAttrs(frame).Align) {
      current_->Style().Item("text-align").SetValue(std::string(align));
      current_->Attribute("align").SetValue(std::string(align));
      Own(frame, &Frame::BaseAttrs).Align = align;
    }
    current_->Attribute("border").SetValue("1px");
  }

  // A character given by its code comes out as a character reference; the
  // replacement characters that follow it for older readers do not.
  void ConvertUnicode(const Frame& frame, Index word) {
    const std::string reference = CharacterReference(rtf_.Parameter(word));
    if (!reference.empty()) ConvertText(Attrs(frame), BaseAttrs(frame), reference, true);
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
    RunFormat format(attrs.Bold, attrs.Italic, attrs.Underline);
    if (attrs.Align != base.Align && atLineStart_) format.Open("div").AddStyle("text-align", attrs.Align);
    if (attrs.FontSize != base.FontSize) format.Open("font").AddAttribute("size", attrs.FontSize);
    if (attrs.Color != base.Color) format.Open("span").AddStyle("color", attrs.Color);
    if (attrs.BackColor != base.BackColor) format.Open("span").AddStyle("background-color", attrs.BackColor);
    if (!attrs.FontName.empty() && attrs.FontName != base.FontName) {
      format.Open("span").AddStyle("font-family", attrs.FontName, true);
    }
    const RunMarkupCache::Tags& around = runMarkup_.For(format);
    std::string& html = current_->MarkupTail();
    html += around.Start;
    if (markup) {
      html += text;
    } else {
      AppendEscaped(html, text, false);
    }
    html += around.End;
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
    if (current_->Name == "tr"sv) CloseTag("tr");
    if (current_->Name == "table"sv && rtf_.HasLastRow(group)) {
      CloseTag("table");
      return false;
    }
    return true;
  }

  void EnsureCell() {
    if (current_->Name == "table"sv) OpenTag("tr", false);
    if (current_->Name == "tr"sv) {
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
  RunMarkupCache runMarkup_;
  std::vector<TTextAttributes> formats_;  // the formatting of the groups being walked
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

namespace {

// Converts into a tree, from which `write` takes the HTML text.
template <typename Writer>
void Convert(std::string_view rtf, std::string_view baseDir, std::string_view imageFolder, const Writer& write) {
  THtmlArena arena;  // the tree takes its memory from here, freed in one go
  THtmlDocument html;
  {
    const TRtfTokens tokens(rtf);
    Converter(tokens, html, baseDir, imageFolder).Run();
  }
  write(html.Root);
}

}  // namespace

std::string ConvertRtfToHtml(std::string_view rtf, std::string_view baseDir, std::string_view imageFolder) {
  std::string out;
  Convert(rtf, baseDir, imageFolder, [&](const THtmlTag& root) { root.WriteHtml(out); });
  return out;
}

void ConvertRtfToHtml(std::string_view rtf, std::string_view baseDir, std::string_view imageFolder,
                      const THtmlSink& sink) {
  Convert(rtf, baseDir, imageFolder, [&](const THtmlTag& root) { root.WriteHtml(sink); });
}

}  // namespace orbuno::rtf2html
