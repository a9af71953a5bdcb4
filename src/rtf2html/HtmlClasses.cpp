#include "rtf2html/HtmlClasses.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <climits>
#include <deque>
#include <optional>

#include "platform/memory/large_buffers.h"

namespace orbuno::rtf2html {

using namespace std::string_view_literals;

namespace {

// Characters written as entities, in text and in attribute values.
constexpr std::array<bool, 256> EscapedSet(bool inAttribute) {
  std::array<bool, 256> escaped{};
  for (const char c : {'&', '<', '>'}) escaped[static_cast<unsigned char>(c)] = true;
  escaped['"'] = inAttribute;
  return escaped;
}
constexpr std::array<bool, 256> EscapedInText = EscapedSet(false);
constexpr std::array<bool, 256> EscapedInAttribute = EscapedSet(true);

const char* Entity(char c) {
  switch (c) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    default: return "&quot;";
  }
}

}  // namespace

// Copies the runs between escaped characters in one piece each.
void AppendEscaped(std::string& out, std::string_view s, bool inAttribute) {
  const std::array<bool, 256>& escaped = inAttribute ? EscapedInAttribute : EscapedInText;
  std::size_t runStart = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (!escaped[static_cast<unsigned char>(s[i])]) continue;
    out.append(s.data() + runStart, i - runStart);
    out += Entity(s[i]);
    runStart = i + 1;
  }
  out.append(s.data() + runStart, s.size() - runStart);
}

void ReserveHtml(std::string& out, std::size_t more) {
  if (out.capacity() - out.size() >= more) return;
  const std::size_t size = std::max(out.size() + more, 2 * out.capacity());
  if (size < platform::LargeBufferSize) return out.reserve(size);
  // advised before the text moves in, which is the first touch
  std::string grown;
  grown.reserve(size);
  platform::AdviseLargePages(grown.data(), grown.capacity());
  grown += out;
  out.swap(grown);
}

namespace {

template <typename List>
void CheckIndex(const List& list, int i) {
  if (i < 0 || static_cast<std::size_t>(i) >= list.size()) RaiseIndexError(i);
}

// A "td" with nothing to write shows a blank instead.
bool HasEmptyInside(const THtmlTag& tag) {
  for (int i = 0; i < tag.ChildCount(); ++i) {
    const THtmlElement* child = tag.Children(i);
    if (auto* text = child->AsText(); text != nullptr && text->Text.empty()) continue;
    if (auto* markup = child->AsMarkup(); markup != nullptr && markup->Text.empty()) continue;
    return false;
  }
  return true;
}

// The sum of a row's cell widths; none when a cell has no width (a row
// defined without cell boundaries), as such a row matches no other.
std::optional<std::int64_t> CellWidthTotal(const THtmlTag& row) {
  std::int64_t total = 0;
  for (int i = 0; i < row.ChildCount(); ++i) {
    const THtmlTag* cell = row.Children(i)->AsTag();
    if (cell == nullptr) continue;
    const THtmlAttribute* width = cell->FindAttribute("width");
    constexpr std::int32_t NoWidth = INT32_MIN;
    const std::int32_t value = width == nullptr ? NoWidth : StrToIntDef(width->GetValue(), NoWidth);
    if (value == NoWidth) return std::nullopt;
    total += value;
  }
  return total;
}

}  // namespace

// ---- nodes ----

std::string THtmlElement::GetHtml() const {
  std::string out;
  WriteHtml(out);
  return out;
}

void THtmlElement::SetParent(THtmlTag& parent) {
  if (&parent == FParent) return;
  for (const THtmlTag* tag = &parent; tag != nullptr; tag = tag->FParent) {
    if (tag == this) throw EConvertError("Cannot set self to parent");
  }
  if (FParent == nullptr) throw std::logic_error("only a node held by a tag can move; add others with AddChild");
  parent.AddChild(Detach());
}

std::unique_ptr<THtmlElement> THtmlElement::Detach() {
  return FParent == nullptr ? nullptr : FParent->Release(*this);
}

void THtmlText::WriteHtml(std::string& out) const { AppendEscaped(out, Text, false); }

// ---- attributes ----

std::string THtmlTagStyle::GetValue() const {
  std::string value;
  for (const auto& item : Items) value += " " + item->GetName() + ": " + item->GetValue() + ";";
  return value;
}

