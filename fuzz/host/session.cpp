/*
 * Runs one fuzz input as a session of a host driving the loaded plug-in. The constructor saves the
 * working folder and moves into the install's, creates a host with English and first id 1001,
 * hooks its answer callback and hands it the plug-in's export. Run reads an op byte per Step until
 * the input is empty, and each handler reads its own operands from the same stream. Targets come
 * from what the headless platform shows: reachable controls, visible forms and ids the host has
 * granted. The destructor releases the plug-in, checks that no window, hot key or foreign message
 * box remains, clears headless state and restores the working folder.
 */
#include "session.h"

#include <cstdio>
#include <cstdlib>

#include "platform/controls.h"
#include "platform/controls_choice.h"
#include "platform/controls_list.h"
#include "platform/controls_pages.h"
#include "platform/headless.h"
#include "platform/ole.h"
#include "plugin/u_settings_record.h"

namespace orbuno::fuzz {

namespace headless = platform::headless;

namespace {

// Step maps a byte to an op by taking it modulo kOpCount, so the order here decides which bytes
// mean which op: with 18 ops, byte 20 gives 20 % 18 = 2, kType. kOpCount must stay last and
// kOpNames must follow the same order.
enum Op : std::uint8_t {
  kHostMessage,
  kClick,
  kType,
  kEnter,
  kHotKey,
  kMenu,
  kCloseWindow,
  kTime,
  kSetting,
  kFault,
  kReload,
  kNextId,
  kSettingsAvailable,
  kHostLanguage,
  kChoose,
  kEscape,
  kDialogAnswer,
  kCallBack,
  kOpCount
};

// Aborting makes the fuzzer keep the input as a crash, and the line on stderr names the broken
// rule.
[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "fuzz_host: %s\n", what);
  std::abort();
}

// Visible, enabled controls on visible windows, as a user could reach them.
void Reachable(platform::Control& control, std::vector<platform::Control*>& out) {
  // A hidden or disabled child is skipped with its whole subtree, even if its own children are
  // visible. Parents come before children, and Pick indexes into this order, so changing the walk
  // changes which control a byte selects.
  for (platform::Control* child : control.Children()) {
    if (!child->Visible() || !child->Enabled()) continue;
    out.push_back(child);
    Reachable(*child, out);
  }
}

// editsOnly keeps only edit and memo controls, the ones Type and PressEnter act on.
std::vector<platform::Control*> ReachableControls(bool editsOnly) {
  std::vector<platform::Control*> all;
  for (platform::Form* form : headless::Forms())
    if (form->Visible()) Reachable(*form, all);
  if (!editsOnly) return all;
  std::vector<platform::Control*> edits;
  for (platform::Control* control : all)
    if (control->Kind() == platform::ControlKind::kEdit || control->Kind() == platform::ControlKind::kMemo)
      edits.push_back(control);
  return edits;
}

// FUZZ_HOST_TRACE=1 shows every step and every message in both directions,
// to follow a finding.
const bool trace = std::getenv("FUZZ_HOST_TRACE") != nullptr;

// Indexed by Op; the array size pins the count, so an op added to the enum without a name here
// fails to compile.
const char* const kOpNames[kOpCount] = {"message", "click", "type", "enter", "hot key", "menu", "close",
                                        "time", "setting", "fault", "reload", "next id",
                                        "settings available", "host language", "choose",
                                        "escape",  "dialog answer", "call back"};

// firstId is the first id the host grants; the trace flag also turns on printing of fade windows.
host::HostOptions Options(std::u16string language, HostWord firstId) {
  return {.language = std::move(language), .firstId = firstId, .trace = trace, .printFadeWindows = trace};
}

template <typename T>
T* Pick(const std::vector<T*>& items, std::uint8_t index) {
  return items.empty() ? nullptr : items[index % items.size()];
}

// Frees the old OLE string before allocating the new one, so each settings field holds exactly one
// allocation.
void Store(char16_t*& slot, const std::u16string& text) {
  platform::OleFreeString(slot);
  slot = platform::OleAllocString(text);
}

}  // namespace

Session::Session(PluginInstall& install)
    : install_(install),
      previousDir_(std::filesystem::current_path()),
      host_(std::make_unique<host::Host>(Options(u"ENGLISH", 1001))),
      surface_(headless::CreateSurface()) {
  // From here on, relative names the plug-in uses, such as "relative.log", resolve inside the
  // install's cwd folder, which Restore empties.
  std::filesystem::current_path(install_.WorkingDir());
  // The pending call-back is moved out and reset before Deliver, so it fires once; a message of
  // the same number sent during that delivery finds nothing pending.
  host_->onAnswered = [this](const HostMessage& answered) {
    if (!callBack_ || answered.Msg != callBackOn_) return;
    Message message = std::move(*callBack_);
    callBack_.reset();
    Deliver(message);
  };
  host_->UsePlugin(install_.Export(), install_.ModuleHandle());
}

