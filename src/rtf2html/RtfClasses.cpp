#include "rtf2html/RtfClasses.h"

#include <algorithm>
#include <cstdio>

namespace orbuno::rtf2html {

namespace {

bool IsNameChar(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '*'; }
bool IsParameterChar(char c) { return c == '-' || (c >= '0' && c <= '9'); }
bool IsWordChar(char c) { return IsNameChar(c) || IsParameterChar(c); }

// Characters that end a control word and are read again as the next token.
bool IsKeptDelimiter(char c) { return c == ';' || c == '\\' || c == '{' || c == '}'; }

// Position of the first "{" that no "}" closes, or npos. A backslash hides
// the character after it, so escaped braces do not count. Reading stops
// there: everything from that brace on is dropped.
std::size_t FirstUnmatchedBrace(std::string_view text) {
  std::vector<std::size_t> open;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\') {
      ++i;
    } else if (c == '{') {
      open.push_back(i);
    } else if (c == '}' && !open.empty()) {
      open.pop_back();
    }
  }
  return open.empty() ? std::string_view::npos : open.front();
}

// Reads a whole text into a group in one pass, keeping the groups still
// open on a stack of its own so that nesting depth costs no call depth.
class GroupReader {
 public:
  GroupReader(std::string_view text, TRtfGroup& root)
      : text_(text), stop_(FirstUnmatchedBrace(text)), open_{&root} {}

  void Read() {
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == '\r' || c == '\n') {
        ++pos_;
      } else if (c == '{') {
        if (pos_ == stop_) return;
        OpenGroup();
      } else if (c == '}' && Nested()) {
        open_.pop_back();
        ++pos_;
      } else if (c == '\\') {
        ReadEscape();
      } else {
        ReadText();
      }
    }
  }

 private:
  bool Nested() const { return open_.size() > 1; }
  TRtfGroup& Group() const { return *open_.back(); }

  void OpenGroup() {
    auto group = std::make_unique<TRtfGroup>();
    TRtfGroup* raw = group.get();
    Group().Add(std::move(group));
    open_.push_back(raw);
    ++pos_;
  }

  // A run of plain characters up to the next one with a meaning.
  void ReadText() {
    const std::size_t start = pos_++;
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == '\r' || c == '\n' || c == '{' || c == '}' || c == '\\') break;
      ++pos_;
    }
    Group().AddText(text_.substr(start, pos_ - start));
  }

  void ReadEscape() {
    ++pos_;
    if (pos_ >= text_.size()) throw EConvertError("Unexpected end of line");
    const char n = text_[pos_];
    if (n == '\'') {
      ReadHexEscape();
    } else if (n == '{' || n == '}' || n == '\\') {
      Group().AddText(text_.substr(pos_, 1));
      ++pos_;
    } else {
      ReadWord();
    }
  }

  // \'hh: up to two characters of the group's text as a hexadecimal code.
  void ReadHexEscape() {
    const std::size_t start = pos_ + 1;
    std::size_t count = 0;
    while (count < 2 && start + count < text_.size() && !(Nested() && text_[start + count] == '}')) ++count;
    const char code = static_cast<char>(HexToByte(text_.substr(start, count)));
    Group().AddText(std::string_view(&code, 1));
    pos_ = start + count;
  }

  void ReadWord() {
    std::size_t end = pos_;
    while (end < text_.size() && IsWordChar(text_[end])) ++end;
    const std::string_view word = text_.substr(pos_, end - pos_);
    char delimiter = 0;
    pos_ = end;
    if (pos_ < text_.size() && !IsKeptDelimiter(text_[pos_])) delimiter = text_[pos_++];
    if (word.empty()) return;  // e.g. "\~": the character went as the delimiter
    auto control = std::make_unique<TRtfControlWord>(word);
    control->Delimiter = delimiter;
    Mark(control->Name);
    Group().Add(std::move(control));
  }

  void Mark(const std::string& name) {
    TRtfGroup& group = Group();
    group.HasPicture = group.HasPicture || name == "pict";
    group.HasRowDef = group.HasRowDef || name == "trowd";
    group.HasLastRow = group.HasLastRow || name == "lastrow";
  }

  std::string_view text_;
  std::size_t stop_;
  std::size_t pos_ = 0;
  std::vector<TRtfGroup*> open_;
};

std::string Hex2(std::int32_t value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02X", static_cast<unsigned>(value));
  return buffer;
}

bool SameTextIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(x) == lower(y);
  });
}

}  // namespace

// ---- elements ----

std::string TRtfText::AsString() const {
  std::string result;
  for (const char c : Text) {
    const auto code = static_cast<unsigned char>(c);
    if (code >= 32) {
      result += c;
    } else {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "#%X", code);
      result += buffer;
    }
  }
  return result;
}

TRtfControlWord::TRtfControlWord(std::string_view word) : TRtfElement(Kind::ControlWord) {
  if (!word.empty() && word.front() == '\\') word.remove_prefix(1);
  for (const char c : word) {
    if (IsNameChar(c)) {
      if (!Parameter.empty()) throw EConvertError("Invalid control word \"" + std::string(word) + "\"");
      Name += c;
    } else if (IsParameterChar(c)) {
      if (Name.empty()) throw EConvertError("Parameter without control word");
      Parameter += c;
    }
  }
}

