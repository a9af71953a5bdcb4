/*
 * Reads INI text by keeping views into the bytes rather than copying them. Read makes a single
 * pass that splits the text into sections. For each section it stores the byte ranges of its
 * bodies (a repeated header adds another body) and a count of key lines. Section names are merged
 * case-insensitively through an open-addressing table of 1-based indices into sections_. Key lines
 * are parsed only when an EntryIterator walks a section's bodies, so a key lookup is a linear
 * scan. Parse owns the bytes in a shared string; Over views the caller's bytes.
 */
#include "engine/IniFile.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace orbuno::engine {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
// CR and LF are absent because IniLines splits lines on them.
constexpr std::string_view kBlanks = " \t\v\f";

// Folds ASCII letters only; bytes at or above 0x80 compare as they are.
unsigned char FoldCase(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return (byte >= 'A' && byte <= 'Z') ? static_cast<unsigned char>(byte - 'A' + 'a') : byte;
}

std::string_view Trim(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(kBlanks);
  // Example: "  a b \t" gives "a b", and an all-blank line gives the empty view.
  return text.substr(first, last - first + 1);
}

std::string_view Unquote(std::string_view value) {
  // The same quote character must sit at both ends, with at least two characters. So "'x'" gives
  // x, while "\"x'" and a lone quote stay as they are.
  const bool quoted = value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                      value.back() == value.front();
  return quoted ? value.substr(1, value.size() - 2) : value;
}

const char* Find(const char* from, const char* end, char c) {
  // Returns end when c is absent, so callers can always take min of the results.
  const void* found = std::memchr(from, c, static_cast<std::size_t>(end - from));
  return found != nullptr ? static_cast<const char*>(found) : end;
}

// What one line is to the reader.
enum class LineKind { Skip, Header, Key };

// A header's name, or nothing when the (trimmed) line is no header.
std::optional<std::string_view> HeaderName(std::string_view line) {
  if (line.empty() || line.front() != '[') return std::nullopt;
  // The last "]" closes the name. For example, "[ Names ] x" gives "Names".
  const std::size_t close = line.rfind(']');
  if (close == std::string_view::npos) return std::nullopt;
  return Trim(line.substr(1, close - 1));
}

// Tells the kind of a line from its first characters only: a key line is
// any other line whose name (the text before "=") is not empty.
LineKind KindOf(std::string_view line) {
  const std::size_t first = line.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return LineKind::Skip;
  const char c = line[first];
  // A ";" comment or an empty name before "=" is skipped.
  if (c == ';' || c == '=') return LineKind::Skip;
  // "[" counts as a header only with a later "]". Otherwise, for example "[abc", it is a key line,
  // as is any line without "=".
  if (c == '[' && line.find(']', first) != std::string_view::npos) return LineKind::Header;
  return LineKind::Key;
}

IniEntry KeyOf(std::string_view line) {
  line = Trim(line);
  const std::size_t equals = line.find('=');
  // Without "=", the whole trimmed line is the name and the value is absent. For example, " a = 'b
  // c' " gives name a and value b c.
  IniEntry entry{Trim(line.substr(0, equals)), std::nullopt};
  if (equals != std::string_view::npos) entry.value = Unquote(Trim(line.substr(equals + 1)));
  return entry;
}

}  // namespace

std::size_t FoldedHash::operator()(std::string_view name) const noexcept {
  // FNV-1a over the folded bytes, in the width of size_t.
  constexpr bool kWide = sizeof(std::size_t) == 8;
  constexpr auto kBasis = static_cast<std::size_t>(kWide ? 14695981039346656037ull : 2166136261ull);
  constexpr auto kPrime = static_cast<std::size_t>(kWide ? 1099511628211ull : 16777619ull);
  std::size_t hash = kBasis;
  for (const char c : name) {
    // The bytes are folded before hashing, so names equal under FoldedEqual hash alike. SlotOf
    // relies on this.
    hash ^= FoldCase(c);
    hash *= kPrime;
  }
  return hash;
}