void THtmlTagStyle::Add(std::unique_ptr<THtmlAttribute> item) { Items.push_back(std::move(item)); }

void THtmlTagStyle::Delete(int i) {
  CheckIndex(Items, i);
  Items.erase(Items.begin() + i);
}

THtmlAttribute* THtmlTagStyle::Find(std::string_view name) const {
  for (const auto& item : Items) {
    if (item->GetName() == name) return item.get();
  }
  return nullptr;
}

THtmlAttribute& THtmlTagStyle::Item(std::string_view name) {
  if (THtmlAttribute* item = Find(name)) return *item;
  Add(std::make_unique<THtmlAttribute>(std::string(name)));
  return *Items.back();
}

// ---- tags ----

THtmlTag::~THtmlTag() {
  // Deep trees are taken apart level by level instead of recursively.
  std::vector<std::unique_ptr<THtmlElement>> pending;
  std::move(FChildren.begin(), FChildren.end(), std::back_inserter(pending));
  while (!pending.empty()) {
    std::unique_ptr<THtmlElement> node = std::move(pending.back());
    pending.pop_back();
    if (auto* tag = node->AsTag()) {
      std::move(tag->FChildren.begin(), tag->FChildren.end(), std::back_inserter(pending));
      tag->FChildren.clear();
    }
  }
}

namespace {

void WriteAttributes(std::string& out, const THtmlTag& tag) {
  for (int i = 0; i < tag.AttributeCount(); ++i) {
    const THtmlAttribute& attribute = *tag.Attributes(i);
    out += ' ';
    out += attribute.GetName();
    out += "=\"";
    AppendEscaped(out, attribute.GetValue(), true);
    out += '"';
  }
}

}  // namespace

namespace {

// Past this many tags the walk below costs more than growing the output.
constexpr std::size_t MostTagsSized = 100'000;

// Long runs of markup go into pieces of about MarkupPiece bytes, so that a
// large document never needs one huge buffer grown by copying.
constexpr std::size_t MarkupPiece = 64 * 1024;

// The size of the pieces handed to a sink.
constexpr std::size_t SinkPiece = 64 * 1024;

// About the length of a tag's HTML: its markup and text plus a little per
// tag; 0 for a tree of very many tags.
std::size_t HtmlSizeHint(const THtmlTag& root) {
  std::size_t size = 0;
  std::size_t tags = 0;
  std::vector<const THtmlTag*> pending{&root};
  while (!pending.empty()) {
    if (++tags > MostTagsSized) return 0;
    const THtmlTag* tag = pending.back();
    pending.pop_back();
    size += 2 * tag->Name.size() + 5 + 32 * static_cast<std::size_t>(tag->AttributeCount());
    for (int i = 0; i < tag->ChildCount(); ++i) {
      const THtmlElement* child = tag->Children(i);
      if (auto* childTag = child->AsTag()) {
        pending.push_back(childTag);
      } else if (auto* markup = child->AsMarkup()) {
        size += markup->Text.size();
      } else if (auto* text = child->AsText()) {
        size += text->Text.size() + text->Text.size() / 8;
      }
    }
  }
  return size;
}

}  // namespace

void THtmlTag::WriteHtml(std::string& out) const {
  ReserveHtml(out, HtmlSizeHint(*this));
  Write(out, nullptr);
}

void THtmlTag::WriteHtml(const THtmlSink& sink) const {
  std::string piece;
  piece.reserve(SinkPiece + MarkupPiece + MarkupPiece / 4);
  Write(piece, &sink);
  if (!piece.empty()) sink(piece);
}

