// RTF document model and reader: a tree of groups, control words and text
// runs, the colour and font tables, and the picture groups' image files.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/memory/large_buffers.h"
#include "rtf2html/Convert.h"

namespace orbuno::rtf2html {

class TRtfText;
class TRtfControlWord;
class TRtfGroup;

class TRtfElement {
 public:
  virtual ~TRtfElement() = default;
  // A short readable form of the element.
  virtual std::string AsString() const = 0;

  // Cheap type tests: the element as that class, or nullptr.
  const TRtfText* AsText() const;
  TRtfText* AsText();
  const TRtfControlWord* AsWord() const;
  const TRtfGroup* AsGroup() const;
  TRtfGroup* AsGroup();

 protected:
  enum class Kind : std::uint8_t { Text, ControlWord, Group };
  explicit TRtfElement(Kind kind) : FKind(kind) {}

 private:
  Kind FKind;
};

// One run of plain characters.
class TRtfText : public TRtfElement {
 public:
  explicit TRtfText(std::string text) : TRtfElement(Kind::Text), Text(std::move(text)) {}
  std::string AsString() const override;
  void Append(std::string_view s) { Text += s; }

  std::string Text;
};

// One control word, e.g. "fs20" gives Name "fs" and Parameter "20".
class TRtfControlWord : public TRtfElement {
 public:
  // From the word's text, with or without its leading backslash.
  explicit TRtfControlWord(std::string_view word);
  // A control symbol ("~", "_", "-"): named by its character, without a
  // parameter.
  static std::unique_ptr<TRtfControlWord> Symbol(char symbol);
  std::string AsString() const override;

  std::string Name;
  std::string Parameter;
  // The character the reader consumed as the word's delimiter, 0 for none.
  char Delimiter = 0;
  // "bin" with a parameter N: the N bytes that follow it (fewer where the
  // text ends first), which are data, not text.
  std::string Data;
};

enum class TRtfPictureKind : std::uint8_t { pkNone = 0, pkJpeg = 1, pkBitmap = 2, pkMetafile = 3, pkPng = 4 };

struct TRtfPictureInfo {
  TRtfPictureKind Kind = TRtfPictureKind::pkNone;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::int32_t GoalWidth = 0;
  std::int32_t GoalHeight = 0;
  std::int32_t ScaleX = 0;
  std::int32_t ScaleY = 0;
};

// A picture's data as the RTF holds it: hexadecimal digits, or the raw
// bytes of a "bin" word.
struct TPictureData {
  std::string_view Bytes;
  bool Binary = false;
};

// One brace group; it owns its elements.
class TRtfGroup : public TRtfElement {
 public:
  TRtfGroup() : TRtfElement(Kind::Group) {}
  TRtfGroup(const TRtfGroup&) = delete;
  TRtfGroup& operator=(const TRtfGroup&) = delete;
  ~TRtfGroup() override;

  std::string AsString() const override;
  // Reads the inside of a group (or a whole document) into this group.
  virtual void Parse(std::string_view text);

  int Count() const { return static_cast<int>(Elements.size()); }
  TRtfElement* Items(int i) const { return Elements.at(static_cast<std::size_t>(i)).get(); }
  int Add(std::unique_ptr<TRtfElement> element);
  void Delete(int i);
  void AddText(std::string_view s);
  std::string LastText() const;
  TRtfPictureInfo GetPictureInfo() const;
  // Writes this picture group's image to BaseName + Number + an extension
  // that tells its format; returns the path written. Raises an error with
  // the reason when the picture cannot be written.
  std::string SavePicture(const std::string& baseName, const std::string& number) const;
  TRtfGroup* FindDestination(std::string_view name) const;

  bool HasPicture = false;
  bool HasRowDef = false;
  bool HasLastRow = false;

 private:
  std::vector<std::unique_ptr<TRtfElement>> Elements;
};

// A value list of "name=value" pairs; names match without regard to case.
// Names that are plain numbers (font numbers) are found through an array
// indexed by the number, the others through a hash index.
class TNameValueList {
 public:
  // Stores the pair, replacing an existing one; an empty value removes it.
  void SetValue(std::string_view name, std::string_view value);
  // The value stored under the name; nullptr when there is none.
  const std::string* Find(std::string_view name) const;
  // The position of the pair stored under the name (positions count from
  // 0 in the order first stored, and stay); -1 when there is none.
  int IndexOf(std::string_view name) const;
  // The value at a position from IndexOf.
  const std::string& ValueAt(int index) const { return Pairs.at(static_cast<std::size_t>(index)).second; }
  int Count() const { return Live; }
  // The positions IndexOf can give: 0 to this number less one.
  int Positions() const { return static_cast<int>(Pairs.size()); }
  void Clear();
  // Room for that many pairs.
  void Reserve(std::size_t pairs) { Pairs.reserve(pairs); }

 private:
  // The pair stored under the name, or -1.
  std::int64_t Locate(std::string_view name) const;

  // in the order first stored; a font table can be large
  std::vector<std::pair<std::string, std::string>, platform::LargeAllocator<std::pair<std::string, std::string>>> Pairs;
  std::vector<std::int32_t> Numbered;                      // by number: its pair + 1, 0 for none
  std::unordered_map<std::string, std::size_t> Index;     // other names, lower case: their pair
  int Live = 0;
};

class TRtfDocument : public TConvertedDocument {
 public:
  // Reads the whole RTF text and fills both tables.
  void Parse(std::string_view text);
  TRtfGroup* Header() const { return Root.FindDestination("header"); }
  TRtfGroup* Footer() const { return Root.FindDestination("footer"); }
  // The colour table entry at an index; raises a list index error outside it.
  const std::string& Color(std::int32_t index) const;

  std::vector<std::string> Colors;
  TNameValueList Fonts;
  TRtfGroup Root;
  // The text ended inside a group: it was cut short, and the groups it
  // left open end with it.
  bool Truncated = false;
};

inline const TRtfText* TRtfElement::AsText() const {
  return FKind == Kind::Text ? static_cast<const TRtfText*>(this) : nullptr;
}
inline TRtfText* TRtfElement::AsText() { return FKind == Kind::Text ? static_cast<TRtfText*>(this) : nullptr; }
inline const TRtfControlWord* TRtfElement::AsWord() const {
  return FKind == Kind::ControlWord ? static_cast<const TRtfControlWord*>(this) : nullptr;
}
inline const TRtfGroup* TRtfElement::AsGroup() const {
  return FKind == Kind::Group ? static_cast<const TRtfGroup*>(this) : nullptr;
}
inline TRtfGroup* TRtfElement::AsGroup() { return FKind == Kind::Group ? static_cast<TRtfGroup*>(this) : nullptr; }

}  // namespace orbuno::rtf2html
