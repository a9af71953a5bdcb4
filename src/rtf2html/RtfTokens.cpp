#include "RtfTokens.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <limits>
#include <utility>

namespace orbuno::rtf2html {

namespace {

// The reader's character classes, one table lookup each.
enum CharClass : std::uint8_t { NameChar = 1, ParameterChar = 2, TextEnd = 4, KeptDelimiter = 8, Structure = 16 };

constexpr std::array<std::uint8_t, 256> CharClasses = [] {
  std::array<std::uint8_t, 256> classes{};
  auto add = [&](std::string_view chars, CharClass c) {
    for (const char ch : chars) classes[static_cast<unsigned char>(ch)] |= c;
  };
  add("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz*", NameChar);
  add("-0123456789", ParameterChar);
  add("\r\n{}\\", TextEnd);          // characters that end a run of plain text
  add(";\\{}", KeptDelimiter);       // they end a word and are read again as the next token
  add("\\{}", Structure);            // the ones the outline looks at
  return classes;
}();

bool Is(char c, std::uint8_t classes) { return (CharClasses[static_cast<unsigned char>(c)] & classes) != 0; }

// Room for every element, from a first quick pass over the text: the whole
// text and its first run, then each backslash with the run after it, each
// "{" with the group, its first run and the run after it.
std::size_t MostElements(std::string_view text) {
  std::size_t most = 2;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (!Is(c, Structure)) continue;
    if (c == '\\') {
      ++i;
      most += 2;
    } else if (c == '{') {
      most += 3;
    }
  }
  return most;
}

// Where the RTF text starts: a UTF-8 byte-order mark and blanks that an
// editor put before the first "{" are no part of it.
std::size_t TextStart(std::string_view text) {
  std::size_t start = text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  const std::size_t brace = text.find_first_not_of(" \t\r\n", start);
  return brace != std::string_view::npos && text[brace] == '{' ? brace : start;
}

}  // namespace

bool IsWordChar(char c) { return Is(c, NameChar | ParameterChar); }

std::size_t ControlWordNameLength(std::string_view word) {
  std::size_t name = 0;
  while (name < word.size() && Is(word[name], NameChar)) ++name;
  if (name == 0 && !word.empty()) throw EConvertError("Parameter without control word");
  for (std::size_t i = name; i < word.size(); ++i) {
    if (!Is(word[i], ParameterChar)) throw EConvertError("Invalid control word \"" + std::string(word) + "\"");
  }
  return name;
}

// Reads a whole text in one pass, keeping the groups still open on a stack
// of its own so that nesting depth costs no call depth.
class TokenReader {
 public:
  TokenReader(std::string_view text, TRtfTokens& out) : text_(text), out_(out) {
    if (text.size() >= std::numeric_limits<TRtfTokens::Index>::max()) throw EConvertError("RTF text too large");
    pos_ = TextStart(text);
    out_.FRtf = text;
    out_.FTokens.reserve(std::min(MostElements(text), text.size() + 1));
  }

