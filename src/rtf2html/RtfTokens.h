// The RTF text read in place. A first pass finds the groups (where each one
// starts and ends, and its picture and row flags) and raises the reader's
// errors; after it, the elements of a group (control words, text runs, the
// groups in it) are read from the text itself whenever they are walked, so
// that nothing is kept per word or run and memory follows the number of
// groups, not the size of the text. The element tree (TRtfGroup::Parse) is
// built from this, and the converter walks it directly. Also the colour and
// font tables and the picture files, which both forms share.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/new_file.h"
#include "rtf2html/RtfClasses.h"

namespace orbuno::rtf2html {

// The reader's own pieces, shared with the converter's inner loop.
namespace reader {

// The reader's character classes, one table lookup each.
enum CharClass : std::uint8_t {
  NameChar = 1,
  ParameterChar = 2,
  TextEnd = 4,
  KeptDelimiter = 8,
  Structure = 16,
  Replacement = 32,
};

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
  // a "\uN" word's delimiter that stands in for its character: no blank,
  // and nothing the word would keep or read as its own
  for (std::size_t c = 0; c < classes.size(); ++c) {
    if ((classes[c] & (NameChar | ParameterChar | KeptDelimiter)) == 0 && c != ' ' && c != '\r' && c != '\n') {
      classes[c] |= Replacement;
    }
  }
  return classes;
}();

inline bool Is(char c, std::uint8_t classes) { return (CharClasses[static_cast<unsigned char>(c)] & classes) != 0; }
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Where a "\uN" word at `pos` ends when the character after its number
// is its delimiter and not a blank, as the lexer reads it: that character
// stands in for it; 0 for anything else. The common case of a text
// written by a rich-edit control, read here without the lexer's record.
[[gnu::always_inline]] inline std::size_t UnicodeWordEnd(std::string_view text, std::size_t pos) {
  const std::size_t size = text.size();
  if (pos + 3 >= size || text[pos] != '\\' || text[pos + 1] != 'u') return 0;
  std::size_t end = text[pos + 2] == '-' ? pos + 3 : pos + 2;
  while (end < size && IsDigit(text[end])) ++end;
  if (end == pos + 2 || end >= size || !Is(text[end], Replacement)) return 0;
  return end + 1;
}

}  // namespace reader

class TRtfTokens {
 public:
  // A position in the text.
  using Index = std::uint32_t;
  // A group by its number: 0 is the whole text, the others count in the
  // order their "{" stand in the text.
  using Group = std::uint32_t;

  // Unicode: a "\\uN" word with the one character after it that stands
  // in for older readers (as a rich-edit control writes all but ASCII);
  // read only when asked for. The words like it that follow it are read
  // with UnicodeWordAt.
  enum class Type : std::uint8_t { Text, Word, Symbol, Group, Unicode, End };

  // One element, as read at a position.
  struct Item {
    Type type = Type::End;
    Index next = 0;  // where the element after it in the same group starts
    // Text: its characters (valid until the next Read); Word: its name;
    // Symbol ("~", "_", "-"): its character; Unicode: the word as written.
    std::string_view text;
    std::string_view parameter;  // Word: "-" and digits as written, empty for none
    std::string_view data;       // Word "bin" with a count: the bytes after it
    char delimiter = 0;          // Word: the character consumed as its delimiter, 0 for none
    Group group = 0;             // Group: its number

    // A word's name and parameter as they stand in the text.
    std::string_view WordText() const { return {text.data(), text.size() + parameter.size()}; }
  };

  // Reads the text's groups; the elements view the text, so it must
  // outlive this. Raises the reader's errors.
  explicit TRtfTokens(std::string_view rtf);

  // Where a group's elements start.
  Index Start(Group group) const { return FGroups[group].Start; }
  bool HasPicture(Group group) const { return (FGroups[group].Flags & PictureFlag) != 0; }
  bool HasRowDef(Group group) const { return (FGroups[group].Flags & RowDefFlag) != 0; }
  bool HasLastRow(Group group) const { return (FGroups[group].Flags & LastRowFlag) != 0; }