Session::~Session() {
  // The answer hook is detached before the release, so a pending call-back cannot reach a plug-in
  // that is going away. The checks run after the pump but before the headless state is cleared,
  // while forms, hot keys and boxes are still recorded.
  headless::CloseMenu();
  host_->onAnswered = nullptr;
  host_->ReleasePlugin();
  headless::Pump();  // what was posted for the plug-in must not reach it now
  CheckMessageBoxes();
  CheckNothingLeft();
  host_.reset();
  headless::DestroySurface(surface_);
  headless::ClearMessageBoxes();
  headless::ClearShellOpened();
  headless::ClearDialogs();
  headless::ResetWindows();
  std::filesystem::current_path(previousDir_);
}

// Each step reads at least its op byte, so the loop ends; checking boxes after every step ties a
// wrong caption to the step that produced it.
void Session::Run(Input& in) {
  while (!in.Empty()) {
    Step(in);
    CheckMessageBoxes();
  }
}

void Session::Step(Input& in) {
  const std::uint8_t op = in.Byte() % kOpCount;
  // Host messages are not named here because Deliver prints its own line for them when tracing.
  if (trace && op != kHostMessage) std::fprintf(stderr, "step: %s\n", kOpNames[op]);
  switch (op) {
    case kHostMessage: SendHostMessage(in); break;
    case kClick: Click(in); break;
    case kType: Type(in); break;
    case kEnter: PressEnter(in); break;
    // A fixed Ctrl+Win+Q; it reads no bytes beyond the op.
    case kHotKey: headless::PressHotKey(platform::kModControl | platform::kModWin, 'Q'); break;
    case kMenu: ChooseFromMenu(in); break;
    case kCloseWindow: CloseWindow(in); break;
    case kTime: LetTimePass(in); break;
    case kSetting: ChangeSetting(in); break;
    case kFault: install_.Damage(in.Byte()); break;
    case kReload: Reload(in); break;
    case kNextId: SetNextId(in); break;
    case kSettingsAvailable:
      // Toggles without reading a byte, so two such ops in a row restore the previous state.
      settingsAvailable_ = !settingsAvailable_;
      host_->SetSettingsAvailable(settingsAvailable_);
      break;
    case kHostLanguage: SetHostLanguage(in); break;
    case kChoose: Choose(in); break;
    case kEscape: PressEscape(in); break;
    case kDialogAnswer: AnswerNextDialog(in); break;
    case kCallBack: CallBackLater(in); break;
    default: break;
  }
}

// --- host messages -------------------------------------------------------------

HostWord Session::Value(Input& in) {
  // Five kinds of value: zero, a small number, a 32-bit number, an id the plug-in may recognise,
  // or a full 64-bit number.
  switch (in.Byte() % 5) {
    case 0: return 0;
    case 1: return in.Byte();
    case 2: return HostWord(in.I32());
    case 3: return KnownId(in.Byte());
    default: return HostWord(in.U64());
  }
}

// An id the host granted: the contact's, a button's, a fading window's, or
// the one it will grant next.
HostWord Session::KnownId(std::uint8_t pick) const {
  // The contact id and the next id are always present, so the list is never empty and the modulo
  // below cannot divide by zero.
  std::vector<HostWord> ids{host_->ContactId(), host_->NextId()};
  for (const host::SentMessage& sent : host_->Sent())
    if (sent.msg == MsgAddButtonA || sent.msg == MsgAddButtonB || sent.msg == MsgShowFadeWindow)
      ids.push_back(sent.result);
  return ids[pick % ids.size()];
}

std::u16string Session::Language(Input& in) {
  static const char16_t* const kNames[] = {u"ENGLISH", u"RUSSIAN", u"russian", u"English", u"", u"GERMAN"};
  // Picks 0 to 5 are fixed names (case variants, an empty name and an unsupported language); pick
  // 6 reads free text.
  const std::uint8_t pick = in.Byte() % 7;
  return pick < 6 ? std::u16string(kNames[pick]) : in.Text();
}