// Writes to `out`; with a sink, hands `out` over to it and empties it
// whenever it holds a piece's worth.
void THtmlTag::Write(std::string& out, const THtmlSink* sink) const {
  // The tag being written; for it and each open tag around it, the index
  // of its next child to write. Parents lead back out.
  const THtmlTag* tag = this;
  std::deque<int> next;
  auto start = [&](const THtmlTag& opened) {
    out += '<';
    out += opened.Name;
    WriteAttributes(out, opened);
    if (opened.Name == "br"sv && opened.FChildren.empty()) {
      out += " />";
      return;
    }
    out += '>';
    if (opened.Name == "td"sv && HasEmptyInside(opened)) out += "&nbsp;";
    tag = &opened;
    next.push_back(0);
  };
  start(*this);
  while (!next.empty()) {
    if (sink != nullptr && out.size() >= SinkPiece) {
      (*sink)(out);
      out.clear();
    } else if (sink == nullptr && out.size() >= MarkupPiece) {
      // markup comes in pieces of about MarkupPiece: a long text grows
      // here, before it would grow inside an append
      ReserveHtml(out, 2 * MarkupPiece);
    }
    if (next.back() == tag->ChildCount()) {
      out += "</";
      out += tag->Name;
      out += '>';
      next.pop_back();
      tag = tag->FParent;
      continue;
    }
    const THtmlElement* child = tag->Children(next.back()++);
    if (auto* childTag = child->AsTag()) {
      start(*childTag);
    } else {
      child->WriteHtml(out);
    }
  }
}

void THtmlTag::WriteStartTag(std::string& out) const {
  out += '<';
  out += Name;
  WriteAttributes(out, *this);
  out += '>';
}

void THtmlTag::WriteEndTag(std::string& out) const {
  out += "</";
  out += Name;
  out += '>';
}

void THtmlTag::MoveChildrenTo(THtmlTag& other) {
  for (auto& child : FChildren) {
    child->FParent = &other;
    other.FChildren.push_back(std::move(child));
  }
  FChildren.clear();
}

void THtmlTag::ClearChildren() {
  while (!FChildren.empty()) FChildren.pop_back();
}

std::string THtmlTag::GetOutline() const {
  std::string out = "<" + Name;
  WriteAttributes(out, *this);
  return out + (FChildren.empty() ? " />" : ">...</" + Name + ">");
}

int THtmlTag::AddChild(std::unique_ptr<THtmlElement> node) {
  node->FParent = this;
  FChildren.push_back(std::move(node));
  return ChildCount() - 1;
}

void THtmlTag::DeleteChild(int i) {
  CheckIndex(FChildren, i);
  FChildren.erase(FChildren.begin() + i);
}

std::unique_ptr<THtmlElement> THtmlTag::Release(const THtmlElement& child) {
  auto it = std::find_if(FChildren.begin(), FChildren.end(), [&](const auto& node) { return node.get() == &child; });
  std::unique_ptr<THtmlElement> node = std::move(*it);
  FChildren.erase(it);
  node->FParent = nullptr;
  return node;
}

int THtmlTag::AddAttribute(std::unique_ptr<THtmlAttribute> attribute) {
  FAttributes.push_back(std::move(attribute));
  return AttributeCount() - 1;
}

void THtmlTag::DeleteAttribute(int i) {
  CheckIndex(FAttributes, i);
  FAttributes.erase(FAttributes.begin() + i);
}

THtmlAttribute* THtmlTag::FindAttribute(std::string_view name) const {
  for (const auto& attribute : FAttributes) {
    if (attribute->GetName() == name) return attribute.get();
  }
  return nullptr;
}

std::string THtmlTag::AttributeValue(std::string_view name) const {
  const THtmlAttribute* attribute = FindAttribute(name);
  return attribute == nullptr ? std::string() : attribute->GetValue();
}

THtmlAttribute& THtmlTag::NewAttribute(std::string name, std::string value) {
  auto attribute = std::make_unique<THtmlAttribute>(std::move(name));
  attribute->SetValue(std::move(value));
  return *FAttributes[static_cast<std::size_t>(AddAttribute(std::move(attribute)))];
}

THtmlAttribute& THtmlTag::Attribute(std::string_view name) {
  if (THtmlAttribute* attribute = FindAttribute(name)) return *attribute;
  return NewAttribute(std::string(name), {});
}

THtmlTagStyle& THtmlTag::Style() {
  for (const auto& attribute : FAttributes) {
    if (auto* style = dynamic_cast<THtmlTagStyle*>(attribute.get())) return *style;
  }
  auto style = std::make_unique<THtmlTagStyle>();
  THtmlTagStyle& result = *style;
  AddAttribute(std::move(style));
  return result;
}