  // The element of `group` at `position` (a Start or an Item's next);
  // Type::End when the group has no more. With `unicodeRuns`, a "\\uN"
  // word that ends in a character other than a blank comes as a Unicode
  // element (its number as its parameter, that character its delimiter).
  Item Read(Index position, Group group, bool unicodeRuns = false) const;
  // Such a "\\uN" word at `position` among the elements of `group`, read
  // without the lexer: the words of a run side by side cost little more
  // than their characters. `next` is 0 where no such word stands.
  struct UnicodeWord {
    std::string_view number;  // "-" and digits as written
    char delimiter = 0;
    Index next = 0;
  };
  UnicodeWord UnicodeWordAt(Index position, Group group) const {
    const std::size_t end = reader::UnicodeWordEnd(FRtf, position);
    if (end == 0 || end > FGroups[group].Close) return {};  // a word cannot end past the group's "}"
    return {std::string_view(FRtf.data() + position + 2, end - 3 - position), FRtf[end - 1], static_cast<Index>(end)};
  }
  // Each element of a group in order, nested groups as one element each.
  template <typename Visit>
  void ForEach(Group group, Visit visit) const {
    for (Index position = Start(group);;) {
      const Item item = Read(position, group);
      if (item.type == Type::End) return;
      position = item.next;
      visit(item);
    }
  }

  // The number of groups the text left open: they end with it.
  Index Unclosed() const { return FUnclosed; }

  // The text's first group, when its first element is one.
  std::optional<Group> OuterGroup() const { return FOuter; }
  // The group named by its first word, among the elements of the text's
  // first group.
  std::optional<Group> FindDestination(std::string_view name) const;
  // The last text run of a group; empty when there is none.
  std::string LastText(Group group) const;
  // A picture group's description, from its words.
  TRtfPictureInfo PictureInfo(Group group) const;
  // A picture group's data: the bytes of its last "bin" word, else the
  // hexadecimal digits of its last text run (copied into `storage`).
  TPictureData PictureData(Group group, std::string& storage) const;

 private:
  friend class GroupReader;
  static constexpr std::uint8_t PictureFlag = 1, RowDefFlag = 2, LastRowFlag = 4;

  // Elements lie in [Start, Close); End is where the element after the
  // group starts (after its "}", or the text's end for one left open).
  struct GroupRecord {
    Index Start;
    Index Close;
    Index End;
    std::uint8_t Flags;
  };

  Group GroupAt(Index brace) const;  // the group whose "{" stands there

  std::string_view FRtf;
  std::vector<GroupRecord> FGroups;  // by number
  std::vector<Group> FOuterGroups;   // the groups among the elements of the text's first group
  std::optional<Group> FOuter;
  Index FUnclosed = 0;
  mutable std::string FScratch;  // the characters of a run that the text does not hold side by side
};

// Letters, "*", "-" and digits: the characters of a control word.
bool IsWordChar(char c);

// The length of a control word's name (letters and "*"); the rest of the
// word is its parameter ("-" and digits). Raises the reader's errors for
// a word of any other shape.
std::size_t ControlWordNameLength(std::string_view word);

// The colour and font tables of a read text.
struct TRtfTables {
  explicit TRtfTables(const TRtfTokens& tokens);

  std::vector<std::string> Colors;
  TNameValueList Fonts;
};

// The colour table entry at an index; raises a list index error outside it.
const std::string& ColorAt(const std::vector<std::string>& colors, std::int32_t index);

// Pictures. A picture word sets its field of the description.
void NotePictureWord(TRtfPictureInfo& info, std::string_view name, std::string_view parameter);
// Decodes the picture data and writes the image to BaseName + Number + an
// extension that tells its format, added to `files` (written aside, it goes
// into place when they are committed); returns its path, empty when
// the picture was skipped. Bitmaps and metafiles may take up to
// `pixelsLeft` pixels, which their own lower; past that a metafile is
// written as it stands and a bitmap skipped. Data that cannot be decoded
// skips the picture too; `warning` (when given) says why. Only a file that
// cannot be written is an error.
std::string WritePicture(const TRtfPictureInfo& info, const TPictureData& data, platform::NewFiles& files,
                         const std::string& baseName, const std::string& number, std::int64_t& pixelsLeft,
                         std::string* warning);

}  // namespace orbuno::rtf2html
