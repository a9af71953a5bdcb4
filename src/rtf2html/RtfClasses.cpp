/*
 * Parses RTF text into a tree of groups, control words and text runs, and keeps name/value lookups
 * such as a document's font table. TRtfTokens reads the text and FillGroup walks its groups
 * depth-first with an explicit stack instead of recursion. TRtfDocument::Parse fills Root this
 * way, then takes color and font tables built from the same tokens. Deep group trees are freed
 * without recursion too.
 */
#include "rtf2html/RtfClasses.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "RtfTokens.h"

namespace orbuno::rtf2html {

namespace {

// Adds the elements of a read text to a group.
void FillGroup(TRtfGroup& root, const TRtfTokens& tokens) {
  using Type = TRtfTokens::Type;
  struct Open {
    TRtfGroup* Target;
    TRtfTokens::Group Group;
    TRtfTokens::Index Next;
  };
  // the groups being filled, innermost last
  std::vector<Open> open{{&root, 0, tokens.Start(0)}};
  while (!open.empty()) {
    Open& top = open.back();
    // Each step reads one item of the innermost open group; End closes that group and its parent
    // resumes.
    const TRtfTokens::Item item = tokens.Read(top.Next, top.Group);
    if (item.type == Type::End) {
      open.pop_back();
      continue;
    }
    // Advanced before a child is pushed, so the parent resumes after the child group once that
    // group ends.
    top.Next = item.next;
    TRtfGroup& group = *top.Target;
    if (item.type == Type::Text) {
      group.AddText(item.text);
    } else if (item.type == Type::Symbol) {
      group.Add(TRtfControlWord::Symbol(item.text.front()));
    } else if (item.type == Type::Word) {
      auto word = std::make_unique<TRtfControlWord>(item.WordText());
      word->Delimiter = item.delimiter;
      word->Data = item.data;
      group.Add(std::move(word));
    } else {
      // A nested group takes its flags from the tokens and goes on top of the stack, so its items
      // are added before the parent's later ones, in text order.
      auto child = std::make_unique<TRtfGroup>();
      child->HasPicture = tokens.HasPicture(item.group);
      child->HasRowDef = tokens.HasRowDef(item.group);
      child->HasLastRow = tokens.HasLastRow(item.group);
      TRtfGroup* target = child.get();
      group.Add(std::move(child));
      open.push_back({target, item.group, tokens.Start(item.group)});  // `top` moves no more after this
    }
  }
  // Root flags are only ever set here, never cleared.
  root.HasPicture = root.HasPicture || tokens.HasPicture(0);
  root.HasRowDef = root.HasRowDef || tokens.HasRowDef(0);
  root.HasLastRow = root.HasLastRow || tokens.HasLastRow(0);
}

}  // namespace

// ---- elements ----

std::string TRtfText::AsString() const {
  std::string result;
  for (const char c : Text) {
    const auto code = static_cast<unsigned char>(c);
    // Control bytes are written as '#' and uppercase hex without padding: byte 9 gives "#9", byte
    // 13 gives "#D".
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
  std::string letters;
  // Characters IsWordChar rejects are dropped; of the rest, the first ControlWordNameLength
  // characters form the name and the remainder the parameter.
  std::copy_if(word.begin(), word.end(), std::back_inserter(letters), IsWordChar);
  const std::size_t nameLength = ControlWordNameLength(letters);
  Name = letters.substr(0, nameLength);
  Parameter = letters.substr(nameLength);
}

std::unique_ptr<TRtfControlWord> TRtfControlWord::Symbol(char symbol) {
  auto word = std::make_unique<TRtfControlWord>(std::string_view());
  word->Name = std::string(1, symbol);
  return word;
}

std::string TRtfControlWord::AsString() const {
  // Name and parameter are shown apart: "fs" with parameter "24" gives "\fs 24".
  return Parameter.empty() ? "\\" + Name : "\\" + Name + " " + Parameter;
}

// ---- groups ----

TRtfGroup::~TRtfGroup() {
  // Deep trees are taken apart level by level instead of recursively.
  std::vector<std::unique_ptr<TRtfElement>> pending = std::move(Elements);
  while (!pending.empty()) {
    // Each group's elements move out before the group is freed, so its destructor finds none and
    // never recurses.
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
  // Only an outline: the first element, then "..." when there are more.
  if (!Elements.empty()) result += Elements.front()->AsString();
  if (Elements.size() >= 2) result += "...";
  return result + "}";
}

void TRtfGroup::Parse(std::string_view text) { FillGroup(*this, TRtfTokens(text)); }

int TRtfGroup::Add(std::unique_ptr<TRtfElement> element) {
  Elements.push_back(std::move(element));
  return Count() - 1;
}

void TRtfGroup::Delete(int i) {
  if (i < 0 || i >= Count()) RaiseIndexError(i);
  Elements.erase(Elements.begin() + i);
}

void TRtfGroup::AddText(std::string_view s) {
  // Text after text joins that element, so adjacent runs stay one element.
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
  // Only the children of the first element are searched, and only when it is a group; the match is
  // the first child group that starts with a control word named exactly `name`.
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

namespace {

std::string Lowered(std::string_view name) {
  std::string key(name);
  for (char& c : key) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return key;
}

// The number a name of digits alone stands for, written the one way
// (no sign, no leading zero) and below 10^9; -1 for any other name.
std::int64_t PlainNumber(std::string_view name) {
  // Nine digits at most keep the value below 10^9; "12" gives 12, while "012", "+12" and "" give
  // -1.
  if (name.empty() || name.size() > 9 || (name[0] == '0' && name.size() > 1)) return -1;
  std::int64_t number = 0;
  for (const char c : name) {
    if (c < '0' || c > '9') return -1;
    number = number * 10 + (c - '0');
  }
  return number;
}

}  // namespace

std::int64_t TNameValueList::Locate(std::string_view name) const {
  const std::int64_t number = PlainNumber(name);
  // Numbered holds a pair's position plus one, 0 marking a free slot. Other names are looked up
  // lowercased, so they match regardless of case.
  if (number >= 0 && static_cast<std::size_t>(number) < Numbered.size() && Numbered[static_cast<std::size_t>(number)] > 0) {
    return Numbered[static_cast<std::size_t>(number)] - 1;
  }
  if (Index.empty()) return -1;
  const auto found = Index.find(Lowered(name));
  return found == Index.end() ? -1 : static_cast<std::int64_t>(found->second);
}

// A removed pair keeps its place with an empty value, so that removing
// costs no shift of the pairs after it. A number goes into the array while
// the array stays within a few times the pairs stored (font numbers count
// up from 0); one far beyond goes into the hash index like any other name.
void TNameValueList::SetValue(std::string_view name, std::string_view value) {
  const std::int64_t at = Locate(name);
  if (at >= 0) {
    auto& pair = Pairs[static_cast<std::size_t>(at)];
    // Live counts pairs with a non-empty value, so it moves only when the value switches between
    // empty and non-empty; a pair revived this way takes the new spelling of its name.
    if (pair.second.empty() != value.empty()) Live += value.empty() ? -1 : 1;
    if (pair.second.empty()) pair.first = name;
    pair.second = value;
    return;
  }
  if (value.empty()) return;
  if (Pairs.size() >= static_cast<std::size_t>(INT32_MAX)) throw EConvertError("Too many names in a list");
  const std::int64_t number = PlainNumber(name);
  // With 10 pairs the limit is 4 * 11 + 1024 = 1068, so name "500" goes into the array and "5000"
  // into the hash index.
  const std::size_t arrayLimit = 4 * (Pairs.size() + 1) + 1024;
  if (number >= 0 && static_cast<std::size_t>(number) < arrayLimit) {
    const auto slot = static_cast<std::size_t>(number);
    // The array at least doubles but never passes the limit: from size 6, slot 7 gives size 12.
    if (slot >= Numbered.size()) Numbered.resize(std::min(arrayLimit, std::max(slot + 1, 2 * Numbered.size())));
    Numbered[slot] = static_cast<std::int32_t>(Pairs.size() + 1);
  } else {
    Index.emplace(Lowered(name), Pairs.size());
  }
  Pairs.emplace_back(name, value);
  ++Live;
}

int TNameValueList::IndexOf(std::string_view name) const {
  const std::int64_t at = Locate(name);
  // A pair kept with an empty value counts as absent.
  return at < 0 || Pairs[static_cast<std::size_t>(at)].second.empty() ? -1 : static_cast<int>(at);
}

const std::string* TNameValueList::Find(std::string_view name) const {
  const int at = IndexOf(name);
  return at < 0 ? nullptr : &Pairs[static_cast<std::size_t>(at)].second;
}

void TNameValueList::Clear() {
  Pairs.clear();
  Numbered.clear();
  Index.clear();
  Live = 0;
}

// ---- documents ----

void TRtfDocument::Parse(std::string_view text) {
  const TRtfTokens tokens(text);
  FillGroup(Root, tokens);
  // Truncated is true when the text ended with a group still open.
  Truncated = tokens.Unclosed() > 0;
  TRtfTables tables(tokens);
  Colors = std::move(tables.Colors);
  Fonts = std::move(tables.Fonts);
}

const std::string& TRtfDocument::Color(std::int32_t index) const { return ColorAt(Colors, index); }

}  // namespace orbuno::rtf2html
