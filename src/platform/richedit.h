// A read-only rich-text view: text in paragraphs, a colour and a bold flag
// per character range, a selection, and its content written out as RTF.
//
// Positions count every paragraph end as two characters (CR LF), as the text
// reads; the Win32 peer maps them onto the system control, whose paragraphs
// end in one. The text and the formats live here; a peer reflects them. The
// RTF comes from the peer where the system writes it (EM_STREAMOUT on Win32),
// else from WriteRichEditRtf over this model.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/controls.h"

namespace orbuno::platform {

struct CharFormat {
  Color color = kBlack;
  bool bold = false;
  bool operator==(const CharFormat&) const = default;
};

class RichEdit;

// What a backend's rich-edit peer adds to a plain control's. A backend
// without one (headless) keeps the model only.
class RichEditPeer : public ControlPeer {
 public:
  // The format of a range changed.
  virtual void ReflectFormat(int start, int length, const CharFormat& format) = 0;
  virtual void ReflectSelection(int start, int length) = 0;
  // Bulk changes begin (true) or end (false): the window need not redraw between.
  virtual void ReflectUpdating(bool updating) = 0;
  // The user's selection in the window, in the model's positions; false when unknown.
  virtual bool ReadSelection(int& start, int& length) = 0;
  // The content as the system's control writes it out as RTF.
  virtual std::string StreamOutRtf() = 0;
};

class RichEdit final : public Control {
 public:
  RichEdit(Control* parent, std::string name);

  struct Run {
    int start = 0;
    int length = 0;
    CharFormat format;
    bool operator==(const Run&) const = default;
  };

  // Design properties, read by the peer when it makes its window.
  bool ReadOnly() const { return true; }
  bool WordWrap() const { return false; }

  // Empties the view; the formats go back to the font's.
  void Clear();
  // Sets the text to these paragraphs, each followed by CR LF, in the font's format.
  void SetLines(const std::vector<std::u16string>& lines);
  // The same with the paragraphs' text made already, each followed by CR LF.
  void SetParagraphs(std::u16string text);
  int TextLength() const { return int(Text().size()); }

  // The format of `length` characters from `start` (clipped to the text).
  void SetFormat(int start, int length, CharFormat format);
  CharFormat FormatAt(int position) const;
  // Neighbouring characters of one format make one run; covers the whole text.
  std::vector<Run> Runs() const;
  // The same runs, one by one, without a list of them.
  template <typename Visit>
  void ForEachRun(Visit visit) const;

  // Many format changes follow: the window waits for EndUpdate to redraw.
  void BeginUpdate();
  void EndUpdate();

  void Select(int start, int length);
  void SelectAll() { Select(0, TextLength()); }
  int SelStart() const;
  int SelLength() const;
  std::u16string SelText() const;
  // The selected text to the clipboard (nothing when the selection is empty).
  void CopyToClipboard() const;

  // The whole content as RTF, as the rich-text control writes it out.
  std::string SaveRtf() const;

  // The menu the control pops up on a right click; not owned.
  PopupMenu* popupMenu = nullptr;

  // The user asked for the context menu at a screen point.
  void UserContextMenu(Point screen);
  // The user selected text.
  void UserSelect(int start, int length);

 private:
  CharFormat FontFormat() const;
  RichEditPeer* RichPeer() const;
  void Resync() const;  // takes the user's selection from the window
  void ResetFormats();

  // Each entry starts a run of its format that reaches to the next
  // entry; in order of their starts, the first at 0. Formats are set from
  // the start of the text onwards, so changes fall at the list's end.
  struct FormatStart {
    int start;
    CharFormat format;
  };
  std::vector<FormatStart> formats_;
  std::vector<FormatStart>::iterator FirstFrom(int position);
  mutable int selStart_ = 0;
  mutable int selLength_ = 0;
  int updating_ = 0;
};

template <typename Visit>
void RichEdit::ForEachRun(Visit visit) const {
  const int length = TextLength();
  Run run;
  for (std::size_t i = 0; i < formats_.size() && formats_[i].start < length; ++i) {
    const int end = i + 1 < formats_.size() ? std::min(formats_[i + 1].start, length) : length;
    if (run.length > 0 && run.format == formats_[i].format) {
      run.length = end - run.start;
      continue;
    }
    if (run.length > 0) visit(run);
    run = {formats_[i].start, end - formats_[i].start, formats_[i].format};
  }
  if (run.length > 0) visit(run);
}

// The RTF a rich-edit control writes for this content: font table, colour
// table, \cfN, \b and \b0, \par after each paragraph, characters beyond
// ASCII as \uN?.
std::string WriteRichEditRtf(const RichEdit& edit);

}  // namespace orbuno::platform