  void Read() {
    OpenGroup();  // the whole text
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == '\r' || c == '\n') {
        ++pos_;
      } else if (c == '{') {
        ++pos_;
        OpenGroup();
      } else if (c == '}' && Nested()) {
        ++pos_;
        CloseGroup();
      } else if (c == '\\') {
        ReadEscape();
      } else {
        ReadText();
      }
    }
    // Groups the text leaves open were cut short: they end with it.
    out_.FUnclosed = static_cast<TRtfTokens::Index>(open_.size() - 1);
    while (!open_.empty()) CloseGroup();
  }

 private:
  using Token = TRtfTokens::Token;
  using Kind = TRtfTokens::Kind;

  bool Nested() const { return open_.size() > 1; }
  TRtfTokens::Index Position(std::size_t offset) const { return static_cast<TRtfTokens::Index>(offset); }

  void OpenGroup() {
    if (open_.size() == 2 && open_[1] == 1) out_.FOuterGroups.push_back(out_.Count());
    open_.push_back(out_.Count());
    out_.FTokens.push_back({Kind::Group, 0, 0, 0, 0});
    textOpen_ = false;
  }

  void CloseGroup() {
    out_.FTokens[open_.back()].Length = out_.Count();
    open_.pop_back();
    textOpen_ = false;
  }

  // Characters join the group's last element when that is text. A run
  // views the RTF text while its characters stand side by side there and
  // is copied out once they do not.
  void AddSourceText(std::size_t start, std::size_t length) {
    if (!textOpen_) {
      out_.FTokens.push_back({Kind::Text, 0, Position(start), Position(length), 0});
      textOpen_ = true;
    } else if (Token& run = out_.FTokens.back(); run.Type() == Kind::Text && run.Start + run.Length == start) {
      run.Length += Position(length);
    } else {
      AppendCopied(text_.substr(start, length));
    }
  }

  void AddCharacter(char c) {
    if (!textOpen_) {
      out_.FTokens.push_back({Kind::CopiedText, 0, Position(out_.FTexts.size()), 0, 0});
      textOpen_ = true;
    }
    AppendCopied(std::string_view(&c, 1));
  }

  // The open run is the last one copied, so its characters end FTexts.
  void AppendCopied(std::string_view s) {
    Token& run = out_.FTokens.back();
    if (run.Type() == Kind::Text) {
      const std::size_t start = out_.FTexts.size();
      out_.FTexts += text_.substr(run.Start, run.Length);
      run.SetType(Kind::CopiedText);
      run.Start = Position(start);
    }
    out_.FTexts += s;
    run.Length += Position(s.size());
  }

  // A run of plain characters up to the next one with a meaning.
  void ReadText() {
    const std::size_t start = pos_++;
    while (pos_ < text_.size() && !Is(text_[pos_], TextEnd)) ++pos_;
    AddSourceText(start, pos_ - start);
  }

  void ReadEscape() {
    ++pos_;
    if (pos_ >= text_.size()) {
      // a text cut short after a backslash: the open groups end here
      if (Nested()) return;
      throw EConvertError("Unexpected end of line");
    }
    const char n = text_[pos_];
    if (n == '\'') {
      ReadHexEscape();
    } else if (n == '{' || n == '}' || n == '\\') {
      AddSourceText(pos_, 1);
      ++pos_;
    } else if (n == '~' || n == '_' || n == '-') {
      AddSymbol();
    } else {
      ReadWord();
    }
  }

  // \'hh: up to two characters of the group's text as a hexadecimal code.
  void ReadHexEscape() {
    const std::size_t start = pos_ + 1;
    std::size_t count = 0;
    while (count < 2 && start + count < text_.size() && !(Nested() && text_[start + count] == '}')) ++count;
    pos_ = start + count;
    if (count < 2 && pos_ == text_.size() && Nested()) return;  // cut short inside the escape
    AddCharacter(static_cast<char>(HexToByte(text_.substr(start, count))));
  }

  // "\~", "\_" and "\-": a character of their own, without a delimiter.
  void AddSymbol() {
    out_.FTokens.push_back({Kind::Symbol, 0, Position(pos_), 1, 0});
    textOpen_ = false;
    ++pos_;
  }

  // The position after the characters of the classes from `from` on.
  std::size_t Skip(std::size_t from, std::uint8_t classes) const {
    while (from < text_.size() && Is(text_[from], classes)) ++from;
    return from;
  }

  // A word's name is its letters; a number after them, with an optional
  // "-" before its digits, is its parameter, which ends at the first
  // character that is not a digit. A letter there starts the text after
  // the word ("\fs20x" is "\fs20" then "x"), as does a "-" or "*".
  void ReadWord() {
    const std::size_t start = pos_;
    const std::size_t nameEnd = Skip(start, NameChar);
    if (nameEnd == start && Is(text_[pos_], ParameterChar)) throw EConvertError("Parameter without control word");
    pos_ = nameEnd;
    if (nameEnd > start && pos_ < text_.size() && text_[pos_] == '-') ++pos_;
    while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
    const std::size_t end = pos_;
    const bool parameter = end > nameEnd;
    char delimiter = 0;
    if (pos_ < text_.size() && !Is(text_[pos_], KeptDelimiter) && !(parameter && IsWordChar(text_[pos_]))) {
      delimiter = text_[pos_++];
    }
    if (nameEnd == start) return;  // e.g. "\:": the character went as the delimiter
    if (end - nameEnd > Token::MostExtra) throw EConvertError("Control word parameter too long");
    out_.FTokens.push_back({Kind::Word, delimiter, Position(start), Position(nameEnd - start), Position(end - nameEnd)});
    textOpen_ = false;
    const std::string_view name = text_.substr(start, nameEnd - start);
    Mark(name);
    if (name == "bin" && parameter) ReadBinary(text_.substr(nameEnd, end - nameEnd), delimiter);
  }

  // "\binN": the N bytes after the word's blank are data, whatever they
  // hold; a text that ends first ends them.
  void ReadBinary(std::string_view parameter, char delimiter) {
    if (parameter.front() == '-') return;
    if (delimiter != 0 && delimiter != ' ') --pos_;  // not a blank: the data's first byte
    std::size_t length = 0;
    for (const char digit : parameter) {
      length = std::min<std::size_t>(length * 10 + static_cast<std::size_t>(digit - '0'), text_.size());
    }
    length = std::min(length, text_.size() - pos_);
    if (length == 0) return;
    out_.FTokens.push_back({Kind::Binary, 0, Position(pos_), Position(length), 0});
    pos_ += length;
  }

  void Mark(std::string_view name) {
    Token& group = out_.FTokens[open_.back()];
    if (name == "pict") group.AddFlags(TRtfTokens::PictureFlag);
    if (name == "trowd") group.AddFlags(TRtfTokens::RowDefFlag);
    if (name == "lastrow") group.AddFlags(TRtfTokens::LastRowFlag);
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  TRtfTokens& out_;
  std::vector<TRtfTokens::Index> open_;  // the groups still open
  bool textOpen_ = false;                // the last element of the open group is text
};

