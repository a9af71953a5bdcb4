#include "rtf2html/RtfToHtml.h"

#include "RtfTokens.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/imaging/imaging.h"

namespace orbuno::rtf2html {

using namespace std::string_view_literals;

namespace {

// The size of the pieces handed to a sink.
constexpr std::size_t SinkPiece = 64 * 1024;
// The references of a run of "\u" words are gathered in pieces of this
// size; a plain one ("&#", six digits at most and ";") takes up to 9.
constexpr std::size_t UnicodeRunPiece = 4096;
constexpr std::ptrdiff_t MaxPlainReference = 9;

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
  U, Uc, Trowd, Fs, F, B, I, C, Ul, UlNone, Ql, Qr, Qc, Qj, Pard, Cf, Highlight, Par, Line, Tab, Cellx, Cell, Row,
  // words and symbols that stand for a character
  LQuote, RQuote, LDblQuote, RDblQuote, EmDash, EnDash, Bullet, NbSpace, NbHyphen, OptionalHyphen,
};

// The known words, the frequent ones of running text first.
constexpr std::pair<std::string_view, Word> KnownWords[] = {
    {"u", Word::U},             {"cf", Word::Cf},             {"par", Word::Par},       {"b", Word::B},
    {"i", Word::I},             {"ul", Word::Ul},             {"ulnone", Word::UlNone}, {"f", Word::F},
    {"fs", Word::Fs},           {"tab", Word::Tab},           {"highlight", Word::Highlight},
    {"rquote", Word::RQuote},   {"lquote", Word::LQuote},     {"rdblquote", Word::RDblQuote},
    {"ldblquote", Word::LDblQuote}, {"emdash", Word::EmDash}, {"endash", Word::EnDash}, {"bullet", Word::Bullet},
    {"~", Word::NbSpace},       {"_", Word::NbHyphen},        {"-", Word::OptionalHyphen}, {"line", Word::Line},
    {"pard", Word::Pard},       {"ql", Word::Ql},             {"qr", Word::Qr},         {"qc", Word::Qc},
    {"qj", Word::Qj},           {"cell", Word::Cell},         {"cellx", Word::Cellx},   {"row", Word::Row},
    {"trowd", Word::Trowd},     {"uc", Word::Uc},             {"c", Word::C},           {"*", Word::Star},
    {"fonttbl", Word::FontTable}, {"colortbl", Word::ColorTable}, {"stylesheet", Word::StyleSheet},
    {"info", Word::Info},       {"header", Word::Header},     {"footer", Word::Footer}};

Word Lookup(std::string_view name) {
  for (const auto& [known, id] : KnownWords) {
    // the length and the first letter rule out most words before a full
    // comparison, and decide the one-letter words
    if (known.size() == name.size() && known.front() == name.front() &&
        (name.size() == 1 || known.compare(1, known.size() - 1, name.data() + 1, name.size() - 1) == 0)) {
      return id;
    }
  }
  return Word::Other;
}

// The character a word or symbol stands for, as markup; empty for the
// optional hyphen, which shows nothing, and for other words.
std::string_view CharacterOf(Word word) {
  switch (word) {
    case Word::LQuote: return "&#8216;";
    case Word::RQuote: return "&#8217;";
    case Word::LDblQuote: return "&#8220;";
    case Word::RDblQuote: return "&#8221;";
    case Word::EmDash: return "&#8212;";
    case Word::EnDash: return "&#8211;";
    case Word::Bullet: return "&#8226;";
    case Word::NbSpace: return "&nbsp;";
    case Word::NbHyphen: return "&#8209;";
    default: return {};
  }
}

bool IsCharacter(Word word) { return word == Word::U || word == Word::OptionalHyphen || !CharacterOf(word).empty(); }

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

// "&#N;" for a character code, in a buffer of the caller's. `written`:
// the code as the text writes it, used as it stands when it is the same
// decimal number (no sign, no leading zero), as most are.
std::string_view CharacterReference(std::int64_t code, char (&buffer)[16], std::string_view written = {}) {
  buffer[0] = '&';
  buffer[1] = '#';
  char* end = buffer + 2;
  if (!written.empty() && written.size() <= 6 && written[0] >= '1' && written[0] <= '9') {
    for (const char digit : written) *end++ = digit;  // a few characters: no call to a copy routine
  } else {
    end = std::to_chars(buffer + 2, buffer + sizeof buffer - 1, code).ptr;
  }
  *end++ = ';';
  return {buffer, static_cast<std::size_t>(end - buffer)};
}

constexpr std::int64_t ReplacementCharacter = 0xFFFD;
bool IsHighSurrogate(std::int64_t code) { return code >= 0xD800 && code <= 0xDBFF; }
bool IsLowSurrogate(std::int64_t code) { return code >= 0xDC00 && code <= 0xDFFF; }

// A "\u" word's number that is its character's reference as written: one
// to six digits without a leading zero, a character and no surrogate.
bool IsPlainReference(std::string_view number) {
  if (number.empty() || number.size() > 6 || number[0] < '1' || number[0] > '9') return false;
  if (number.size() <= 4) return true;  // below the surrogates
  std::int64_t code = 0;
  for (const char digit : number) code = code * 10 + (digit - '0');
  return code <= 0x10FFFF && !IsHighSurrogate(code) && !IsLowSurrogate(code);
}

// The code page the document names among the words that open it.
std::int32_t CodePageOf(const TRtfTokens& rtf) {
  const auto outer = rtf.OuterGroup();
  if (!outer) return 0;
  for (TRtfTokens::Index at = rtf.Start(*outer);;) {
    const TRtfTokens::Item item = rtf.Read(at, *outer);
    if (item.type != TRtfTokens::Type::Word) return 0;
    if (item.text == "ansicpg") return StrToIntDef(item.parameter, 0);
    at = item.next;
  }
}

// The colour table entry at an index; the default colour (none) for an
// index outside the table.
std::string_view ColorOrDefault(const std::vector<std::string>& colors, std::int32_t index) {
  if (index < 0 || static_cast<std::size_t>(index) >= colors.size()) return {};
  return colors[static_cast<std::size_t>(index)];
}

// A font name as a font family in a style: only what a family name can
// hold. It ends at its ";" (which is kept, as the output has always shown
// it), and characters that could end the property or open a function, a
// URL, a string or markup are dropped.
std::string FontFamily(std::string_view name) {
  const std::size_t end = name.find(';');
  std::string family;
  for (const char c : name.substr(0, end)) {
    const auto code = static_cast<unsigned char>(c);
    if (code < 32 || code == 127 || std::string_view(":(){}\\\"'<>`").find(c) != std::string_view::npos) continue;
    family += c;
  }
  if (family.find_first_not_of(' ') == std::string::npos) return {};
  if (end != std::string_view::npos) family += ';';
  return family;
}

// A folder as part of a link: blanks, "#", "%" and "?" would end or change
// the path, so they are percent-encoded.
std::string LinkPath(std::string_view folder) {
  static const char digits[] = "0123456789ABCDEF";
  std::string link;
  for (const char c : folder) {
    const auto code = static_cast<unsigned char>(c);
    if (code <= 32 || code == 127 || c == '#' || c == '%' || c == '?') {
      link += '%';
      link += digits[code >> 4];
      link += digits[code & 15];
    } else {
      link += c;
    }
  }
  return link;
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
  using Group = TRtfTokens::Group;
  using Item = TRtfTokens::Item;
  using Type = TRtfTokens::Type;

  Converter(const TRtfTokens& rtf, THtmlDocument& html, std::string_view baseDir, std::string_view imageFolder,
            const TConvertOptions& options, TConvertReport& report, std::string& out, const THtmlSink* sink)
      : sink_(sink),
        written_(out),
        rtf_(rtf),
        tables_(rtf),
        html_(html),
        report_(report),
        imageLink_(LinkPath(WithDelimiter(imageFolder)) + "rtfimg"),
        imageBase_(WithDelimiter(baseDir) + WithDelimiter(imageFolder) + "rtfimg"),
        current_(&html.Root),
        pixelsLeft_(options.MaxPicturePixels) {
    CheckImageFolder(imageFolder);
    report_.Truncated = rtf.Unclosed() > 0;
    report_.CodePage = CodePageOf(rtf);
    const std::string folder = WithDelimiter(baseDir) + std::string(imageFolder);
    std::error_code ignored;  // a folder that cannot be made shows when a picture is written
    if (!folder.empty()) std::filesystem::create_directories(folder, ignored);
  }

  // Converts the text and hands the HTML to the sink, or, without one,
  // leaves all of it in the output string.
  void Run() {
    OpenTag("div", true);
    body_ = current_;
    current_->Style().Item("text-align").SetValue("left");
    if (const auto header = rtf_.FindDestination("header")) ConvertGroup(*header, true);
    ConvertGroup(0, false);
    if (const auto footer = rtf_.FindDestination("footer")) ConvertGroup(*footer, true);
    html_.Root.RemoveEmpty("table");
    html_.Root.MergeTables();
    if (!started_) {
      if (sink_ != nullptr) return html_.Root.WriteHtml(*sink_);
      return html_.Root.WriteHtml(written_);
    }
    for (int i = 0; i < body_->ChildCount(); ++i) Write(*body_->Children(i));
    body_->WriteEndTag(written_);
    html_.Root.WriteEndTag(written_);
    if (sink_ != nullptr) (*sink_)(written_);
  }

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

  void ConvertGroup(Group group, bool isHeaderFooter) {
    TTextAttributes start;
    start.Align = "left";
    formats_.assign(1, start);
    // a deque grows without moving what it holds, however deep the nesting
    std::deque<Frame> frames{{group, rtf_.Start(group), 0, 0, 1, 1, isHeaderFooter}};
    while (!frames.empty()) {
      Frame& frame = frames.back();
      const Item item = rtf_.Read(frame.Next, frame.Group, true);
      if (item.type == Type::End) {
        EndRun(frame);
        formats_.resize(frame.FirstOwned);
        frames.pop_back();
        continue;
      }
      frame.Next = item.next;
      if (item.type == Type::Word || item.type == Type::Symbol || item.type == Type::Unicode) {
        if (ConvertWord(frame, item)) continue;
        EndRun(frame);
        formats_.resize(frame.FirstOwned);
        frames.pop_back();
      } else if (item.type == Type::Text) {
        const std::string_view text = SkipReplacement(item.text);
        if (text.empty()) continue;  // all of it stood in for a "u" character
        FlushSurrogate(frame);
        ConvertText(frame, text, false, false);
      } else {
        EndRun(frame);
        if (!EntersGroup(item.group)) continue;
        const auto owned = static_cast<Index>(formats_.size());
        frames.push_back({item.group, rtf_.Start(item.group), frame.Attrs, frame.BaseAttrs, owned, frame.UnicodeSkip,
                          false});
      }
    }
  }

  // Returns false when the word ends the walk of its group.
  bool ConvertWord(Frame& frame, const Item& word) {
    const Word id = word.type == Type::Unicode ? Word::U : Lookup(word.text);
    if (id != Word::U) FlushSurrogate(frame);
    if (IsStopWord(id, frame.IsHeaderFooter)) return false;
    if (rtf_.HasPicture(frame.Group)) {
      ConvertPicture(frame.Group);
      return false;
    }
    if (word.type == Type::Unicode) {
      replacementLeft_ = 0;
      ConvertUnicodeRun(frame, word);
      return true;
    }
    const std::string_view parameter = word.parameter;
    replacementLeft_ = 0;
    if (!IsCharacter(id)) runOpen_ = false;
    switch (id) {
      case Word::U: ConvertUnicode(frame, word); break;
      case Word::OptionalHyphen: lastCharacter_ = true; break;  // shows nothing, but joins the text around it
      case Word::LQuote:
      case Word::RQuote:
      case Word::LDblQuote:
      case Word::RDblQuote:
      case Word::EmDash:
      case Word::EnDash:
      case Word::Bullet:
      case Word::NbSpace:
      case Word::NbHyphen: ConvertText(frame, CharacterOf(id), true, true); break;
      case Word::Uc: frame.UnicodeSkip = std::max(0, StrToIntDef(parameter, 1)); break;
      case Word::Trowd: StartRow(frame); break;
      case Word::Par:
      case Word::Line:
        EnsureCell();
        current_->AddMarkup("<br />");  // nothing enters a line break: written at once
        atLineStart_ = true;
        WriteFinishedLines();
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
        const int font = tables_.Fonts.IndexOf(parameter);
        attrs().FontName = font < 0 ? std::string_view() : SafeFontFamily(font);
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
      case Word::Cf: attrs().Color = ColorOrDefault(tables_.Colors, StrToInt(parameter)); break;
      case Word::Highlight: attrs().BackColor = ColorOrDefault(tables_.Colors, StrToInt(parameter)); break;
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

  // At a line break outside tables, all the output so far is final: the
  // tables in it are complete and no later one can join them, as the
  // break stands between. It is tidied and written out, and its memory
  // serves the lines to come.
  void WriteFinishedLines() {
    if (current_ != body_) return;
    if (!started_) {
      html_.Root.WriteStartTag(written_);
      body_->WriteStartTag(written_);
      started_ = true;
    }
    bool onlyMarkup = true;
    for (int i = 0; i < body_->ChildCount() && onlyMarkup; ++i) onlyMarkup = body_->Children(i)->AsMarkup() != nullptr;
    if (onlyMarkup) {
      // the common case, lines of text: the last piece of markup stays,
      // emptied, and the next lines go into the memory it has
      for (int i = 0; i < body_->ChildCount(); ++i) Write(*body_->Children(i));
      while (body_->ChildCount() > 1) body_->DeleteChild(0);
      if (body_->ChildCount() == 1) body_->Children(0)->AsMarkup()->Text.clear();
    } else {
      body_->MoveChildrenTo(finished_);
      finished_.RemoveEmpty("table");
      finished_.MergeTables();
      for (int i = 0; i < finished_.ChildCount(); ++i) Write(*finished_.Children(i));
      finished_.ClearChildren();
    }
    runOpen_ = false;
    runText_ = nullptr;
    if (sink_ != nullptr && written_.size() >= SinkPiece) {
      (*sink_)(written_);
      written_.clear();
    }
  }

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

  // Appends a finished node's HTML to the output, which grows in large
  // steps.
  void Write(const THtmlElement& node) {
    if (const THtmlMarkup* markup = node.AsMarkup()) {
      ReserveHtml(written_, markup->Text.size());
      written_ += markup->Text;
    } else {
      node.WriteHtml(written_);
    }
  }

  // The family a font name gives, made once per font: most names are their
  // own family up to their ";", and are viewed; the others are cleaned
  // into a copy.
  std::string_view SafeFontFamily(int font) {
    static constexpr char Made[] = "";  // where an empty family points, to tell it from one not made
    if (fontFamilies_.empty()) fontFamilies_.resize(static_cast<std::size_t>(tables_.Fonts.Positions()));
    std::string_view& family = fontFamilies_[static_cast<std::size_t>(font)];
    if (family.data() != nullptr) return family;
    const std::string& name = tables_.Fonts.ValueAt(font);
    std::string cleaned = FontFamily(name);
    if (cleaned.empty()) {
      family = std::string_view(Made, 0);
    } else if (std::string_view(name).substr(0, cleaned.size()) == cleaned) {
      family = std::string_view(name).substr(0, cleaned.size());
    } else {
      family = cleanedFamilies_.emplace_back(std::move(cleaned));
    }
    return family;
  }

  // A character given by its code comes out as a character reference; the
  // replacement characters that follow it for older readers do not. A
  // character outside the Basic Multilingual Plane comes as two codes, a
  // high and a low surrogate, which give one reference; a surrogate
  // without its partner gives the replacement character.
  // "\uN" words side by side, each with its replacement character as its
  // delimiter, as one word after the other: the characters that need no
  // more than a reference go out together, as each would join the run of
  // the one before. The words after the first are read here; the group's
  // walk goes on after the last.
  void ConvertUnicodeRun(Frame& frame, const Item& first) {
    std::string& references = unicodeRun_;
    if (references.empty()) references.resize(UnicodeRunPiece);
    char* const start = references.data();
    char* const end = start + references.size();
    char* out = start;
    TRtfTokens::UnicodeWord word{first.parameter, first.delimiter, first.next};
    do {
      if (pendingHigh_ == 0 && IsPlainReference(word.number)) {
        if (end - out < MaxPlainReference) out = WriteReferences(frame, start, out);
        *out++ = '&';
        *out++ = '#';
        for (const char digit : word.number) *out++ = digit;
        *out++ = ';';
        replacementLeft_ = std::max(0, frame.UnicodeSkip - 1);
      } else {
        out = WriteReferences(frame, start, out);
        ConvertUnicode(frame, word.number, word.delimiter);
      }
      frame.Next = word.next;
      word = rtf_.UnicodeWordAt(frame.Next, frame.Group);
    } while (word.next != 0);
    WriteReferences(frame, start, out);
  }

  // Hands the references gathered from `start` to `end` to the run; returns
  // where the next ones go.
  char* WriteReferences(const Frame& frame, char* start, char* end) {
    ConvertText(frame, std::string_view(start, static_cast<std::size_t>(end - start)), true, true);
    return start;
  }

  void ConvertUnicode(Frame& frame, const Item& word) { ConvertUnicode(frame, word.parameter, word.delimiter); }

  void ConvertUnicode(Frame& frame, std::string_view parameter, char delimiter) {
    std::int64_t code = StrToIntDef(parameter, 0);
    if (code < 0) code += 65536;
    char buffer[16];
    if (IsLowSurrogate(code)) {
      code = pendingHigh_ != 0 ? 0x10000 + ((pendingHigh_ - 0xD800) << 10) + (code - 0xDC00) : ReplacementCharacter;
      pendingHigh_ = 0;
      ConvertText(frame, CharacterReference(code, buffer), true, true);
    } else {
      FlushSurrogate(frame);
      if (IsHighSurrogate(code)) {
        pendingHigh_ = code;
        if (runOpen_) lastCharacter_ = true;
      } else if (code > 0 && code <= 0x10FFFF) {
        ConvertText(frame, CharacterReference(code, buffer, parameter), true, true);
      }
    }
    const bool delimiterWasReplacement = delimiter != 0 && delimiter != ' ' && delimiter != '\r' && delimiter != '\n';
    replacementLeft_ = std::max(0, frame.UnicodeSkip - (delimiterWasReplacement ? 1 : 0));
  }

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

  // A piece of text (escaped here) or of character markup, wrapped in the
  // tags its formatting needs. Nothing ever enters those tags again, so
  // they are written out at once as markup. A character (given by its
  // code or by a word) is text of the run it stands in: it joins the run
  // before it, and the text after it joins it, inside the same tags.
  void ConvertText(const Frame& frame, std::string_view text, bool markup, bool character) {
    if (text.empty()) return;
    if (runOpen_ && (character || lastCharacter_) && runTag_ == current_ && runText_->size() == runSize_) {
      std::string& html = *runText_;
      html.resize(html.size() - runEnd_->size());
      AppendRunText(html, text, markup);
      html += *runEnd_;
    } else {
      const TTextAttributes& attrs = Attrs(frame);
      const TTextAttributes& base = BaseAttrs(frame);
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
      std::string& html = RunMarkup();
      html += around.Start;
      AppendRunText(html, text, markup);
      html += around.End;
      runTag_ = current_;
      runText_ = &html;
      runEnd_ = &around.End;
      atLineStart_ = false;
    }
    runSize_ = runText_->size();
    runOpen_ = true;
    lastCharacter_ = character;
  }

  static void AppendRunText(std::string& html, std::string_view text, bool markup) {
    if (markup) {
      html += text;
    } else {
      AppendEscaped(html, text, false);
    }
  }

  void ConvertPicture(Group group) {
    const std::string number = std::to_string(++ImageCounter);
    EnsureCell();
    std::string warning;
    std::string hex;
    const std::string written = WritePicture(rtf_.PictureInfo(group), rtf_.PictureData(group, hex), imageBase_, number,
                                             pixelsLeft_, &warning);
    if (!warning.empty()) report_.Warnings.push_back(std::move(warning));
    if (written.empty()) return;
    report_.Pictures.push_back(written);
    std::string tag = "<img src=\"";
    AppendEscaped(tag, imageLink_ + number + std::filesystem::path(written).extension().string(), true);
    current_->AddMarkup(tag + "\" />");
  }

  // A row definition group closes the open row; the last row's repeated
  // definition closes its table and is not walked.
  bool EntersGroup(Group group) {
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

  const THtmlSink* sink_;
  std::string& written_;
  const TRtfTokens& rtf_;
  const TRtfTables tables_;
  THtmlDocument& html_;
  TConvertReport& report_;
  const std::string imageLink_;  // picture link without number and extension
  const std::string imageBase_;  // picture path without number and extension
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

std::string_view FontSizeToHtml(std::string_view parameter) {
  const std::int32_t points = StrToIntDef(parameter, 0) / 2;
  if (points >= 0 && points <= 6) return "1";
  if (points >= 7 && points <= 10) return "2";
  if (points >= 11 && points <= 12) return "3";
  if (points >= 13 && points <= 15) return "4";
  if (points >= 16 && points <= 18) return "5";
  return "6";
}

void CheckImageFolder(std::string_view imageFolder) {
  const bool absolute = !imageFolder.empty() && (imageFolder[0] == '/' || imageFolder[0] == '\\' ||
                                                 (imageFolder.size() >= 2 && imageFolder[1] == ':'));
  bool up = false;
  for (std::size_t start = 0; start <= imageFolder.size();) {
    const std::size_t end = std::min(imageFolder.find_first_of("/\\", start), imageFolder.size());
    up = up || imageFolder.substr(start, end - start) == "..";
    start = end + 1;
  }
  if (absolute || up) {
    throw EConvertError("The image folder \"" + std::string(imageFolder) + "\" must lie inside the base folder");
  }
}

namespace {

// Converts and hands the HTML text to `sink`, or without one leaves it in
// `out`. The pictures of a conversion that fails are removed again.
void Convert(std::string_view rtf, std::string_view baseDir, std::string_view imageFolder,
             const TConvertOptions& options, TConvertReport& report, std::string& out, const THtmlSink* sink) {
  THtmlArena arena;  // the tree takes its memory from here, freed in one go
  THtmlDocument html;
  try {
    const TRtfTokens tokens(rtf);
    Converter(tokens, html, baseDir, imageFolder, options, report, out, sink).Run();
  } catch (...) {
    for (const std::string& picture : report.Pictures) std::remove(picture.c_str());
    report.Pictures.clear();
    throw;
  }
}

}  // namespace

std::string ConvertRtfToHtml(std::string_view rtf, std::string_view baseDir, std::string_view imageFolder) {
  std::string out;
  ReserveHtml(out, rtf.size());  // the HTML of text is longer than its RTF
  TConvertReport report;
  Convert(rtf, baseDir, imageFolder, {}, report, out, nullptr);
  return out;
}

void ConvertRtfToHtml(std::string_view rtf, std::string_view baseDir, std::string_view imageFolder,
                      const THtmlSink& sink) {
  TConvertReport report;
  std::string buffer;
  Convert(rtf, baseDir, imageFolder, {}, report, buffer, &sink);
}

void ConvertRtfToHtml(std::string_view rtf, std::string_view baseDir, std::string_view imageFolder,
                      const THtmlSink& sink, const TConvertOptions& options, TConvertReport& report) {
  std::string buffer;
  Convert(rtf, baseDir, imageFolder, options, report, buffer, &sink);
}

}  // namespace orbuno::rtf2html
