#include "RtfTokens.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <limits>
#include <utility>

namespace orbuno::rtf2html {

using namespace reader;

namespace {

// Where the RTF text starts: a UTF-8 byte-order mark and blanks that an
// editor put before the first "{" are no part of it.
std::size_t TextStart(std::string_view text) {
  std::size_t start = text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  const std::size_t brace = text.find_first_not_of(" \t\r\n", start);
  return brace != std::string_view::npos && text[brace] == '{' ? brace : start;
}

// What stands at a position of the text: the reader's smallest pieces.
struct Lexeme {
  enum Kind : std::uint8_t {
    Break,    // a CR or LF, which vanishes
    Open,     // "{"
    Close,    // "}" inside a group
    Plain,    // characters that stand for themselves
    Char,     // one character given by an escape
    Word,     // a control word
    Symbol,   // "\~", "\_" or "\-"
    Nothing,  // a backslash and a character that make no word, as "\:"
    Cut,      // the text ends inside an escape: what is open ends with it
  };
  Kind kind = Cut;
  std::size_t end = 0;  // where the next piece starts
  char character = 0;  // Char
  std::size_t nameEnd = 0, parameterEnd = 0;  // Word: the name from the position after the backslash
  char delimiter = 0;  // Word
  std::size_t dataStart = 0;  // Word "bin": its data up to `end`
};

// The piece at `pos` (inside the text). `nested`: inside a group, where
// "}" closes and a text that ends early is cut short rather than wrong.
// The piece is written into the caller's record: a returned copy of it
// costs more than reading most pieces.
class Lexer {
 public:
  explicit Lexer(std::string_view text) : text_(text) {}

  void At(std::size_t pos, bool nested, Lexeme& piece) const {
    const char c = text_[pos];
    piece.end = pos + 1;
    if (c == '\r' || c == '\n') {
      piece.kind = Lexeme::Break;
    } else if (c == '{') {
      piece.kind = Lexeme::Open;
    } else if (c == '}' && nested) {
      piece.kind = Lexeme::Close;
    } else if (c == '\\') {
      Escape(pos + 1, nested, piece);
    } else {
      std::size_t end = pos + 1;
      while (end < text_.size() && !Is(text_[end], TextEnd)) ++end;
      piece.kind = Lexeme::Plain;
      piece.end = end;
    }
  }

 private:
  void Escape(std::size_t pos, bool nested, Lexeme& piece) const {
    if (pos >= text_.size()) {
      if (!nested) throw EConvertError("Unexpected end of line");
      piece.kind = Lexeme::Cut;
      piece.end = pos;
      return;
    }
    const char n = text_[pos];
    if (n == '\'') {
      // up to two characters of the group's text as a hexadecimal code
      const std::size_t start = pos + 1;
      std::size_t count = 0;
      while (count < 2 && start + count < text_.size() && !(nested && text_[start + count] == '}')) ++count;
      if (count < 2 && start + count == text_.size() && nested) {
        piece.kind = Lexeme::Cut;
        piece.end = text_.size();
        return;
      }
      piece.kind = Lexeme::Char;
      piece.end = start + count;
      piece.character = static_cast<char>(HexToByte(text_.substr(start, count)));
    } else if (n == '{' || n == '}' || n == '\\') {
      piece.kind = Lexeme::Char;
      piece.end = pos + 1;
      piece.character = n;
    } else if (n == '~' || n == '_' || n == '-') {
      piece.kind = Lexeme::Symbol;
      piece.end = pos + 1;
    } else {
      ReadWord(pos, piece);
    }
  }

