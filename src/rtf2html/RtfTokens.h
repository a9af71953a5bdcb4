// The RTF text read once into a flat list of groups, control words and text
// runs: twelve bytes per element and no heap block of its own. The element
// tree (TRtfGroup::Parse) is built from it, and the converter walks it
// directly. Also the colour and font tables and the picture files, which
// both forms share.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/memory/large_buffers.h"
#include "rtf2html/RtfClasses.h"

namespace orbuno::rtf2html {

// Elements are numbered in reading order. Element 0 is the whole text as
// one group; a group's elements follow it up to its End.
class TRtfTokens {
 public:
  using Index = std::uint32_t;

  // Reads the text; the control words view it, so it must outlive this.
  explicit TRtfTokens(std::string_view rtf);

  Index Count() const { return static_cast<Index>(FTokens.size()); }
  bool IsText(Index i) const { return FTokens[i].Type() == Kind::Text || FTokens[i].Type() == Kind::CopiedText; }
  // Control words and the control symbols "~", "_" and "-", which are
  // named by their character and take no parameter.
  bool IsWord(Index i) const { return FTokens[i].Type() == Kind::Word || FTokens[i].Type() == Kind::Symbol; }
  bool IsSymbol(Index i) const { return FTokens[i].Type() == Kind::Symbol; }
  bool IsGroup(Index i) const { return FTokens[i].Type() == Kind::Group; }
  // The raw bytes that follow a "bin" word: data, not text.
  bool IsBinary(Index i) const { return FTokens[i].Type() == Kind::Binary; }

  // A text run's characters, or binary data's bytes.
  std::string_view Text(Index i) const {
    const std::string_view chars = FTokens[i].Type() == Kind::CopiedText ? std::string_view(FTexts) : FRtf;
    return chars.substr(FTokens[i].Start, FTokens[i].Length);
  }
  // A control word: its name, its parameter and the delimiter the reader
  // consumed (0 for none).
  std::string_view Name(Index i) const { return FRtf.substr(FTokens[i].Start, FTokens[i].Length); }
  std::string_view Parameter(Index i) const {
    return FRtf.substr(FTokens[i].Start + FTokens[i].Length, FTokens[i].Extra());
  }
  // The word's text: name and parameter.
  std::string_view WordText(Index i) const {
    return FRtf.substr(FTokens[i].Start, FTokens[i].Length + FTokens[i].Extra());
  }
  char Delimiter(Index i) const { return FTokens[i].Delimiter(); }

  // A group: the index after its last element and its flags.
  Index End(Index group) const { return FTokens[group].Length; }
  bool HasPicture(Index group) const { return (FTokens[group].Extra() & PictureFlag) != 0; }
  bool HasRowDef(Index group) const { return (FTokens[group].Extra() & RowDefFlag) != 0; }
  bool HasLastRow(Index group) const { return (FTokens[group].Extra() & LastRowFlag) != 0; }

  // The number of groups the text left open: they end with the text.
  Index Unclosed() const { return FUnclosed; }

  // The element after `i` in the same group: groups are stepped over.
  Index Next(Index i) const { return IsGroup(i) ? End(i) : i + 1; }
  // The group named by its first word, among the elements of the text's
  // first group.
  std::optional<Index> FindDestination(std::string_view name) const;
  // The last text run of a group; empty when there is none.
  std::string_view LastText(Index group) const;
  // A picture group's description, from its words.
  TRtfPictureInfo PictureInfo(Index group) const;
  // A picture group's data: the bytes of its last "bin" word, else the
  // hexadecimal digits of its last text run.
  TPictureData PictureData(Index group) const;

 private:
  friend class TokenReader;
  enum class Kind : std::uint8_t { Text, CopiedText, Word, Symbol, Group, Binary };
  static constexpr std::uint32_t PictureFlag = 1, RowDefFlag = 2, LastRowFlag = 4;

  // Text and Binary: Start and Length in the RTF text; CopiedText: in FTexts. Word:
  // the name at Start in the RTF text, Length long, then Extra characters
  // of parameter; Symbol: its character at Start. Group: Length is its End,
  // Extra its flags. Twelve bytes: the kind, the delimiter and Extra share
  // one word.
  struct Token {
    static constexpr std::uint32_t MostExtra = (1u << 21) - 1;
    Token(Kind type, char delimiter, std::uint32_t start, std::uint32_t length, std::uint32_t extra)
        : Start(start), Length(length),
          Bits(static_cast<std::uint32_t>(type) | static_cast<std::uint32_t>(static_cast<unsigned char>(delimiter)) << 3 |
               extra << 11) {}
    Kind Type() const { return static_cast<Kind>(Bits & 7); }
    void SetType(Kind type) { Bits = (Bits & ~7u) | static_cast<std::uint32_t>(type); }
    char Delimiter() const { return static_cast<char>((Bits >> 3) & 0xFF); }
    std::uint32_t Extra() const { return Bits >> 11; }
    void AddFlags(std::uint32_t flags) { Bits |= flags << 11; }

    std::uint32_t Start;
    std::uint32_t Length;
    std::uint32_t Bits;
  };
  static_assert(sizeof(Token) == 12);

  std::string_view FRtf;
  // Both can be large and are filled at once: their storage may be backed
  // by large pages.
  std::vector<Token, platform::LargeAllocator<Token>> FTokens;
  std::basic_string<char, std::char_traits<char>, platform::LargeAllocator<char>> FTexts;  // the characters of the copied text runs, one after the other
  std::vector<Index> FOuterGroups;  // the groups among the elements of the text's first group
  Index FUnclosed = 0;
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
// extension that tells its format; returns the path written, empty when
// the picture was skipped. Bitmaps and metafiles may take up to
// `pixelsLeft` pixels, which their own lower; past that a metafile is
// written as it stands and a bitmap skipped. Data that cannot be decoded
// skips the picture too; `warning` (when given) says why. Only a file that
// cannot be written is an error.
std::string WritePicture(const TRtfPictureInfo& info, const TPictureData& data, const std::string& baseName,
                         const std::string& number, std::int64_t& pixelsLeft, std::string* warning);

}  // namespace orbuno::rtf2html