TRtfTokens::TRtfTokens(std::string_view rtf) { TokenReader(rtf, *this).Read(); }

std::optional<TRtfTokens::Index> TRtfTokens::FindDestination(std::string_view name) const {
  for (const Index group : FOuterGroups) {
    if (group + 1 < End(group) && IsWord(group + 1) && Name(group + 1) == name) return group;
  }
  return std::nullopt;
}

std::string_view TRtfTokens::LastText(Index group) const {
  std::string_view last;
  for (Index i = group + 1; i < End(group); i = Next(i)) {
    if (IsText(i)) last = Text(i);
  }
  return last;
}

TPictureData TRtfTokens::PictureData(Index group) const {
  TPictureData data;
  for (Index i = group + 1; i < End(group); i = Next(i)) {
    if (IsBinary(i)) data = {Text(i), true};
  }
  if (!data.Binary) data.Bytes = LastText(group);
  return data;
}

TRtfPictureInfo TRtfTokens::PictureInfo(Index group) const {
  TRtfPictureInfo info;
  for (Index i = group + 1; i < End(group); i = Next(i)) {
    if (IsWord(i)) NotePictureWord(info, Name(i), Parameter(i));
  }
  return info;
}

// ---- tables ----

namespace {

std::string Hex2(std::int32_t value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02X", static_cast<unsigned>(value));
  return buffer;
}

// ";" entries of the colour table, each with the components before it.
std::vector<std::string> ReadColorTable(const TRtfTokens& tokens, TRtfTokens::Index table) {
  std::vector<std::string> colors;
  std::int32_t red = -1, green = 0, blue = 0;
  for (TRtfTokens::Index i = tokens.Next(table + 1); i < tokens.End(table); i = tokens.Next(i)) {
    if (tokens.IsText(i)) {
      colors.push_back(red < 0 ? std::string() : "#" + Hex2(red) + Hex2(green) + Hex2(blue));
      red = green = blue = 0;
    } else if (tokens.IsWord(i)) {
      const std::string_view name = tokens.Name(i);
      if (name == "red") red = StrToInt(tokens.Parameter(i));
      if (name == "green") green = StrToInt(tokens.Parameter(i));
      if (name == "blue") blue = StrToInt(tokens.Parameter(i));
    }
  }
  return colors;
}

// One font description group: its number (the last "f") and its name.
std::pair<std::string_view, std::string> ReadFont(const TRtfTokens& tokens, TRtfTokens::Index font) {
  std::pair<std::string_view, std::string> numberAndName;
  for (TRtfTokens::Index i = font + 1; i < tokens.End(font); i = tokens.Next(i)) {
    if (tokens.IsWord(i) && tokens.Name(i) == "f") {
      numberAndName.first = tokens.Parameter(i);
    } else if (tokens.IsText(i)) {
      numberAndName.second += tokens.Text(i);
    }
  }
  return numberAndName;
}

}  // namespace

TRtfTables::TRtfTables(const TRtfTokens& tokens) {
  if (const auto table = tokens.FindDestination("colortbl")) Colors = ReadColorTable(tokens, *table);
  if (const auto table = tokens.FindDestination("fonttbl")) {
    std::size_t groups = 0;
    for (TRtfTokens::Index i = tokens.Next(*table + 1); i < tokens.End(*table); i = tokens.Next(i)) {
      groups += tokens.IsGroup(i) ? 1 : 0;
    }
    Fonts.Reserve(groups);
    for (TRtfTokens::Index i = tokens.Next(*table + 1); i < tokens.End(*table); i = tokens.Next(i)) {
      if (!tokens.IsGroup(i)) continue;
      const auto [number, name] = ReadFont(tokens, i);
      if (!number.empty()) Fonts.SetValue(number, name);
    }
  }
}

const std::string& ColorAt(const std::vector<std::string>& colors, std::int32_t index) {
  if (index < 0 || static_cast<std::size_t>(index) >= colors.size()) {
    throw EConvertError("List index out of bounds (" + std::to_string(index) + ")");
  }
  return colors[static_cast<std::size_t>(index)];
}

}  // namespace orbuno::rtf2html
