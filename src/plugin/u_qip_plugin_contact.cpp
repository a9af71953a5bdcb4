// The plug-in object: the contact-list entry, buttons, the popup menu, the hot
// key and the windows they open.

#include "plugin/u_qip_plugin.h"

#include <algorithm>

#include "platform/canvas.h"
#include "platform/files.h"
#include "platform/ole.h"
#include "platform/system.h"
#include "plugin/u_constants.h"
#include "ui/u_about.h"
#include "ui/u_aniball.h"
#include "ui/u_logform.h"
#include "ui/u_options.h"
#include "ui/u_question.h"

namespace orbuno {

namespace {

// Visibility flags of the windows the host asked to hide; one set for the library.
struct HiddenByHost {
  // Set only when HideWindows(true) hid a visible window, so HideWindows(false) reshows only what
  // the host hid, not windows the user closed.
  bool question = false, options = false, about = false, log = false;
};
HiddenByHost hiddenByHost;

}  // namespace

void TQipPlugin::OpenQuestion() {
  // Without the window the answer starts now or after the pause; otherwise the captions are
  // renewed and the old question is cleared on each opening.
  if (!FAskInWindow) {
    StartAnswer();
    return;
  }
  TQuestionForm& form = *FQuestionForm;
  form.window.SetText(Translate(u"AskFate"));
  form.btFireup.SetText(Translate(keys::FireUp));
  form.meQuestion.Clear();
  form.window.Show();
  form.window.Activate();
  form.meQuestion.SetFocus();
}

void TQipPlugin::AddContact() {
  // Row height is the picture's height plus 5, e.g. 20 gives 25; with no picture or an empty one
  // it is 5.
  const int height = FContactImage && !FContactImage->Empty() ? FContactImage->Height() + 5 : 5;
  const HostWord id = SendToHost(MsgAddContact, height, reinterpret_cast<HostWord>(&FContactImage));
  // An id with a zero low byte is ignored, and FContactId keeps its earlier value.
  if (id & 0xFF) FContactId = id;
}

void TQipPlugin::RemoveContact() { SendToHost(MsgRemoveContact, FContactId); }

void TQipPlugin::DrawContact(const HostMessage& message) {
  // Draws only this entry, and only when LParam and Result are nonzero; Result points at left,
  // top, right and bottom as 32-bit values.
  if (message.LParam == 0 || message.WParam != FContactId || message.Result == 0) return;
  const auto* row = reinterpret_cast<const std::int32_t*>(message.Result);
  // The host's row is held to what a device context can address (27 bits),
  // so no sum or width below can overflow.
  const auto held = [](std::int32_t v) { return std::clamp(v, -((1 << 27) - 1), (1 << 27) - 1); };
  const platform::Rect r{held(row[0]), held(row[1]), held(row[2]), held(row[3])};
  platform::Canvas canvas(platform::NativeHandle(message.NParam));
  canvas.SetTransparentBackground();
  // E.g. a row left of 10 and a 20-pixel picture put the picture at 14 to 32 and the text from 36
  // to 2 short of the row's right edge.
  const platform::Rect image{r.left + 4, r.top + 2, r.left + 2 + FContactImage->Width(), r.bottom};
  if (!FContactImage->Empty()) canvas.DrawBitmap(FContactImage->bitmap, image);
  const platform::Rect text{image.right + 4, image.top, r.right - 2, image.bottom};
  canvas.DrawText(FContactText, text, *FContactFont, platform::kTextSingleLine | platform::kTextVCenter);
}

void TQipPlugin::AddButton(std::int32_t message) {
  const platform::OleString hint(kDisplayName);
  TAddBtnInfo info{HostWord(FIcon->Handle()), 0, hint.get()};
  const HostWord id = SendToHost(message, reinterpret_cast<HostWord>(&info));
  if (id != 0) FButtonIds->push_back(id);
}

namespace {
bool SortedContains(std::vector<HostWord>& ids, HostWord id) {
  // The list is sorted in place on every lookup, so its stored order is not kept.
  std::sort(ids.begin(), ids.end());
  return std::binary_search(ids.begin(), ids.end(), id);
}
}  // namespace

bool TQipPlugin::IsOwnButton(HostWord id) { return SortedContains(*FButtonIds, id); }
bool TQipPlugin::IsOwnFadeWindow(HostWord id) { return SortedContains(*FFadeIds, id); }

void TQipPlugin::ButtonClick(HostWord id) {
  if (IsOwnButton(id)) ShowPopupMenu(platform::CursorPos());
}

void TQipPlugin::ShowPopupMenu(platform::Point screen) {
  auto& items = FPopupMenu->items;
  // Items 0, 1, 3 and 4 are recaptioned on each popup, so the menu needs at least five items; item
  // 1 is usable only while logging is on.
  items[0].caption = Translate(keys::FireUp);
  items[1].caption = HostString(48);
  items[3].caption = HostString(42);
  items[4].caption = Translate(keys::About);
  items[1].enabled = FWriteLog;
  FPopupMenu->Popup(screen);
}

void TQipPlugin::FadeWindowClick(HostWord id) {
  if (!IsOwnFadeWindow(id)) return;
  // 1 hands the window id back to the host, 2 asks a question and 3 opens the log; any other value
  // does nothing.
  switch (FLeftClick) {
    case 1:
      SendToHost(MsgFadeWindowAction, id);
      break;
    case 2:
      OpenQuestion();
      break;
    case 3:
      ShowLog();
      break;
    default:
      break;
  }
}

void TQipPlugin::HideWindows(bool hide) {
  struct Entry {
    platform::Form& window;
    bool& hidden;
  };
  const Entry entries[] = {{FQuestionForm->window, hiddenByHost.question},
                           {FOptionsForm->window, hiddenByHost.options},
                           {FAboutForm->window, hiddenByHost.about},
                           {FLogForm->window, hiddenByHost.log}};
  for (const Entry& entry : entries) {
    // A window still marked from an earlier hide stays marked, so the next show brings it back.
    if (hide && entry.window.Visible()) {
      entry.window.Hide();
      entry.hidden = true;
    } else if (!hide && entry.hidden) {
      entry.window.Show();
      entry.hidden = false;
    }
  }
}

void TQipPlugin::RegisterOwnHotKey() {
  // The atom is the hot key's id; the question window receives it, and whether registration worked
  // is kept in FHotKeyRegistered.
  FHotKeyAtom = platform::AddAtom(kHotKeyAtomName);
  FHotKeyRegistered = platform::RegisterHotKey(FQuestionForm->window.Handle(), FHotKeyAtom,
                                               kHotKeyModifiers, kHotKeyVirtualKey);
}

void TQipPlugin::OpenLogFile() { platform::ShellOpen(FLogFileName); }

std::u16string TQipPlugin::DictionaryDisplayName(std::u16string_view path) {
  // Cuts after the last \, / or : and from the last dot, so "C:\dicts\fate.v2.ini" gives
  // "fate.v2"; a name without a dot stays whole.
  const size_t cut = path.find_last_of(u"\\/:");
  std::u16string name(cut == std::u16string_view::npos ? path : path.substr(cut + 1));
  const size_t dot = name.rfind(u'.');
  if (dot != std::u16string::npos) name.resize(dot);
  return name;
}

}  // namespace orbuno