void THtmlTag::AddText(std::string_view s) {
  if (!FChildren.empty()) {
    if (auto* text = FChildren.back()->AsText()) return text->Append(s);
  }
  AddChild(std::make_unique<THtmlText>(std::string(s)));
}

void THtmlTag::AddMarkup(std::string_view s) { MarkupTail() += s; }

std::string& THtmlTag::MarkupTail() {
  auto* last = FChildren.empty() ? nullptr : FChildren.back()->AsMarkup();
  if (last != nullptr && last->Text.size() < MarkupPiece) return last->Text;
  auto markup = std::make_unique<THtmlMarkup>(std::string());
  if (last != nullptr) markup->Text.reserve(MarkupPiece + MarkupPiece / 4);
  std::string& text = markup->Text;
  AddChild(std::move(markup));
  return text;
}

// A search for "td" never leaves its table; one for "table" fails at the
// first row on the way; one for "tr" goes through tables; any other name
// stops at the first row or table.
THtmlTag* THtmlTag::FindEnclosing(std::string_view name) {
  for (THtmlTag* tag = this; tag != nullptr; tag = tag->FParent) {
    if (tag->Name == "tr"sv && name != "td" && name != "tr") return nullptr;
    if (tag->Name == "table"sv && name != "tr" && name != "table") return nullptr;
    if (tag->Name == name) return tag;
  }
  return nullptr;
}

// A tag is tested before its own children are cleaned, so one that becomes
// empty only through the removal of its children stays.
void THtmlTag::RemoveEmpty(std::string_view name) {
  std::vector<THtmlTag*> pending{this};
  while (!pending.empty()) {
    THtmlTag* tag = pending.back();
    pending.pop_back();
    std::erase_if(tag->FChildren, [&](const auto& node) {
      auto* child = node->AsTag();
      return child != nullptr && child->Name == name && child->FChildren.empty();
    });
    for (const auto& node : tag->FChildren) {
      if (auto* child = node->AsTag()) pending.push_back(child);
    }
  }
}

void THtmlTag::MergeTables() {
  std::vector<THtmlTag*> pending{this};
  while (!pending.empty()) {
    THtmlTag* tag = pending.back();
    pending.pop_back();
    tag->MergeChildTables();
    for (const auto& node : tag->FChildren) {
      if (auto* child = node->AsTag()) pending.push_back(child);
    }
  }
}

namespace {

// The only row of `table` when it is a table of one row.
THtmlTag* OnlyRow(THtmlElement& node) {
  THtmlTag* table = node.AsTag();
  if (table == nullptr || table->Name != "table"sv || table->ChildCount() != 1) return nullptr;
  return table->Children(0)->AsTag();
}

// The first row of `node` when it is a table that has one.
THtmlTag* FirstRow(THtmlElement& node) {
  THtmlTag* table = node.AsTag();
  if (table == nullptr || table->Name != "table"sv || table->ChildCount() == 0) return nullptr;
  return table->Children(0)->AsTag();
}

}  // namespace

// One pass that compacts the list: a one-row table whose row adds up to
// the width of the first row of the table kept before it gives that table
// its row. The width of that first row is summed once, not for every
// candidate, and the row moves without a search of its new ancestors (the
// two tables are siblings), so a long run of tables costs linear time.
void THtmlTag::MergeChildTables() {
  std::size_t kept = 0;
  std::optional<std::int64_t> firstWidth;  // of the first row of the table kept last
  bool firstWidthKnown = false;
  for (std::size_t i = 0; i < FChildren.size(); ++i) {
    if (kept > 0) {
      THtmlTag* firstRow = FirstRow(*FChildren[kept - 1]);
      THtmlTag* row = firstRow == nullptr ? nullptr : OnlyRow(*FChildren[i]);
      if (row != nullptr) {
        if (!firstWidthKnown) firstWidth = CellWidthTotal(*firstRow);
        firstWidthKnown = true;
        if (firstWidth && firstWidth == CellWidthTotal(*row)) {
          THtmlTag* table = FChildren[kept - 1]->AsTag();
          table->AddChild(row->Parent()->Release(*row));
          continue;  // the emptied table is dropped below
        }
      }
    }
    std::swap(FChildren[kept++], FChildren[i]);
    firstWidthKnown = false;
  }
  FChildren.resize(kept);
}

}  // namespace orbuno::rtf2html
