// HTML document model and writer: tags, text nodes and attributes, written
// out as one string, plus the clean-up passes over tables.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rtf2html/Convert.h"
#include "rtf2html/HtmlArena.h"

namespace orbuno::rtf2html {

class THtmlTag;
class THtmlText;
class THtmlMarkup;

// An owning list of nodes or attributes.
template <typename T>
using TOwnedList = std::vector<std::unique_ptr<T>, TArenaAllocator<std::unique_ptr<T>>>;

// Receives HTML text piece by piece, in order.
using THtmlSink = std::function<void(std::string_view)>;

// `s` with "&", "<" and ">" escaped, and also '"' when `inAttribute`.
void AppendEscaped(std::string& out, std::string_view s, bool inAttribute);

// Room in `out` for `more` bytes after what it holds. It grows at least
// twofold, so that appending stays linear, and once large its memory is
// marked as soon filled (the system may back it with large pages).
void ReserveHtml(std::string& out, std::size_t more);

class THtmlElement {
 public:
  THtmlElement(const THtmlElement&) = delete;
  THtmlElement& operator=(const THtmlElement&) = delete;
  virtual ~THtmlElement() = default;

  static void* operator new(std::size_t size) { return THtmlArena::Allocate(size); }
  static void operator delete(void* memory, std::size_t size) noexcept { THtmlArena::Free(memory, size); }

  // The node's full HTML text.
  virtual std::string GetHtml() const;
  // Appends the node's full HTML text to `out`.
  virtual void WriteHtml(std::string& out) const = 0;
  // A one-level outline of the node.
  virtual std::string GetOutline() const = 0;

  THtmlTag* Parent() const { return FParent; }
  // Moves the node from the tag that holds it to `parent`, appending it
  // there. Raises "Cannot set self to parent" when `parent` is the node
  // itself or lies inside it.
  void SetParent(THtmlTag& parent);
  // Takes the node out of its parent's children; the caller owns it then.
  std::unique_ptr<THtmlElement> Detach();

  // Cheap type tests: the node as that class, or nullptr.
  const THtmlTag* AsTag() const;
  THtmlTag* AsTag();
  const THtmlText* AsText() const;
  THtmlText* AsText();
  const THtmlMarkup* AsMarkup() const;
  THtmlMarkup* AsMarkup();

 protected:
  enum class Kind : std::uint8_t { Other, Text, Markup, Tag };
  THtmlElement() : FKind(Kind::Other) {}
  explicit THtmlElement(Kind kind) : FKind(kind) {}

 private:
  friend class THtmlTag;
  THtmlTag* FParent = nullptr;
  Kind FKind;
};

// Text: written with "&", "<" and ">" escaped.
class THtmlText : public THtmlElement {
 public:
  explicit THtmlText(std::string text) : THtmlElement(Kind::Text), Text(std::move(text)) {}
  void WriteHtml(std::string& out) const override;
  std::string GetOutline() const override { return GetHtml(); }
  void Append(std::string_view s) { Text += s; }

  std::string Text;
};

// Markup the converter makes itself (an image tag, "&nbsp;"): written as it
// stands.
class THtmlMarkup : public THtmlElement {
 public:
  explicit THtmlMarkup(std::string markup) : THtmlElement(Kind::Markup), Text(std::move(markup)) {}
  void WriteHtml(std::string& out) const override { out += Text; }
  std::string GetOutline() const override { return Text; }
  void Append(std::string_view s) { Text += s; }

  std::string Text;
};

class THtmlAttribute {
 public:
  explicit THtmlAttribute(std::string name) : Name(std::move(name)) {}
  virtual ~THtmlAttribute() = default;

  static void* operator new(std::size_t size) { return THtmlArena::Allocate(size); }
  static void operator delete(void* memory, std::size_t size) noexcept { THtmlArena::Free(memory, size); }
  virtual std::string GetName() const { return Name; }
  virtual void SetName(std::string name) { Name = std::move(name); }
  virtual std::string GetValue() const { return Value; }
  virtual void SetValue(std::string value) { Value = std::move(value); }

  std::string Name;
  std::string Value;
};

// The "style" attribute as a list of properties.
class THtmlTagStyle : public THtmlAttribute {
 public:
  THtmlTagStyle() : THtmlAttribute("style") {}
  std::string GetName() const override { return "style"; }
  // " name: value;" for every property, in order.
  std::string GetValue() const override;
  virtual void Add(std::unique_ptr<THtmlAttribute> item);