Session::Message Session::ReadMessage(Input& in, std::int32_t msg) {
  Message read;
  // A braced list evaluates left to right, so the four Value calls fill WParam, LParam, NParam and
  // Result in stream order; then some messages read extra payload.
  read.message = {msg, Value(in), Value(in), Value(in), Value(in), 0};
  switch (msg) {
    case MsgLanguageChanged: read.language = Language(in); break;
    case MsgDrawContact:
      for (std::int32_t& side : read.rect) side = in.I32();
      break;
    case MsgContactMenu:
      for (std::int32_t& coordinate : read.point) coordinate = in.I32();
      break;
    default: break;
  }
  return read;
}

// Addresses are filled in here rather than in ReadMessage because a Message may be moved into
// callBack_ and out again; taken now, they point into `read` as it stands during HandleMessage.
void Session::Deliver(Message& read) {
  IPluginHandler* plugin = host_->Plugin();
  // With no plug-in loaded, as after a Reload that did not load it again, the message is dropped.
  if (!plugin) return;
  HostMessage& message = read.message;
  // Where a message carries an address, it is the address of a sound record.
  switch (message.Msg) {
    case MsgLanguageChanged: message.WParam = reinterpret_cast<HostWord>(read.language.c_str()); break;
    case MsgDrawContact:
      message.NParam = HostWord(surface_);
      message.Result = reinterpret_cast<HostWord>(read.rect);
      break;
    case MsgContactMenu: message.NParam = reinterpret_cast<HostWord>(read.point); break;
    default: break;
  }
  // Stamped with the module handle from the plug-in's own descriptor, as a message addressed to it
  // would carry.
  message.ModuleHandle = plugin->GetDescriptor()->ModuleHandle;
  if (trace)
    std::fprintf(stderr, "host->plugin msg=%d wParam=%lld lParam=%lld nParam=%lld result=%lld\n",
                 int(message.Msg), (long long)message.WParam, (long long)message.LParam,
                 (long long)message.NParam, (long long)message.Result);
  plugin->HandleMessage(&message);
}

void Session::SendHostMessage(Input& in) {
  // Numbers 0 to 63 cover the known messages and unknown ones in between.
  Message message = ReadMessage(in, in.Byte() % 64);
  Deliver(message);
}

// The next time the plug-in sends the host a message of a given number, the
// host answers and then, before returning, sends the plug-in one of the
// messages a messenger sends as things happen (drawing, clicks, languages).
void Session::CallBackLater(Input& in) {
  static const std::int32_t kFromPlugin[] = {MsgAddButtonA, MsgGetHostString, MsgShowFadeWindow,
                                             MsgAddButtonB, MsgAddContact,    MsgRemoveContact,
                                             MsgUpdateContact, MsgFadeWindowAction, MsgGetHostFont};
  static const std::int32_t kToPlugin[] = {MsgShowOptions,     MsgButtonsWantedA, MsgButtonClickA,
                                           MsgHideWindows,     MsgLanguageChanged, MsgButtonsWantedB,
                                           MsgButtonClickB,    MsgDrawContact,    MsgContactOpen,
                                           MsgContactMenu,     MsgFadeWindowClick};
  // Only one call-back can be pending: a later one replaces the earlier before it fires.
  callBackOn_ = kFromPlugin[in.Byte() % std::size(kFromPlugin)];
  callBack_ = ReadMessage(in, kToPlugin[in.Byte() % std::size(kToPlugin)]);
}

// --- the user ------------------------------------------------------------------

void Session::Click(Input& in) {
  if (platform::Control* control = Pick(ReachableControls(false), in.Byte())) headless::Click(*control);
}

void Session::Type(Input& in) {
  platform::Control* edit = Pick(ReachableControls(true), in.Byte());
  // The text is read even when no edit exists, so the bytes that follow are parsed the same way
  // whatever the screen shows.
  std::u16string text = in.Text();
  if (edit) headless::TypeText(*edit, std::move(text));
}

void Session::PressEnter(Input& in) {
  if (platform::Control* edit = Pick(ReachableControls(true), in.Byte())) headless::PressEnter(*edit);
}

