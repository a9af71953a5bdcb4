/*
 * Turns the RTF token stream into an HTML tree. Run walks the header, the main group and the
 * footer in turn, each through ConvertGroup, which keeps an explicit stack of frames instead of
 * recursing. Control words are looked up into a Word id, then end the group, emit a character,
 * shape tables, or change formatting through copy-on-write entries in formats_, which all frames
 * share. Finished lines may be written out during the walk, and Run decides at the end whether the
 * whole tree or only its rest is written.
 */
#include "RtfToHtml_converter.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <system_error>

#include "RtfToHtml_convert.h"
#include "RtfToHtml_text.h"

namespace orbuno::rtf2html {
namespace {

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

// These are the words that leave an open run open, so their character joins the text around it
// instead of starting a new run.
bool IsCharacter(Word word) { return word == Word::U || word == Word::OptionalHyphen || !CharacterOf(word).empty(); }

// Words that end the walk of the group they stand in.
bool IsStopWord(Word word, bool isHeaderFooter) {
  // Header and footer stop only the body walk, because the walk of a header or footer group must
  // pass its own opening word; nested groups inside it are walked with the flag off.
  return word == Word::Star || word == Word::FontTable || word == Word::ColorTable || word == Word::StyleSheet ||
         word == Word::Info || (!isHeaderFooter && (word == Word::Header || word == Word::Footer));
}

// options.PictureFiles must not be null; Convert puts its own file set there when the caller gave
// none.
Converter::Converter(const TRtfTokens& rtf, THtmlDocument& html, std::string_view baseDir,
                     std::string_view imageFolder, const TConvertOptions& options, TConvertReport& report,
                     std::string& out, const THtmlSink* sink)
    : sink_(sink),
      written_(out),
      rtf_(rtf),
      tables_(rtf),
      html_(html),
      report_(report),
      imageLink_(LinkPath(WithDelimiter(imageFolder)) + "rtfimg"),
      imageBase_(WithDelimiter(baseDir) + WithDelimiter(imageFolder) + "rtfimg"),
      pictureFiles_(*options.PictureFiles),
      current_(&html.Root),
      pixelsLeft_(options.MaxPicturePixels) {
  // Runs before any folder is made, so a refused folder is never created.
  CheckImageFolder(imageFolder);
  report_.Truncated = rtf.Unclosed() > 0;
  report_.CodePage = CodePageOf(rtf);
  const std::string folder = WithDelimiter(baseDir) + std::string(imageFolder);
  if (!folder.empty()) pictureFiles_.MakeFolder(folder);
}

// Converts the text and hands the HTML to the sink, or, without one,
// leaves all of it in the output string.
void Converter::Run() {
  OpenTag("div", true);
  body_ = current_;
  current_->Style().Item("text-align").SetValue("left");
  // Header first and footer last, around the main group 0; each of the three walks restarts the
  // formatting.
  if (const auto header = rtf_.FindDestination("header")) ConvertGroup(*header, true);
  ConvertGroup(0, false);
  if (const auto footer = rtf_.FindDestination("footer")) ConvertGroup(*footer, true);
  // Empty tables are removed and tables merged over the whole tree only once all groups are
  // walked.
  html_.Root.RemoveEmpty("table");
  html_.Root.MergeTables();
  // Without finished lines written during the walk, the whole tree is written in one go; otherwise
  // its start tags are already out, so only the body's remaining children and the two end tags
  // follow, and the sink gets what remains in written_.
  if (!started_) {
    if (sink_ != nullptr) return html_.Root.WriteHtml(*sink_);
    return html_.Root.WriteHtml(written_);
  }
  for (int i = 0; i < body_->ChildCount(); ++i) Write(*body_->Children(i));
  body_->WriteEndTag(written_);
  html_.Root.WriteEndTag(written_);
  if (sink_ != nullptr) (*sink_)(written_);
}

void Converter::ConvertGroup(Group group, bool isHeaderFooter) {
  TTextAttributes start;
  start.Align = "left";
  // Each walk starts from one left-aligned entry; the first frame's FirstOwned of 1 makes it copy
  // that entry before changing it, and its UnicodeSkip starts at 1.
  formats_.assign(1, start);
  // a deque grows without moving what it holds, however deep the nesting
  std::deque<Frame> frames{{group, rtf_.Start(group), 0, 0, 1, 1, isHeaderFooter}};
  while (!frames.empty()) {
    Frame& frame = frames.back();
    const Item item = rtf_.Read(frame.Next, frame.Group, true);
    // At a group's end its run closes and the entries it owned are dropped, which returns formats_
    // to what the enclosing frame's indices expect.
    if (item.type == Type::End) {
      EndRun(frame);
      formats_.resize(frame.FirstOwned);
      frames.pop_back();
      continue;
    }
    frame.Next = item.next;
    if (item.type == Type::Word || item.type == Type::Symbol || item.type == Type::Unicode) {
      // A false return ends the group early, with the same cleanup as its end; the rest of its
      // tokens are never read.
      if (ConvertWord(frame, item)) continue;
      EndRun(frame);
      formats_.resize(frame.FirstOwned);
      frames.pop_back();
    } else if (item.type == Type::Text) {
      const std::string_view text = SkipReplacement(item.text);
      if (text.empty()) continue;  // all of it stood in for a "u" character
      // A high surrogate still waiting is written as a replacement character before plain text,
      // since its low half can no longer follow.
      FlushSurrogate(frame);
      ConvertText(frame, text, false, false);
    } else {
      EndRun(frame);
      // Entering a group also closes the run, and EntersGroup may refuse the group, which is then
      // skipped. A child starts with its parent's format indices and owns only the entries pushed
      // from now on.
      if (!EntersGroup(item.group)) continue;
      const auto owned = static_cast<Index>(formats_.size());
      frames.push_back({item.group, rtf_.Start(item.group), frame.Attrs, frame.BaseAttrs, owned, frame.UnicodeSkip,
                        false});
    }
  }
}

// Returns false when the word ends the walk of its group.
bool Converter::ConvertWord(Frame& frame, const Item& word) {
  // Unicode items count as U; a pending surrogate is kept only for a U, which may carry its low
  // half.
  const Word id = word.type == Type::Unicode ? Word::U : Lookup(word.text);
  if (id != Word::U) FlushSurrogate(frame);
  if (IsStopWord(id, frame.IsHeaderFooter)) return false;
  // A picture group is converted whole at its first word that is not a stop word, and its walk
  // ends there.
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
  // Any word that is not a character closes the run, so the next text starts a new one.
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
      // In a table without an open cell, one is opened first so the break lands in a td.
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

void Converter::ConvertFormatting(Frame& frame, Word id, std::string_view parameter) {
  // A missing parameter counts as on: \b turns bold on, \b0 turns it off.
  const bool on = parameter != "0";
  // The frame's entry is copied through Own only when a case assigns, so ignored words never grow
  // formats_.
  auto attrs = [&]() -> TTextAttributes& { return Own(frame, &Frame::Attrs); };
  switch (id) {
    case Word::Fs: attrs().FontSize = FontSizeToHtml(parameter); break;
    case Word::F: {
      const int font = tables_.Fonts.IndexOf(parameter);
      // A font number that is not in the table clears the font name instead of keeping the
      // previous one.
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

// The family a font name gives, made once per font: most names are their
// own family up to their ";", and are viewed; the others are cleaned
// into a copy.
std::string_view Converter::SafeFontFamily(int font) {
  static constexpr char Made[] = "";  // where an empty family points, to tell it from one not made
  // The cache is sized on first use to the font table's positions, one view per font, and a null
  // data pointer marks a family not yet made.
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

}  // namespace
}  // namespace orbuno::rtf2html

#include "RtfToHtml_runs.inc"
#include "RtfToHtml_tables.inc"
#include "RtfToHtml_output.inc"
#include "RtfToHtml_pictures.inc"

namespace orbuno::rtf2html {

void ConvertTokens(const TRtfTokens& tokens, THtmlDocument& html, std::string_view baseDir,
                   std::string_view imageFolder, const TConvertOptions& options, TConvertReport& report,
                   std::string& out, const THtmlSink* sink) {
  // A temporary Converter serves exactly one conversion, walking and writing inside Run.
  Converter(tokens, html, baseDir, imageFolder, options, report, out, sink).Run();
}

}  // namespace orbuno::rtf2html
