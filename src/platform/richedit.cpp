/*
 * Holds the rich-text view's model, a sorted list of format starts and a selection beside the
 * Control's text, and passes each change to the rich-edit peer when there is one. SetFormat
 * splices the list, and FormatAt and ForEachRun read it back. The selection getters first pull the
 * window's selection through Resync. Without a peer, SaveRtf writes the RTF from this model.
 */
#include "platform/richedit.h"

#include <algorithm>

#include "platform/clipboard.h"

namespace orbuno::platform {

// Formats are reset before CreatePeer, so the list already holds its entry at 0 when the peer
// exists.
RichEdit::RichEdit(Control* parent, std::string name) : Control(ControlKind::kRichEdit, std::move(name), parent) {
  SetColor(kWhite);
  ResetFormats();
  CreatePeer();
}

CharFormat RichEdit::FontFormat() const {
  return {GetFont().color, (GetFont().style & kFontBold) != 0};
}

RichEditPeer* RichEdit::RichPeer() const { return dynamic_cast<RichEditPeer*>(Peer()); }

void RichEdit::ResetFormats() {
  // The single entry at 0 is what FormatAt's std::prev relies on; shrink_to_fit gives back a long
  // list's memory.
  formats_.assign(1, {0, FontFormat()});
  formats_.shrink_to_fit();
  selStart_ = selLength_ = 0;
}

void RichEdit::Clear() {
  SetText(u"");
  ResetFormats();
}

void RichEdit::SetLines(const std::vector<std::u16string>& lines) {
  size_t size = 0;
  // Two more per line for CR LF, so the text is allocated once.
  for (const auto& line : lines) size += line.size() + 2;
  std::u16string text;
  text.reserve(size);
  for (const auto& line : lines) {
    text += line;
    text += u"\r\n";
  }
  SetParagraphs(std::move(text));
}

void RichEdit::SetParagraphs(std::u16string text) {
  ResetFormats();
  SetText(std::move(text));
}

// The first entry starting at or after position, or end() when none does.
std::vector<RichEdit::FormatStart>::iterator RichEdit::FirstFrom(int position) {
  return std::lower_bound(formats_.begin(), formats_.end(), position,
                          [](const FormatStart& entry, int at) { return entry.start < at; });
}

void RichEdit::SetFormat(int start, int length, CharFormat format) {
  start = std::clamp(start, 0, TextLength());
  const int end = std::clamp(start + std::max(length, 0), start, TextLength());
  if (end == start) return;
  // The entries inside the range give way to the range's own and to one
  // at `end` that resumes the format found there (unless one starts there).
  const CharFormat after = FormatAt(end);
  const auto first = FirstFrom(start);
  const auto last = FirstFrom(end);
  // Worked: entries {0,A},{10,B} and SetFormat(5,3,C) give after A, first and last both at {10,B},
  // count 2 and removed 0, so both are inserted: {0,A},{5,C},{8,A},{10,B}.
  const FormatStart fresh[2] = {{start, format}, {end, after}};
  const std::ptrdiff_t count = last != formats_.end() && last->start == end ? 1 : 2;
  const std::ptrdiff_t at = first - formats_.begin();
  const std::ptrdiff_t removed = last - first;
  // Removed slots are reused before the surplus is erased or the rest inserted, which keeps the
  // list sorted by start.
  if (removed >= count) {
    std::copy(fresh, fresh + count, first);
    formats_.erase(first + count, last);
  } else {
    std::copy(fresh, fresh + removed, first);
    formats_.insert(formats_.begin() + at + removed, fresh + removed, fresh + count);
  }
  if (RichEditPeer* peer = RichPeer()) peer->ReflectFormat(start, end - start, format);
}

CharFormat RichEdit::FormatAt(int position) const {
  const auto found = std::upper_bound(formats_.begin(), formats_.end(), position,
                                      [](int at, const FormatStart& entry) { return at < entry.start; });
  return std::prev(found)->format;  // the entry at 0 is always there
}

std::vector<RichEdit::Run> RichEdit::Runs() const {
  std::vector<Run> runs;
  ForEachRun([&runs](const Run& run) { runs.push_back(run); });
  return runs;
}

// Calls nest: the peer hears only of the outermost Begin and End, and an unmatched EndUpdate does
// nothing.
void RichEdit::BeginUpdate() {
  if (updating_++ == 0)
    if (RichEditPeer* peer = RichPeer()) peer->ReflectUpdating(true);
}

void RichEdit::EndUpdate() {
  if (updating_ > 0 && --updating_ == 0)
    if (RichEditPeer* peer = RichPeer()) peer->ReflectUpdating(false);
}

void RichEdit::Select(int start, int length) {
  selStart_ = std::clamp(start, 0, TextLength());
  selLength_ = std::clamp(length, 0, TextLength() - selStart_);
  if (RichEditPeer* peer = RichPeer()) peer->ReflectSelection(selStart_, selLength_);
}

void RichEdit::Resync() const {
  int start = 0, length = 0;
  // The stored selection stays when there is no peer or it cannot tell; mutable fields let the
  // const getters refresh it.
  if (RichEditPeer* peer = RichPeer(); peer && peer->ReadSelection(start, length)) {
    selStart_ = std::clamp(start, 0, TextLength());
    selLength_ = std::clamp(length, 0, TextLength() - selStart_);
  }
}

int RichEdit::SelStart() const {
  Resync();
  return selStart_;
}

int RichEdit::SelLength() const {
  Resync();
  return selLength_;
}

std::u16string RichEdit::SelText() const {
  Resync();
  return Text().substr(size_t(selStart_), size_t(selLength_));
}

void RichEdit::CopyToClipboard() const {
  const std::u16string text = SelText();
  if (!text.empty()) SetClipboardText(text);
}

std::string RichEdit::SaveRtf() const {
  if (RichEditPeer* peer = RichPeer()) return peer->StreamOutRtf();
  return WriteRichEditRtf(*this);
}

void RichEdit::UserContextMenu(Point screen) {
  if (popupMenu) popupMenu->Popup(screen);
}

void RichEdit::UserSelect(int start, int length) {
  // Stored without ReflectSelection, as the selection came from the window.
  selStart_ = std::clamp(start, 0, TextLength());
  selLength_ = std::clamp(length, 0, TextLength() - selStart_);
}

}  // namespace orbuno::platform
