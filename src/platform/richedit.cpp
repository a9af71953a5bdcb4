#include "platform/richedit.h"

#include <algorithm>

#include "platform/clipboard.h"

namespace orbuno::platform {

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
  formats_.clear();
  formats_[0] = FontFormat();
  selStart_ = selLength_ = 0;
}

void RichEdit::Clear() {
  SetText(u"");
  ResetFormats();
}

void RichEdit::SetLines(const std::vector<std::u16string>& lines) {
  size_t size = 0;
  for (const auto& line : lines) size += line.size() + 2;
  std::u16string text;
  text.reserve(size);
  for (const auto& line : lines) {
    text += line;
    text += u"\r\n";
  }
  ResetFormats();
  SetText(std::move(text));
}

void RichEdit::SetFormat(int start, int length, CharFormat format) {
  start = std::clamp(start, 0, TextLength());
  const int end = std::clamp(start + std::max(length, 0), start, TextLength());
  if (end == start) return;
  // The format that resumes at `end`, then the range itself.
  const CharFormat after = FormatAt(end);
  formats_.erase(formats_.lower_bound(start), formats_.lower_bound(end));
  formats_[end] = after;
  formats_[start] = format;
  if (RichEditPeer* peer = RichPeer()) peer->ReflectFormat(start, end - start, format);
}

CharFormat RichEdit::FormatAt(int position) const {
  auto found = formats_.upper_bound(position);
  return std::prev(found)->second;  // the entry at 0 is always there
}

std::vector<RichEdit::Run> RichEdit::Runs() const {
  std::vector<Run> runs;
  const int length = TextLength();
  for (auto it = formats_.begin(); it != formats_.end() && it->first < length; ++it) {
    const auto next = std::next(it);
    const int end = next == formats_.end() ? length : std::min(next->first, length);
    if (!runs.empty() && runs.back().format == it->second)
      runs.back().length = end - runs.back().start;
    else
      runs.push_back({it->first, end - it->first, it->second});
  }
  return runs;
}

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
  selStart_ = std::clamp(start, 0, TextLength());
  selLength_ = std::clamp(length, 0, TextLength() - selStart_);
}

}  // namespace orbuno::platform