// Picks a value in a control that offers several: an item of a radio group
// or drop-down list, a number, a row of a list (ticked, selected, a key), a page.
void Session::Choose(Input& in) {
  std::vector<platform::Control*> choosers;
  for (platform::Control* control : ReachableControls(false)) {
    switch (control->Kind()) {
      case platform::ControlKind::kRadioGroup:
      case platform::ControlKind::kComboBox:
      case platform::ControlKind::kSpinEdit:
      case platform::ControlKind::kListView:
      case platform::ControlKind::kPageControl: choosers.push_back(control); break;
      default: break;
    }
  }
  platform::Control* control = Pick(choosers, in.Byte());
  // how and index are read before the null check for the same reason: the stream is consumed alike
  // whether or not a chooser exists.
  const std::uint8_t how = in.Byte();
  const int index = in.Byte() % 16;
  if (!control) return;
  switch (control->Kind()) {
    case platform::ControlKind::kRadioGroup:
      static_cast<platform::RadioGroup*>(control)->UserSelect(index);
      break;
    case platform::ControlKind::kComboBox:
      static_cast<platform::ComboBox*>(control)->UserSelect(index);
      break;
    case platform::ControlKind::kSpinEdit:
      // Bit 0 of how picks a 64-bit value or a 32-bit one, which read eight or four more bytes.
      static_cast<platform::SpinEdit*>(control)->UserSetValue(how & 1 ? std::int64_t(in.U64()) : in.I32());
      break;
    case platform::ControlKind::kListView: {
      auto* list = static_cast<platform::ListView*>(control);
      static const unsigned kKeys[] = {0x2E, 0x20, 0x0D, 0x41};  // Delete, space, Enter, A
      switch (how % 4) {
        case 0: list->UserCheckRow(index, true); break;
        case 1: list->UserCheckRow(index, false); break;
        // Index 0 gives row -1, which selects no row.
        case 2: list->UserSelectRow(index - 1); break;
        default: list->UserKeyUp(kKeys[index % 4]); break;
      }
      break;
    }
    case platform::ControlKind::kPageControl:
      static_cast<platform::PageControl*>(control)->UserSelectPage(index);
      break;
    default:
      break;
  }
}

void Session::PressEscape(Input& in) {
  std::vector<platform::Form*> visible;
  for (platform::Form* form : headless::Forms())
    if (form->Visible()) visible.push_back(form);
  if (platform::Form* form = Pick(visible, in.Byte())) form->UserPressEscape();
}

// How the next file or font dialog is answered: cancelled, a file of the
// install (a dictionary or not), or a font.
void Session::AnswerNextDialog(Input& in) {
  static const char* const kFiles[] = {"dict/Cheeky.ini", "bad.ini", "russian.ini", "missing.ini", "dict",
                                       "Translations.ini"};
  headless::DialogAnswer answer;
  // Picks 0 to 5 name files, including a missing one and a folder; 6 answers with a font; 7 queues
  // the answer as default-constructed.
  const std::uint8_t pick = in.Byte() % 8;
  if (pick < 6) {
    answer.kind = headless::DialogAnswer::Kind::kFile;
    answer.path = install_.Path(kFiles[pick]);
  } else if (pick == 6) {
    answer.kind = headless::DialogAnswer::Kind::kFont;
    // Designated initialisers run in order, so the stream gives name, size, colour and style in
    // turn.
    answer.font = {.name = in.Text(), .size = in.I32(), .color = in.U32(), .style = in.Byte()};
  }
  headless::QueueDialogAnswer(std::move(answer));
}

void Session::ChooseFromMenu(Input& in) {
  // The choice is read before the menu opens, so the bytes are consumed even when no menu appears;
  // choices 0 to 6 become items -1 to 5, and 7 closes the menu.
  const std::uint8_t choice = in.Byte() % 8;
  if (!headless::OpenMenu()) return;
  if (choice < 7)
    headless::ChooseMenuItem(int(choice) - 1);  // -1 and 5 are no items
  else
    headless::CloseMenu();
}

void Session::CloseWindow(Input& in) {
  std::vector<platform::Form*> visible;
  for (platform::Form* form : headless::Forms())
    if (form->Visible()) visible.push_back(form);
  if (platform::Form* form = Pick(visible, in.Byte())) form->UserClose();
}

void Session::LetTimePass(Input& in) {
  switch (in.Byte() % 4) {
    case 0: headless::Pump(); break;
    // Case 1 advances by at most 255 * 8 = 2040 and case 2 by at most 65535; case 3 keeps the top
    // 18 bits of a 32-bit value.
    case 1: headless::Advance(in.Byte() * 8u); break;
    case 2: headless::Advance(in.U16()); break;
    default: headless::Advance(in.U32() >> 14); break;  // up to four and a half minutes
  }
}

// --- the host ------------------------------------------------------------------