std::string TRtfControlWord::AsString() const {
  return Parameter.empty() ? "\\" + Name : "\\" + Name + " " + Parameter;
}

// ---- groups ----

TRtfGroup::~TRtfGroup() {
  // Deep trees are taken apart level by level instead of recursively.
  std::vector<std::unique_ptr<TRtfElement>> pending = std::move(Elements);
  while (!pending.empty()) {
    std::unique_ptr<TRtfElement> element = std::move(pending.back());
    pending.pop_back();
    if (auto* group = element->AsGroup()) {
      std::move(group->Elements.begin(), group->Elements.end(), std::back_inserter(pending));
      group->Elements.clear();
    }
  }
}

std::string TRtfGroup::AsString() const {
  std::string result = "{";
  if (!Elements.empty()) result += Elements.front()->AsString();
  if (Elements.size() >= 2) result += "...";
  return result + "}";
}

void TRtfGroup::Parse(std::string_view text) { GroupReader(text, *this).Read(); }

int TRtfGroup::Add(std::unique_ptr<TRtfElement> element) {
  Elements.push_back(std::move(element));
  return Count() - 1;
}

void TRtfGroup::Delete(int i) {
  if (i < 0 || i >= Count()) RaiseIndexError(i);
  Elements.erase(Elements.begin() + i);
}

void TRtfGroup::AddText(std::string_view s) {
  if (!Elements.empty()) {
    if (auto* text = Elements.back()->AsText()) {
      text->Append(s);
      return;
    }
  }
  Add(std::make_unique<TRtfText>(std::string(s)));
}

std::string TRtfGroup::LastText() const {
  for (auto it = Elements.rbegin(); it != Elements.rend(); ++it) {
    if (auto* text = (*it)->AsText()) return text->Text;
  }
  return {};
}

TRtfGroup* TRtfGroup::FindDestination(std::string_view name) const {
  auto* outer = Elements.empty() ? nullptr : Elements.front()->AsGroup();
  if (outer == nullptr) return nullptr;
  for (const auto& element : outer->Elements) {
    auto* group = element->AsGroup();
    if (group == nullptr || group->Elements.empty()) continue;
    auto* word = group->Elements.front()->AsWord();
    if (word != nullptr && word->Name == name) return group;
  }
  return nullptr;
}

// ---- tables ----

void TNameValueList::SetValue(std::string_view name, std::string_view value) {
  auto it = std::find_if(Pairs.begin(), Pairs.end(),
                         [&](const auto& pair) { return SameTextIgnoringCase(pair.first, name); });
  if (value.empty()) {
    if (it != Pairs.end()) Pairs.erase(it);
  } else if (it != Pairs.end()) {
    it->second = value;
  } else {
    Pairs.emplace_back(name, value);
  }
}

const std::string* TNameValueList::Find(std::string_view name) const {
  for (const auto& [key, value] : Pairs) {
    if (SameTextIgnoringCase(key, name)) return &value;
  }
  return nullptr;
}

namespace {

// ";" entries of the colour table, each with the components before it.
std::vector<std::string> ReadColorTable(const TRtfGroup& table) {
  std::vector<std::string> colors;
  std::int32_t red = -1, green = 0, blue = 0;
  for (int i = 1; i < table.Count(); ++i) {
    const TRtfElement* element = table.Items(i);
    if (element->AsText() != nullptr) {
      colors.push_back(red < 0 ? std::string() : "#" + Hex2(red) + Hex2(green) + Hex2(blue));
      red = green = blue = 0;
    } else if (auto* word = element->AsWord()) {
      if (word->Name == "red") red = StrToInt(word->Parameter);
      if (word->Name == "green") green = StrToInt(word->Parameter);
      if (word->Name == "blue") blue = StrToInt(word->Parameter);
    }
  }
  return colors;
}

// One font description group: its number (the last "f") and its name.
std::pair<std::string, std::string> ReadFont(const TRtfGroup& font) {
  std::pair<std::string, std::string> numberAndName;
  for (int i = 0; i < font.Count(); ++i) {
    const TRtfElement* element = font.Items(i);
    if (auto* word = element->AsWord(); word != nullptr && word->Name == "f") {
      numberAndName.first = word->Parameter;
    } else if (auto* text = element->AsText()) {
      numberAndName.second += text->Text;
    }
  }
  return numberAndName;
}

}  // namespace

// ---- documents ----

void TRtfDocument::Parse(std::string_view text) {
  Root.Parse(text);
  Colors.clear();
  if (const TRtfGroup* table = Root.FindDestination("colortbl")) Colors = ReadColorTable(*table);
  Fonts.Clear();
  if (const TRtfGroup* table = Root.FindDestination("fonttbl")) {
    for (int i = 1; i < table->Count(); ++i) {
      auto* font = table->Items(i)->AsGroup();
      if (font == nullptr) continue;
      const auto [number, name] = ReadFont(*font);
      if (!number.empty()) Fonts.SetValue(number, name);
    }
  }
}

const std::string& TRtfDocument::Color(std::int32_t index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= Colors.size()) {
    throw EConvertError("List index out of bounds (" + std::to_string(index) + ")");
  }
  return Colors[static_cast<std::size_t>(index)];
}

}  // namespace orbuno::rtf2html
