#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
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

// The lines of a text, split at CR, LF or CR LF.
class IniLines {
 public:
  explicit IniLines(std::string_view text);
  // The next line without its line end; false at the end of the text.
  bool Next(std::string_view& line);
  // Where the next line starts.
  const char* Rest() const { return pos_; }

 private:
  const char* pos_;
  const char* end_;
  const char* nextCr_ = nullptr;  // the next CR at or after pos_, end_ when none
  const char* nextLf_ = nullptr;
};

class IniSection {
 public:
  // The section's key lines in file order, read from the file's text as
  // they are walked: nothing is kept per line.
  class EntryIterator {
   public:
    using value_type = IniEntry;
    using difference_type = std::ptrdiff_t;
    EntryIterator() = default;
    explicit EntryIterator(const IniSection& section);
    const IniEntry& operator*() const { return entry_; }
    const IniEntry* operator->() const { return &entry_; }
    EntryIterator& operator++();
    void operator++(int) { ++*this; }
    bool operator==(std::default_sentinel_t) const { return section_ == nullptr; }

   private:
    // Moves to the first key line from the current place on.
    void Settle();
    const IniSection* section_ = nullptr;
    std::size_t body_ = 0;  // which of the section's bodies is being read
    IniLines lines_{{}};
    IniEntry entry_;
  };
  class EntryRange {
   public:
    EntryIterator begin() const { return EntryIterator(*section_); }
    std::default_sentinel_t end() const { return {}; }
    std::size_t size() const { return section_->keys_; }
    bool empty() const { return section_->keys_ == 0; }

   private:
    friend class IniSection;
    explicit EntryRange(const IniSection& section) : section_(&section) {}
    const IniSection* section_;
  };

  std::string_view Name() const { return name_; }
  // Every key line in file order, a name that repeats included: the
  // section's lines as the profile reader lists them.
  EntryRange Entries() const { return EntryRange(*this); }
  // The first line with this key name (any letter case), or nothing. Walks
  // the section's lines.
  std::optional<IniEntry> Find(std::string_view key) const;

 private:
  friend class IniFile;
  std::string_view Body(std::size_t i) const { return i == 0 ? body_ : moreBodies_[i - 1]; }
  std::size_t BodyCount() const { return 1 + moreBodies_.size(); }

  std::string_view name_;
  std::string_view body_;                     // the lines after its first header, up to the next header
  std::vector<std::string_view> moreBodies_;  // the same after each later header of its name
  std::size_t keys_ = 0;                      // the key lines in all its bodies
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
// Besides the text, the reader keeps a few words per section and none per
// key line: a file of millions of lines costs little more than its bytes.
class IniFile {
 public:
  static constexpr std::size_t kMaxValueLength = 2047;

  static IniFile Parse(std::string bytes);
  // A reader over bytes it does not own: they must outlive it and its copies.
  static IniFile Over(std::string_view bytes);

  // The sections in file order, each with its key lines in file order. A
  // section header without keys is listed too. (A deque: growing it moves
  // nothing, so a file of millions of sections needs no second copy.)
  const std::deque<IniSection>& Sections() const { return sections_; }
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
  void Read(std::string_view text);
  // The slot of the section of this name, else the free slot where it would
  // go; there must be slots.
  std::size_t SlotOf(std::string_view name) const;
  std::size_t OpenSection(std::string_view name);
  void Rehash(std::size_t slotCount);

  std::shared_ptr<const std::string> text_;
  std::string_view firstLine_;
  std::deque<IniSection> sections_;
  // Open addressing over folded names: a section's index + 1, 0 when free.
  std::vector<std::uint32_t> slots_;
};

}  // namespace orbuno::engine