void Session::ChangeSetting(Input& in) {
  // The record is changed in place; byte values 16 and up modulo 17 fall to the default and clear
  // the settings.
  SettingsRecord& block = host_->Settings().Record();
  const std::uint8_t field = in.Byte() % 17;
  switch (field) {
    case 0: block.Initialised = in.Byte(); break;
    case 1: block.AskInWindow = in.Byte(); break;
    case 2: block.WriteLog = in.Byte(); break;
    case 3: block.AddButtons = in.Byte(); break;
    case 4: block.HideContact = in.Byte(); break;
    case 5: block.Animated = in.Byte(); break;
    case 6: block.Pause = in.I32(); break;
    case 7: block.FontSize = in.I32(); break;
    case 8: block.FontColor = in.U32(); break;
    case 9: block.FontStyle = in.U32(); break;
    case 10: block.LeftClick = in.I32(); break;
    case 11: {
      // Paths inside the plug-in's folder only: a missing folder, a folder
      // in the file's place, nothing, a relative name.
      static const char* const kLogs[] = {"Orbuno.log", "logs/missing/Orbuno.log", "", "other.log"};
      const std::uint8_t pick = in.Byte() % 6;
      // Path("") returns the install folder itself, so kLogs[2] puts a folder where the log file
      // should be; pick 5 gives a relative name that resolves in the session's working folder.
      Store(block.LogFile, pick < 4 ? install_.Path(kLogs[pick]) : pick == 4 ? u"" : u"relative.log");
      break;
    }
    case 12: {
      static const char16_t* const kSizes[] = {u"20", u"30", u"40", u"80", u"", u"7", u"20.png"};
      const std::uint8_t pick = in.Byte() % 8;
      std::u16string size = pick < 7 ? kSizes[pick] : in.Text();
      // Free text could otherwise name a path outside the images folder.
      std::erase(size, u'/');  // pictures are looked for in the images folder only
      Store(block.ImageSize, size);
      break;
    }
    case 13: Store(block.FontName, in.Text()); break;
    case 14: Store(block.ContactText, in.Text()); break;
    case 15: {
      static const char* const kDictionaries[] = {"dict/Standard.ini", "dict/Cheeky.ini", "bad.ini",
                                                  "empty.ini",        "russian.ini",     "cp1251.ini",
                                                  "zero.ini",         "missing.ini",     "dict"};
      // Up to four entries; an entry byte of 0x85 gives 133 % 10 = 3, empty.ini, ended by a bare
      // LF because its high bit is set.
      const std::size_t count = in.Byte() % 5;
      std::u16string list;
      for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t pick = in.Byte();
        const std::uint8_t entry = pick % 10;
        list += entry < 9 ? install_.Path(kDictionaries[entry]) : u"";
        list += pick & 0x80 ? u"\n" : u"\r\n";
      }
      Store(block.Dictionaries, list);
      break;
    }
    default: host_->Settings().Clear(); break;
  }
}

void Session::Reload(Input& in) {
  // The release is followed by a pump and a check, so anything the plug-in left behind is caught
  // before it can be loaded again; an even byte leaves the host without a plug-in until a later
  // Reload.
  headless::CloseMenu();  // the menu is gone before the host can act again
  host_->ReleasePlugin();
  headless::Pump();
  CheckNothingLeft();
  if (in.Byte() & 1) host_->UsePlugin(install_.Export(), install_.ModuleHandle());
}

void Session::SetNextId(Input& in) {
  switch (in.Byte() % 4) {
    case 0: host_->SetNextId(0); break;
    // Produces ids whose low byte is zero.
    case 1: host_->SetNextId(HostWord(in.Byte()) << 8); break;  // low 8 bits zero
    case 2: host_->SetNextId(in.Byte()); break;
    default: host_->SetNextId(HostWord(in.I32())); break;
  }
}

void Session::SetHostLanguage(Input& in) {
  // The next id is carried over, so changing the language does not reset the id counter to 1001.
  const HostWord next = host_->NextId();
  host_->SetOptions(Options(Language(in), next));
}

// --- checks --------------------------------------------------------------------

void Session::CheckMessageBoxes() {
  const auto& boxes = headless::MessageBoxes();
  // boxesSeen_ counts the boxes already checked, so each box is checked once across all steps.
  for (; boxesSeen_ < boxes.size(); ++boxesSeen_)
    if (boxes[boxesSeen_].caption != u"The Orbuno") Fail("a message box without the plug-in's caption");
}

// Runs after every release, from Reload and from the destructor.
void Session::CheckNothingLeft() const {
  if (!headless::Forms().empty()) Fail("a window outlived the plug-in object");
  if (!headless::HotKeys().empty()) Fail("a hot key outlived the plug-in object");
}

}  // namespace orbuno::fuzz
