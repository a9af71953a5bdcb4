#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace orbuno::engine {

// Case-insensitive hashing and comparison of INI names. Names are bytes in
// the ANSI code page; only the ASCII letters fold.
struct FoldedHash {
  std::size_t operator()(std::string_view name) const noexcept;
};
struct FoldedEqual {
  bool operator()(std::string_view a, std::string_view b) const noexcept;
};

// One key line of a section. A line without "=" is a key with no value:
// the profile reader lists it among the section's keys, but reading it
// gives the default.
struct IniEntry {
  std::string_view name;
  std::optional<std::string_view> value;
};

class IniSection {
 public:
  std::string_view Name() const { return name_; }
  // Every key line in file order, a name that repeats included: the
  // section's lines as the profile reader lists them.
  const std::vector<IniEntry>& Entries() const { return entries_; }
  // The first line with this key name (any letter case), or null.
  const IniEntry* Find(std::string_view key) const;

 private:
  friend class IniFile;
  // Builds the lookup by name once all lines are read; the first line of a
  // name wins.
  void IndexNames();

  std::string_view name_;
  std::vector<IniEntry> entries_;
  std::unordered_map<std::string_view, std::size_t, FoldedHash, FoldedEqual> firstByName_;
};

// An INI file read once from its bytes, with the syntax of the Windows
// profile reader:
//   - lines end at CR, LF or CR LF;
//   - blanks at both ends of a line and around the first "=" are dropped;
//   - empty lines and lines starting with ";" are skipped;
//   - a line starting with "[" and holding a "]" opens the section named by
//     the text between the "[" and the last "]", blanks at its ends dropped;
//     a header that repeats an earlier name (in any letter case) carries on
//     that section;
//   - any other line inside a section is a key: the text before the first
//     "=" is its name, the rest its value; a line whose name is empty is
//     skipped, and so are the lines before the first section;
//   - a value enclosed in a pair of matching quotes (" or ') loses them;
//   - a leading UTF-8 byte-order mark is not part of the first section
//     header, though FirstLine() still shows it.
// Names compare without regard to case. Any byte sequence is accepted.
class IniFile {
 public:
  static constexpr std::size_t kMaxValueLength = 2047;

  static IniFile Parse(std::string bytes);

  // The sections in file order, each with its key lines in file order. A
  // section header without keys is listed too.
  const std::vector<IniSection>& Sections() const { return sections_; }
  const IniSection* FindSection(std::string_view name) const;
  // True when the section exists and holds at least one key.
  bool HasSection(std::string_view name) const;

  // The value of the first line with this key, cut to kMaxValueLength
  // bytes; nothing when the section or key is missing or the key has no
  // value.
  std::optional<std::string> ReadValue(std::string_view section, std::string_view key) const;
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view defaultValue) const;

  // The first line of the file exactly as stored (a byte-order mark
  // included), without its line end.
  std::string_view FirstLine() const { return firstLine_; }

 private:
  static constexpr std::size_t kNoSection = static_cast<std::size_t>(-1);

  std::size_t OpenSection(std::string_view name);
  // Adds one line of the file; `current` is the index of the section the
  // line belongs to and follows the section headers.
  void AddLine(std::string_view line, std::size_t& current);

  std::shared_ptr<const std::string> text_;
  std::string_view firstLine_;
  std::vector<IniSection> sections_;
  std::unordered_map<std::string_view, std::size_t, FoldedHash, FoldedEqual> sectionByName_;
};

}  // namespace orbuno::engine