  // A word's name is its letters; a number after them, with an optional
  // "-" before its digits, is its parameter, which ends at the first
  // character that is not a digit. A letter there starts the text after
  // the word ("\fs20x" is "\fs20" then "x"), as does a "-" or "*".
  void ReadWord(std::size_t start, Lexeme& piece) const {
    const std::size_t size = text_.size();
    std::size_t nameEnd = start;
    while (nameEnd < size && Is(text_[nameEnd], NameChar)) ++nameEnd;
    if (nameEnd == start && Is(text_[start], ParameterChar)) throw EConvertError("Parameter without control word");
    std::size_t pos = nameEnd;
    if (nameEnd > start && pos < size && text_[pos] == '-') ++pos;
    while (pos < size && text_[pos] >= '0' && text_[pos] <= '9') ++pos;
    const std::size_t parameterEnd = pos;
    const bool parameter = parameterEnd > nameEnd;
    char delimiter = 0;
    if (pos < size && !Is(text_[pos], KeptDelimiter) && !(parameter && Is(text_[pos], NameChar | ParameterChar))) {
      delimiter = text_[pos++];
    }
    piece.end = pos;
    if (nameEnd == start) {  // e.g. "\:": the character went as the delimiter
      piece.kind = Lexeme::Nothing;
      return;
    }
    piece.kind = Lexeme::Word;
    piece.nameEnd = nameEnd;
    piece.parameterEnd = parameterEnd;
    piece.delimiter = delimiter;
    piece.dataStart = pos;
    if (parameter && nameEnd - start == 3 && text_[nameEnd] != '-' && text_.compare(start, 3, "bin") == 0) {
      ReadBinary(piece);
    }
  }

  // "\binN": the N bytes after the word's blank are data, whatever they
  // hold; a text that ends first ends them.
  void ReadBinary(Lexeme& word) const {
    if (word.delimiter != 0 && word.delimiter != ' ') {  // not a blank: the data's first byte
      word.delimiter = 0;
      --word.end;
    }
    std::size_t length = 0;
    for (std::size_t i = word.nameEnd; i < word.parameterEnd; ++i) {
      length = std::min<std::size_t>(length * 10 + static_cast<std::size_t>(text_[i] - '0'), text_.size());
    }
    word.dataStart = word.end;
    word.end += std::min(length, text_.size() - word.end);
  }

  std::string_view text_;
};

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

// The first pass: every piece of the text once, keeping the groups still
// open on a stack of its own so that nesting depth costs no call depth.
class GroupReader {
 public:
  GroupReader(std::string_view text, TRtfTokens& out) : text_(text), lexer_(text), out_(out) {}

  void Read() {
    if (text_.size() >= std::numeric_limits<TRtfTokens::Index>::max()) throw EConvertError("RTF text too large");
    out_.FRtf = text_;
    const auto start = static_cast<TRtfTokens::Index>(TextStart(text_));
    out_.FGroups.push_back({start, End(), End(), 0});
    open_.push_back(0);
    bool rootElements = false;  // an element of the whole text has come
    Lexeme piece;
    for (std::size_t pos = start; pos < text_.size();) {
      if (open_.size() > 1) {
        pos = SkipNestedText(pos);
        if (pos == text_.size()) break;
      }
      lexer_.At(pos, open_.size() > 1, piece);
      const bool element = piece.kind != Lexeme::Break && piece.kind != Lexeme::Nothing && piece.kind != Lexeme::Cut &&
                           piece.kind != Lexeme::Close;
      switch (piece.kind) {
        case Lexeme::Open: {
          const auto group = static_cast<TRtfTokens::Group>(out_.FGroups.size());
          if (open_.size() == 1 && !rootElements) out_.FOuter = group;
          if (open_.size() == 2 && out_.FOuter == open_.back()) out_.FOuterGroups.push_back(group);
          out_.FGroups.push_back({Position(piece.end), End(), End(), 0});
          open_.push_back(group);
          break;
        }
        case Lexeme::Close:
          out_.FGroups[open_.back()].Close = Position(pos);
          out_.FGroups[open_.back()].End = Position(piece.end);
          open_.pop_back();
          break;
        case Lexeme::Word: Mark(text_.substr(pos + 1, piece.nameEnd - pos - 1)); break;
        default: break;
      }
      if (open_.size() == 1 || (piece.kind == Lexeme::Open && open_.size() == 2)) rootElements |= element;
      pos = piece.kind == Lexeme::Cut ? text_.size() : piece.end;
    }
    // Groups the text leaves open were cut short: they end with it.
    out_.FUnclosed = static_cast<TRtfTokens::Index>(open_.size() - 1);
  }

 private:
  TRtfTokens::Index Position(std::size_t offset) const { return static_cast<TRtfTokens::Index>(offset); }
  TRtfTokens::Index End() const { return Position(text_.size()); }

  // Inside a group, only braces and escapes matter to the groups: plain
  // text is passed over, and so are the "\uN" words that make up most of
  // a rich-edit control's text, which neither start nor end a group and
  // mark none. Returns where the next brace or other escape stands.
  std::size_t SkipNestedText(std::size_t pos) const {
    const std::size_t size = text_.size();
    while (pos < size) {
      const char c = text_[pos];
      if (!Is(c, Structure)) {
        ++pos;
      } else if (c == '\\' && pos + 2 < size && text_[pos + 1] == 'u' && IsDigit(text_[pos + 2])) {
        pos += 2;  // its digits and its delimiter are passed over as text
      } else {
        break;
      }
    }
    return pos;
  }