bool FoldedEqual::operator()(std::string_view a, std::string_view b) const noexcept {
  // Lengths are compared first, so the byte loop runs only on equal lengths.
  return a.size() == b.size() &&
         std::ranges::equal(a, b, [](char x, char y) { return FoldCase(x) == FoldCase(y); });
}

IniLines::IniLines(std::string_view text) : pos_(text.data()), end_(text.data() + text.size()) {}

bool IniLines::Next(std::string_view& line) {
  if (pos_ == end_) return false;
  // The next CR and the next LF are each searched for once and kept until
  // passed, so a file with one kind of line end is scanned once.
  if (nextCr_ == nullptr || nextCr_ < pos_) nextCr_ = Find(pos_, end_, '\r');
  if (nextLf_ == nullptr || nextLf_ < pos_) nextLf_ = Find(pos_, end_, '\n');
  const char* lineEnd = std::min(nextCr_, nextLf_);
  line = std::string_view(pos_, static_cast<std::size_t>(lineEnd - pos_));
  pos_ = lineEnd;
  // A line may end in CR, LF or CRLF. For example, "a\r\nb" gives "a" then "b", and "a\n\n" gives
  // "a" then "". Text ending in a line end yields no extra empty line.
  if (pos_ != end_) pos_ += (*pos_ == '\r' && pos_ + 1 != end_ && pos_[1] == '\n') ? 2 : 1;
  return true;
}

IniSection::EntryIterator::EntryIterator(const IniSection& section)
    : section_(&section), lines_(section.Body(0)) {
  // Moves to the first key line of body 0, or to the end at once.
  Settle();
}

IniSection::EntryIterator& IniSection::EntryIterator::operator++() {
  Settle();
  return *this;
}

void IniSection::EntryIterator::Settle() {
  std::string_view line;
  while (true) {
    while (lines_.Next(line)) {
      // A body holds no header lines: they end it.
      if (KindOf(line) != LineKind::Key) continue;
      entry_ = KeyOf(line);
      return;
    }
    // When a body runs out, the next one is tried. section_ becomes null once every body is used.
    if (++body_ >= section_->BodyCount()) {
      section_ = nullptr;
      return;
    }
    lines_ = IniLines(section_->Body(body_));
  }
}

std::optional<IniEntry> IniSection::Find(std::string_view key) const {
  for (const IniEntry& entry : Entries()) {
    // Returns the first match in file order, ignoring case. Later duplicates are not seen.
    if (FoldedEqual{}(entry.name, key)) return entry;
  }
  return std::nullopt;
}

IniFile IniFile::Parse(std::string bytes) {
  IniFile ini;
  // The bytes are moved into a shared string, so copies of this IniFile keep the text that the
  // views point into.
  ini.text_ = std::make_shared<const std::string>(std::move(bytes));
  ini.Read(*ini.text_);
  return ini;
}

IniFile IniFile::Over(std::string_view bytes) {
  IniFile ini;
  ini.Read(bytes);
  return ini;
}

void IniFile::Read(std::string_view text) {
  IniLines firstLines(text);
  // firstLine_ is taken before the UTF-8 mark is removed, so it keeps the mark.
  firstLines.Next(firstLine_);
  if (text.starts_with(kUtf8Bom)) text.remove_prefix(kUtf8Bom.size());

  // One pass: each header opens (or carries on) a section whose body runs
  // from the next line to the next header; key lines are only counted.
  IniSection* current = nullptr;
  const char* bodyStart = nullptr;
  // The first body goes to body_. Each later body of a repeated header goes to moreBodies_. For
  // example, in "[A]\nx=1\n[B]\n[A]\ny=2", A has two bodies.
  const auto closeBody = [&](const char* at) {
    if (current == nullptr) return;
    const std::string_view body(bodyStart, static_cast<std::size_t>(at - bodyStart));
    if (current->body_.data() == nullptr) {
      current->body_ = body;
    } else {
      current->moreBodies_.push_back(body);
    }
  };
  IniLines lines(text);
  std::string_view line;
  while (lines.Next(line)) {
    const LineKind kind = KindOf(line);
    // Key lines before the first header belong to no section and are dropped.
    if (kind == LineKind::Key && current != nullptr) ++current->keys_;
    if (kind != LineKind::Header) continue;
    // The current body ends where this header line starts.
    closeBody(line.data());
    // KindOf already found "[" and a later "]", so HeaderName cannot fail on the trimmed line.
    current = &sections_[OpenSection(*HeaderName(Trim(line)))];
    bodyStart = lines.Rest();
  }
  closeBody(text.data() + text.size());
  // A section whose header ended the file has an empty body.
  for (IniSection& section : sections_) {
    // Gives every section a non-null empty view at the end of the text.
    if (section.body_.data() == nullptr) section.body_ = std::string_view(text.data() + text.size(), 0);
  }
}

