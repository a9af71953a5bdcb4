#include "engine/IniFile.h"

#include <algorithm>

namespace orbuno::engine {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kBlanks = " \t\v\f";

unsigned char FoldCase(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return (byte >= 'A' && byte <= 'Z') ? static_cast<unsigned char>(byte - 'A' + 'a') : byte;
}

std::string_view Trim(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

std::string_view Unquote(std::string_view value) {
  const bool quoted = value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                      value.back() == value.front();
  return quoted ? value.substr(1, value.size() - 2) : value;
}

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// Where the first line of `text` ends (npos when it runs to the end).
std::size_t LineEnd(std::string_view text) {
  const auto end = std::ranges::find_if(text, IsLineEnd);
  return end == text.end() ? std::string_view::npos : static_cast<std::size_t>(end - text.begin());
}

// The length of the line end at the start of `text` (CR LF, CR or LF).
std::size_t LineEndLength(std::string_view text) { return text.starts_with("\r\n") ? 2 : 1; }

}  // namespace

std::size_t FoldedHash::operator()(std::string_view name) const noexcept {
  // FNV-1a over the folded bytes, in the width of size_t.
  constexpr bool kWide = sizeof(std::size_t) == 8;
  constexpr auto kBasis = static_cast<std::size_t>(kWide ? 14695981039346656037ull : 2166136261ull);
  constexpr auto kPrime = static_cast<std::size_t>(kWide ? 1099511628211ull : 16777619ull);
  std::size_t hash = kBasis;
  for (const char c : name) {
    hash ^= FoldCase(c);
    hash *= kPrime;
  }
  return hash;
}

bool FoldedEqual::operator()(std::string_view a, std::string_view b) const noexcept {
  return std::ranges::equal(a, b, [](char x, char y) { return FoldCase(x) == FoldCase(y); });
}

const IniEntry* IniSection::Find(std::string_view key) const {
  const auto found = firstByName_.find(key);
  return found == firstByName_.end() ? nullptr : &entries_[found->second];
}

void IniSection::IndexNames() {
  firstByName_.reserve(entries_.size());
  for (std::size_t i = 0; i < entries_.size(); ++i) firstByName_.try_emplace(entries_[i].name, i);
}

IniFile IniFile::Parse(std::string bytes) {
  IniFile ini;
  ini.text_ = std::make_shared<const std::string>(std::move(bytes));
  std::string_view text = *ini.text_;
  ini.firstLine_ = text.substr(0, LineEnd(text));
  if (text.starts_with(kUtf8Bom)) text.remove_prefix(kUtf8Bom.size());

  std::size_t current = kNoSection;
  while (!text.empty()) {
    const std::size_t end = LineEnd(text);
    ini.AddLine(text.substr(0, end), current);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + LineEndLength(text.substr(end)));
  }
  for (IniSection& section : ini.sections_) section.IndexNames();
  return ini;
}

std::size_t IniFile::OpenSection(std::string_view name) {
  const auto [found, added] = sectionByName_.try_emplace(name, sections_.size());
  if (added) sections_.emplace_back().name_ = name;
  return found->second;
}

void IniFile::AddLine(std::string_view line, std::size_t& current) {
  line = Trim(line);
  if (line.empty() || line.front() == ';') return;
  if (line.front() == '[') {
    const std::size_t close = line.rfind(']');
    if (close != std::string_view::npos) {
      current = OpenSection(Trim(line.substr(1, close - 1)));
      return;
    }
  }
  if (current == kNoSection) return;

  const std::size_t equals = line.find('=');
  IniEntry entry{Trim(line.substr(0, equals)), std::nullopt};
  if (entry.name.empty()) return;
  if (equals != std::string_view::npos) entry.value = Unquote(Trim(line.substr(equals + 1)));

  sections_[current].entries_.push_back(entry);
}

const IniSection* IniFile::FindSection(std::string_view name) const {
  const auto found = sectionByName_.find(name);
  return found == sectionByName_.end() ? nullptr : &sections_[found->second];
}

bool IniFile::HasSection(std::string_view name) const {
  const IniSection* section = FindSection(name);
  return section != nullptr && !section->Entries().empty();
}

std::optional<std::string> IniFile::ReadValue(std::string_view section, std::string_view key) const {
  const IniSection* found = FindSection(section);
  const IniEntry* entry = found != nullptr ? found->Find(key) : nullptr;
  if (entry == nullptr || !entry->value) return std::nullopt;
  return std::string(entry->value->substr(0, kMaxValueLength));
}

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view defaultValue) const {
  return ReadValue(section, key).value_or(std::string(defaultValue));
}

}  // namespace orbuno::engine