  int Count() const { return static_cast<int>(Items.size()); }
  THtmlAttribute* ItemAt(int i) const { return Items.at(static_cast<std::size_t>(i)).get(); }
  void Delete(int i);
  THtmlAttribute* Find(std::string_view name) const;
  // The property of that name, appended empty on first use.
  THtmlAttribute& Item(std::string_view name);

 private:
  TOwnedList<THtmlAttribute> Items;
};

class THtmlTag : public THtmlElement {
 public:
  explicit THtmlTag(std::string name) : THtmlElement(Kind::Tag), Name(std::move(name)) {}
  ~THtmlTag() override;

  void WriteHtml(std::string& out) const override;
  // Hands the tag's full HTML text to `sink` in pieces of some kilobytes,
  // so that no string of the whole text is built.
  void WriteHtml(const THtmlSink& sink) const;
  std::string GetOutline() const override;
  // Appends "<name attributes>" or "</name>" to `out`.
  void WriteStartTag(std::string& out) const;
  void WriteEndTag(std::string& out) const;
  // Appends the node and becomes its parent; returns its index.
  virtual int AddChild(std::unique_ptr<THtmlElement> node);

  int ChildCount() const { return static_cast<int>(FChildren.size()); }
  THtmlElement* Children(int i) const { return FChildren.at(static_cast<std::size_t>(i)).get(); }
  void DeleteChild(int i);
  // Moves every child, in order, to the end of `other`'s children.
  void MoveChildrenTo(THtmlTag& other);
  // Deletes every child.
  void ClearChildren();

  int AttributeCount() const { return static_cast<int>(FAttributes.size()); }
  THtmlAttribute* Attributes(int i) const { return FAttributes.at(static_cast<std::size_t>(i)).get(); }
  int AddAttribute(std::unique_ptr<THtmlAttribute> attribute);
  void DeleteAttribute(int i);
  THtmlAttribute* FindAttribute(std::string_view name) const;
  std::string AttributeValue(std::string_view name) const;
  THtmlAttribute& NewAttribute(std::string name, std::string value);
  THtmlAttribute& Attribute(std::string_view name);
  THtmlTagStyle& Style();

  // Text, extending the last child when that is text.
  void AddText(std::string_view s);
  // Ready-made markup, extending the last child when that is markup.
  void AddMarkup(std::string_view s);
  // The text of the markup node that AddMarkup would extend, made when
  // there is none; markup may be appended to it directly.
  std::string& MarkupTail();

  // The nearest tag named `name` from this one upwards, not leaving the
  // table or row the search starts in (see the .cpp); nullptr when none.
  THtmlTag* FindEnclosing(std::string_view name);
  // Deletes every childless descendant tag named `name`.
  void RemoveEmpty(std::string_view name);
  // Joins neighbouring one-row tables into the table before them when the
  // cell widths of their rows add up to the same total.
  void MergeTables();

  std::string Name;

 private:
  friend class THtmlElement;
  void Write(std::string& out, const THtmlSink* sink) const;
  std::unique_ptr<THtmlElement> Release(const THtmlElement& child);
  void MergeChildTables();

  TOwnedList<THtmlElement> FChildren;
  TOwnedList<THtmlAttribute> FAttributes;
};

class THtmlDocument : public TConvertedDocument {
 public:
  THtmlTag Root{"html"};
};

inline const THtmlTag* THtmlElement::AsTag() const {
  return FKind == Kind::Tag ? static_cast<const THtmlTag*>(this) : nullptr;
}
inline THtmlTag* THtmlElement::AsTag() { return FKind == Kind::Tag ? static_cast<THtmlTag*>(this) : nullptr; }
inline const THtmlText* THtmlElement::AsText() const {
  return FKind == Kind::Text ? static_cast<const THtmlText*>(this) : nullptr;
}
inline THtmlText* THtmlElement::AsText() { return FKind == Kind::Text ? static_cast<THtmlText*>(this) : nullptr; }
inline const THtmlMarkup* THtmlElement::AsMarkup() const {
  return FKind == Kind::Markup ? static_cast<const THtmlMarkup*>(this) : nullptr;
}
inline THtmlMarkup* THtmlElement::AsMarkup() {
  return FKind == Kind::Markup ? static_cast<THtmlMarkup*>(this) : nullptr;
}

}  // namespace orbuno::rtf2html