std::size_t IniFile::SlotOf(std::string_view name) const {
  // The mask needs a power-of-two table. Slots hold index + 1, with 0 meaning empty. Probing ends
  // because the table is at most half full.
  const std::size_t mask = slots_.size() - 1;
  std::size_t slot = FoldedHash{}(name) & mask;
  while (slots_[slot] != 0 && !FoldedEqual{}(sections_[slots_[slot] - 1].name_, name)) slot = (slot + 1) & mask;
  return slot;
}

std::size_t IniFile::OpenSection(std::string_view name) {
  // With no table yet, the slot is a placeholder: the first insert takes the Rehash branch, since
  // 2 > 0.
  const std::size_t slot = slots_.empty() ? 0 : SlotOf(name);
  if (!slots_.empty() && slots_[slot] != 0) return slots_[slot] - 1;
  // Keeps index + 1 within uint32 while 0 stays free to mean empty.
  if (sections_.size() >= std::numeric_limits<std::uint32_t>::max() - 1) {
    throw std::length_error("too many sections in an INI file");
  }
  sections_.emplace_back().name_ = name;
  // Keeps the table at most half full. Growth starts at 16 and doubles, and Rehash also places the
  // new section. For example, a 9th section in 16 slots grows the table to 32.
  if (sections_.size() * 2 > slots_.size()) {
    Rehash(std::max<std::size_t>(16, slots_.size() * 2));
  } else {
    slots_[slot] = static_cast<std::uint32_t>(sections_.size());
  }
  return sections_.size() - 1;
}

void IniFile::Rehash(std::size_t slotCount) {
  slots_.assign(slotCount, 0);
  const std::size_t mask = slotCount - 1;
  for (std::size_t i = 0; i < sections_.size(); ++i) {
    std::size_t slot = FoldedHash{}(sections_[i].name_) & mask;
    while (slots_[slot] != 0) slot = (slot + 1) & mask;
    slots_[slot] = static_cast<std::uint32_t>(i + 1);
  }
}

const IniSection* IniFile::FindSection(std::string_view name) const {
  if (slots_.empty()) return nullptr;
  const std::uint32_t found = slots_[SlotOf(name)];
  return found == 0 ? nullptr : &sections_[found - 1];
}

bool IniFile::HasSection(std::string_view name) const {
  const IniSection* section = FindSection(name);
  // A section with no key lines counts as absent.
  return section != nullptr && !section->Entries().empty();
}

std::optional<std::string> IniFile::ReadValue(std::string_view section, std::string_view key) const {
  const IniSection* found = FindSection(section);
  const std::optional<IniEntry> entry = found != nullptr ? found->Find(key) : std::nullopt;
  if (!entry || !entry->value) return std::nullopt;
  // Copies at most kMaxValueLength bytes. A key without "=" gives nothing.
  return std::string(entry->value->substr(0, kMaxValueLength));
}

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view defaultValue) const {
  // The default is used when the section, the key or its value is absent.
  return ReadValue(section, key).value_or(std::string(defaultValue));
}

}  // namespace orbuno::engine