  void Mark(std::string_view name) {
    std::uint8_t flag = 0;
    switch (name.size()) {  // the length rules out most words before a comparison
      case 4: flag = name == "pict" ? TRtfTokens::PictureFlag : 0; break;
      case 5: flag = name == "trowd" ? TRtfTokens::RowDefFlag : 0; break;
      case 7: flag = name == "lastrow" ? TRtfTokens::LastRowFlag : 0; break;
      default: return;
    }
    out_.FGroups[open_.back()].Flags |= flag;
  }

  std::string_view text_;
  Lexer lexer_;
  TRtfTokens& out_;
  std::vector<TRtfTokens::Group> open_;  // the groups still open
};

TRtfTokens::TRtfTokens(std::string_view rtf) { GroupReader(rtf, *this).Read(); }

TRtfTokens::Group TRtfTokens::GroupAt(Index brace) const {
  const auto found = std::lower_bound(FGroups.begin() + 1, FGroups.end(), brace + 1,
                                      [](const GroupRecord& group, Index start) { return group.Start < start; });
  return static_cast<Group>(found - FGroups.begin());
}

TRtfTokens::Item TRtfTokens::Read(Index position, Group group, bool unicodeRuns) const {
  const Lexer lexer(FRtf);
  const bool nested = group != 0;
  const std::size_t limit = FGroups[group].Close;
  std::size_t pos = position;
  Item item;
  // what is no element: line breaks and backslashes that make no word
  Lexeme piece;
  piece.end = FRtf.size();
  while (pos < limit) {
    if (unicodeRuns && FRtf[pos] == '\\') {
      if (const UnicodeWord word = UnicodeWordAt(static_cast<Index>(pos), group); word.next != 0) {
        item.type = Type::Unicode;
        item.text = FRtf.substr(pos, word.next - pos);
        item.parameter = word.number;
        item.delimiter = word.delimiter;
        item.next = word.next;
        return item;
      }
    }
    lexer.At(pos, nested, piece);
    if (piece.kind != Lexeme::Break && piece.kind != Lexeme::Nothing) break;
    pos = piece.end;
  }
  if (pos >= limit || piece.kind == Lexeme::Cut || piece.kind == Lexeme::Close) {
    item.next = static_cast<Index>(pos);
    return item;
  }
  switch (piece.kind) {
    case Lexeme::Open:
      item.type = Type::Group;
      item.group = GroupAt(static_cast<Index>(pos));
      item.next = FGroups[item.group].End;
      return item;
    case Lexeme::Word:
      item.type = Type::Word;
      item.text = FRtf.substr(pos + 1, piece.nameEnd - pos - 1);
      item.parameter = FRtf.substr(piece.nameEnd, piece.parameterEnd - piece.nameEnd);
      item.data = FRtf.substr(piece.dataStart, piece.end - piece.dataStart);
      item.delimiter = piece.delimiter;
      item.next = static_cast<Index>(piece.end);
      return item;
    case Lexeme::Symbol:
      item.type = Type::Symbol;
      item.text = FRtf.substr(pos + 1, 1);
      item.next = static_cast<Index>(piece.end);
      return item;
    default: break;
  }
  // A text run: its pieces up to the next element of another kind. It views
  // the text while its characters stand side by side there and is copied
  // once they do not.
  item.type = Type::Text;
  std::size_t viewStart = pos, viewEnd = pos;
  bool copied = false;
  auto add = [&](std::size_t from, std::size_t to, const char* chars) {
    if (!copied && chars == nullptr && from == viewEnd) {
      viewEnd = to;
      return;
    }
    if (!copied) {
      FScratch.assign(FRtf.substr(viewStart, viewEnd - viewStart));
      copied = true;
    }
    if (chars != nullptr) {
      FScratch += *chars;
    } else {
      FScratch += FRtf.substr(from, to - from);
    }
  };
  // the run's first piece is the one read above
  for (;;) {
    if (piece.kind == Lexeme::Plain) {
      add(pos, piece.end, nullptr);
    } else if (piece.kind == Lexeme::Char) {
      // an escaped brace or backslash is the text's own character
      if (piece.end == pos + 2 && FRtf[pos + 1] == piece.character) {
        add(pos + 1, pos + 2, nullptr);
      } else {
        add(pos, piece.end, &piece.character);
      }
    } else if (piece.kind == Lexeme::Cut) {
      pos = FRtf.size();
      break;
    } else if (piece.kind != Lexeme::Break && piece.kind != Lexeme::Nothing) {
      break;
    }
    pos = piece.end;
    if (pos >= limit) break;
    lexer.At(pos, nested, piece);
  }
  item.text = copied ? std::string_view(FScratch) : FRtf.substr(viewStart, viewEnd - viewStart);
  item.next = static_cast<Index>(pos);
  return item;
}

std::optional<TRtfTokens::Group> TRtfTokens::FindDestination(std::string_view name) const {
  for (const Group group : FOuterGroups) {
    const Item first = Read(Start(group), group);
    if (first.type == Type::Word && first.text == name) return group;
  }
  return std::nullopt;
}

std::string TRtfTokens::LastText(Group group) const {
  std::string last;
  ForEach(group, [&](const Item& item) {
    if (item.type == Type::Text) last = item.text;
  });
  return last;
}

TPictureData TRtfTokens::PictureData(Group group, std::string& storage) const {
  TPictureData data;
  ForEach(group, [&](const Item& item) {
    if (item.type == Type::Word && item.text == "bin" && !item.data.empty()) data = {item.data, true};
  });
  if (!data.Binary) {
    storage = LastText(group);
    data.Bytes = storage;
  }
  return data;
}

TRtfPictureInfo TRtfTokens::PictureInfo(Group group) const {
  TRtfPictureInfo info;
  ForEach(group, [&](const Item& item) {
    if (item.type == Type::Word) NotePictureWord(info, item.text, item.parameter);
  });
  return info;
}

// ---- tables ----

namespace {

std::string Hex2(std::int32_t value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02X", static_cast<unsigned>(value));
  return buffer;
}

using Item = TRtfTokens::Item;
using Type = TRtfTokens::Type;

// ";" entries of the colour table, each with the components before it.
std::vector<std::string> ReadColorTable(const TRtfTokens& tokens, TRtfTokens::Group table) {
  std::vector<std::string> colors;
  std::int32_t red = -1, green = 0, blue = 0;
  bool first = true;  // the table's own word
  tokens.ForEach(table, [&](const Item& item) {
    if (std::exchange(first, false)) return;
    if (item.type == Type::Text) {
      colors.push_back(red < 0 ? std::string() : "#" + Hex2(red) + Hex2(green) + Hex2(blue));
      red = green = blue = 0;
    } else if (item.type == Type::Word) {
      if (item.text == "red") red = StrToInt(item.parameter);
      if (item.text == "green") green = StrToInt(item.parameter);
      if (item.text == "blue") blue = StrToInt(item.parameter);
    }
  });
  return colors;
}

// One font description group: its number (the last "f") and its name.
std::pair<std::string_view, std::string> ReadFont(const TRtfTokens& tokens, TRtfTokens::Group font) {
  std::pair<std::string_view, std::string> numberAndName;
  tokens.ForEach(font, [&](const Item& item) {
    if (item.type == Type::Word && item.text == "f") {
      numberAndName.first = item.parameter;
    } else if (item.type == Type::Text) {
      numberAndName.second += item.text;
    }
  });
  return numberAndName;
}

// The font description groups of the font table.
std::vector<TRtfTokens::Group> FontGroups(const TRtfTokens& tokens, TRtfTokens::Group table) {
  std::vector<TRtfTokens::Group> groups;
  bool first = true;  // the table's own word
  tokens.ForEach(table, [&](const Item& item) {
    if (!std::exchange(first, false) && item.type == Type::Group) groups.push_back(item.group);
  });
  return groups;
}

}  // namespace

TRtfTables::TRtfTables(const TRtfTokens& tokens) {
  if (const auto table = tokens.FindDestination("colortbl")) Colors = ReadColorTable(tokens, *table);
  if (const auto table = tokens.FindDestination("fonttbl")) {
    const std::vector<TRtfTokens::Group> groups = FontGroups(tokens, *table);
    Fonts.Reserve(groups.size());
    for (const TRtfTokens::Group font : groups) {
      const auto [number, name] = ReadFont(tokens, font);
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
