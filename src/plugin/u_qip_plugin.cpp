#include "plugin/u_qip_plugin.h"

#include <algorithm>
#include <ctime>
#include <stdexcept>

#include "engine/Dictionary.h"
#include "engine/IniText.h"
#include "platform/canvas.h"
#include "platform/files.h"
#include "platform/ole.h"
#include "platform/system.h"
#include "platform/text.h"
#include "plugin/u_constants.h"
#include "ui/u_about.h"
#include "ui/u_aniball.h"
#include "ui/u_logform.h"
#include "ui/u_options.h"
#include "ui/u_question.h"

namespace orbuno {

namespace {

using platform::ToAnsi;

// Fills "%s" placeholders in order.
std::u16string Format(std::u16string_view format, std::initializer_list<std::u16string_view> args) {
  std::u16string out;
  auto arg = args.begin();
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == u'%' && i + 1 < format.size() && format[i + 1] == u's' && arg != args.end()) {
      out += *arg++;
      ++i;
    } else {
      out += format[i];
    }
  }
  return out;
}

std::vector<std::u16string> SplitLines(std::u16string_view text) {
  std::vector<std::u16string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of(u"\r\n", start);
    if (end == std::u16string_view::npos) end = text.size();
    lines.emplace_back(text.substr(start, end - start));
    if (end < text.size() && text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n') ++end;
    start = end + 1;
  }
  return lines;
}

std::u16string JoinLines(const std::vector<std::u16string>& lines) {
  std::u16string text;
  for (const auto& line : lines) text += line + u"\r\n";
  return text;
}

void StoreString(char16_t*& slot, std::u16string_view text) {
  char16_t* fresh = platform::OleAllocString(text);
  platform::OleFreeString(slot);
  slot = fresh;
}

// Visibility flags of the windows the host asked to hide; one set for the library.
struct HiddenByHost {
  bool question = false, options = false, about = false, log = false;
};
HiddenByHost hiddenByHost;

}  // namespace

void ORBUNO_STDCALL CreatePlugin(IPluginHandler** result, IQIPPluginService* service) {
  if (!result) return;
  if (service) service->AddRef();  // held for the duration of the call
  IPluginHandler* plugin = new TQipPlugin(service);
  plugin->AddRef();
  IPluginHandler* previous = *result;
  *result = plugin;
  if (previous) previous->Release();
  if (service) service->Release();
}

TQipPlugin::TQipPlugin(IQIPPluginService* service) : FPluginSvc(service) {
  platform::SetApplicationTitle(kDisplayName);
  if (FPluginSvc) FPluginSvc->AddRef();
}

TQipPlugin::~TQipPlugin() {
  if (FPluginSvc) FPluginSvc->Release();
}

std::int32_t TQipPlugin::QueryInterface(const Guid& iid, void** object) {
  return QueryOwnInterface<IPluginHandler>(this, iid, object);
}

std::uint32_t TQipPlugin::AddRef() { return std::uint32_t(++FRefCount); }

std::uint32_t TQipPlugin::Release() {
  const std::int32_t count = --FRefCount;
  if (count == 0) delete this;
  return std::uint32_t(count);
}

TPluginDescriptor* TQipPlugin::GetDescriptor() { return &FDescriptor; }

void TQipPlugin::HandleMessage(HostMessage* message) {
  if (!message) return;
  // No failure goes back into the host: it ends this message and is shown.
  platform::RunHandler([&] { Dispatch(*message); });
}

void TQipPlugin::Dispatch(HostMessage& message) {
  switch (message.Msg) {
    case MsgDescribe:
      FillDescriptor();
      return;
    case MsgStart:
    case MsgEnable:
      if (FRunning && FStarted) return;  // already running: nothing to add
      StopPlugin();                      // the rest of a start that failed half-way
      FRunning = true;
      StartPlugin();
      LoadSettings();
      if (!FHideContact) AddContact();
      FStarted = true;
      return;
    case MsgFinish:
      SaveSettings();
      StopPlugin();
      FRunning = false;
      return;
    case MsgDisable:
      StopPlugin();
      FRunning = false;
      return;
    case MsgSdkTooOld:
      platform::ShowMessageBox(0, kSdkTooOldText, kDisplayName, platform::kMbOk);
      return;
    case MsgLanguageChanged:
      ChangeLanguage(reinterpret_cast<const char16_t*>(message.WParam));
      return;
    default:
      break;
  }
  // Everything else needs a started plug-in.
  if (!FRunning || !FStarted) return;
  switch (message.Msg) {
    case MsgShowOptions:
      ShowOptions();
      break;
    case MsgButtonsWantedA:
      if (FAddButtons) AddButton(MsgAddButtonA);
      break;
    case MsgButtonsWantedB:
      if (FAddButtons) AddButton(MsgAddButtonB);
      break;
    case MsgButtonClickA:
    case MsgButtonClickB:
      ButtonClick(message.WParam);
      break;
    case MsgHideWindows:
      HideWindows((message.WParam & 0xFF) != 0);
      break;
    case MsgDrawContact:
      if (!FHideContact) DrawContact(message);
      break;
    case MsgContactOpen:
      if (message.WParam == FContactId) OpenQuestion();
      break;
    case MsgContactMenu:
      if (message.NParam) {
        const auto* point = reinterpret_cast<const std::int32_t*>(message.NParam);
        ShowPopupMenu({point[0], point[1]});
      }
      break;
    case MsgFadeWindowClick:
      FadeWindowClick(message.WParam);
      break;
    default:
      break;
  }
}

HostWord TQipPlugin::SendToHost(std::int32_t msg, HostWord wParam, HostWord lParam, HostWord nParam) {
  HostMessage message{msg, wParam, lParam, nParam, 0, FDescriptor.ModuleHandle};
  if (FPluginSvc) FPluginSvc->SendToHost(&message);
  return message.Result;
}

SettingsRecord* TQipPlugin::Settings() {
  return FPluginSvc ? FPluginSvc->GetSettingsRecord(FDescriptor.ModuleHandle) : nullptr;
}

// --- lifecycle ------------------------------------------------------------------

void TQipPlugin::FillDescriptor() {
  FDllPath = platform::ModuleFileName(platform::NativeHandle(FDescriptor.ModuleHandle));
  FDllPath.resize(std::min<size_t>(FDllPath.size(), 260));
  FDescriptor.ModulePath = FDllPath.c_str();
  const size_t cut = FDllPath.find_last_of(platform::kPathDelimiter == u'/' ? u"/" : u"\\:");
  FPluginDir = cut == std::u16string::npos ? u"" : FDllPath.substr(0, cut + 1);
  if (!platform::EndsWithDelimiter(FPluginDir)) FPluginDir += platform::kPathDelimiter;
  FDescriptor.SdkVersionMajor = kSdkVersionMajor;
  FDescriptor.SdkVersionMinor = kSdkVersionMinor;
  FDescriptor.PluginVersionMajor = kPluginVersionMajor;
  FDescriptor.PluginVersionMinor = kPluginVersionMinor;
  FDescriptor.PluginName = kDisplayName;
  FDescriptor.PluginAuthor = kAuthor;
}

void TQipPlugin::StartPlugin() {
  FRandom = std::make_unique<engine::Random>();
  FButtonIds = std::make_unique<std::vector<HostWord>>();
  FButtonIds->reserve(1000);
  FFadeIds = std::make_unique<std::vector<HostWord>>();
  FFadeIds->reserve(1000);
  FTimer = std::make_unique<platform::Timer>();
  FTimer->onTimer = [this] { ShowAnswer(); };
  FLanguage = platform::ToUpper(HostString(HostTextLanguage));
  FHostLanguage = FLanguage;
  FDictionaries.clear();

  const std::u16string translations = FPluginDir + kTranslationsFile;
  if (!platform::FileExists(translations))
    throw std::runtime_error(ToAnsi(Format(kStartFailedFormat, {kVersionText, translations})));
  FTranslations = std::make_unique<engine::IniFile>(engine::IniFile::Parse(platform::ReadFileBytes(translations)));
  if (!FTranslations->HasSection(ToAnsi(FLanguage))) FLanguage = kFallbackLanguage;

  FContactImage = std::make_unique<ContactImage>();
  FContactFont = std::make_unique<platform::Font>();
  FIcon = std::make_unique<platform::Icon>();
  FIcon->LoadFromFile(ToAnsi(FPluginDir + kIconFile));

  FPopupMenu = std::make_unique<platform::PopupMenu>();
  FPopupMenu->items = {
      {.isDefault = true, .onClick = [this] { OpenQuestion(); }},
      {.onClick = [this] { ShowLog(); }},
      {.caption = u"-"},
      {.onClick = [this] { ShowOptions(); }},
      {.onClick = [this] { ShowAbout(); }},
  };

  FQuestionForm = std::make_unique<TQuestionForm>();
  TQuestionForm::SetGeneratorEvent([this] { StartAnswer(); });
  FOptionsForm = std::make_unique<TOptionsForm>();
  FAboutForm = std::make_unique<TAboutForm>();
  FLogForm = std::make_unique<TLogForm>();
  for (platform::Form* window : {&FQuestionForm->window, &FOptionsForm->window, &FAboutForm->window, &FLogForm->window}) {
    window->SetIcon(FIcon->Handle());
    window->Hide();
  }
  FAnimForm = std::make_unique<TAnimForm>();
  FAnimForm->window.SetIcon(FIcon->Handle());
  FAnimForm->window.SetText(kDisplayName);
  FAnimForm->SetAviFile(FPluginDir + kAnimationFile);
  FAnimForm->window.Hide();

  RegisterOwnHotKey();
}

void TQipPlugin::StopPlugin() {
  if (!FRunning) return;
  RemoveContact();
  if (FHotKeyRegistered) {
    platform::UnregisterHotKey(FQuestionForm->window.Handle(), FHotKeyAtom);
    FHotKeyRegistered = false;
  }
  if (FHotKeyAtom) {
    platform::DeleteAtom(FHotKeyAtom);
    FHotKeyAtom = 0;
  }
  TQuestionForm::SetGeneratorEvent(nullptr);
  FTranslations.reset();
  FContactImage.reset();
  FPopupMenu.reset();
  FQuestionForm.reset();
  FOptionsForm.reset();
  FAboutForm.reset();
  FLogForm.reset();
  FAnimForm.reset();
  FIcon.reset();  // after the windows that show it
  FContactFont.reset();
  FButtonIds.reset();
  FFadeIds.reset();
  FTimer.reset();
  FDictIni.reset();
  FDictionaries.clear();
  FStarted = false;
}

// --- translations ---------------------------------------------------------------

std::u16string TQipPlugin::Translate(std::u16string_view key) const {
  if (!FTranslations) return kNoSuchString;
  return engine::ReadText(*FTranslations, ToAnsi(FLanguage), ToAnsi(key));
}

std::u16string TQipPlugin::HostString(int id) {
  const auto* text = reinterpret_cast<const char16_t*>(SendToHost(MsgGetHostString, id));
  return text ? std::u16string(text) : std::u16string();
}

void TQipPlugin::ChangeLanguage(const char16_t* name) {
  const std::u16string language = platform::ToUpper(name ? name : u"");
  if (FTranslations && FTranslations->HasSection(ToAnsi(language))) FLanguage = language;
  FHostLanguage = language;
}

// --- settings -------------------------------------------------------------------

std::u16string TQipPlugin::DictionaryFolder() const {
  std::u16string folder = FPluginDir + kDictFolder;
  if (!platform::EndsWithDelimiter(folder)) folder += platform::kPathDelimiter;
  return folder;
}

void TQipPlugin::LoadSettings() {
  SettingsRecord* block = Settings();
  if (!block) return;
  if (!block->Initialised) {
    block->Initialised = 1;
    block->AskInWindow = 1;
    block->WriteLog = 0;
    block->AddButtons = 1;
    block->HideContact = 0;
    block->Animated = 0;
    block->Pause = 0;
    block->FontSize = kDefaultFontSize;
    block->FontColor = kDefaultFontColor;
    block->FontStyle = kDefaultFontStyle;
    block->LeftClick = 0;
    StoreString(block->LogFile, FPluginDir + kLogFile);
    StoreString(block->ImageSize, kDefaultImageSize);
    StoreString(block->FontName, kDefaultFontName);
    StoreString(block->ContactText, Translate(keys::ContactText));
    StoreString(block->Dictionaries, DictionaryFolder() + kStandardDictionary);
  }
  FAskInWindow = block->AskInWindow != 0;
  FWriteLog = block->WriteLog != 0;
  FAddButtons = block->AddButtons != 0;
  FHideContact = block->HideContact != 0;
  FAnimated = block->Animated != 0;
  FPause = block->Pause;
  FLeftClick = block->LeftClick;
  FImageSize = platform::OleToString(block->ImageSize);
  FContactFont->name = platform::OleToString(block->FontName);
  FContactText = platform::OleToString(block->ContactText);
  FDictionaries = SplitLines(platform::OleToString(block->Dictionaries));

  if (FImageSize.empty()) FImageSize = kDefaultImageSize;
  if (!FContactFont->name.empty()) {
    FContactFont->size = block->FontSize;
    FContactFont->color = block->FontColor;
    FContactFont->style = std::uint8_t(block->FontStyle & 0xFF);
  } else {
    *FContactFont = {.name = kDefaultFontName, .size = kDefaultFontSize, .color = kDefaultFontColor,
                     .style = kDefaultFontStyle};
  }
  if (FContactText.empty()) FContactText = Translate(keys::ContactText);
  if (FDictionaries.empty()) FDictionaries = {DictionaryFolder() + kStandardDictionary};
  TQuestionForm::SetUsing(FAskInWindow);
  if (FWriteLog) {
    FLogFileName = platform::OleToString(block->LogFile);
    BindLogFile();
  }
  LoadContactImage();
  if (FAnimated && !platform::FileExists(FPluginDir + kAnimationFile)) FAnimated = false;
}

void TQipPlugin::BindLogFile() {
  FLogFile = FLogFileName;
  if (!platform::FileExists(FLogFile)) platform::CreateEmptyFile(FLogFile);
}

void TQipPlugin::LoadContactImage() {
  const std::u16string path = FPluginDir + kImagesFolder + platform::kPathDelimiter + kImagePrefix +
                              FImageSize + kImageExtension;
  // A missing or broken picture leaves the entry without one.
  FContactImage->bitmap = {};
  if (!platform::FileExists(path)) return;
  try {
    const std::string bytes = platform::ReadFileBytes(path);
    FContactImage->bitmap = platform::DecodePng(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  } catch (const std::exception&) {
    FContactImage->bitmap = {};
  }
}

void TQipPlugin::SaveSettings() {
  if (!FRunning) return;
  SettingsRecord* block = Settings();
  if (!block) return;
  block->AskInWindow = FAskInWindow;
  block->WriteLog = FWriteLog;
  block->AddButtons = FAddButtons;
  block->HideContact = FHideContact;
  block->Animated = FAnimated;
  block->Pause = FPause;
  block->LeftClick = FLeftClick;
  StoreString(block->ImageSize, FImageSize);
  StoreString(block->ContactText, FContactText);
  StoreString(block->Dictionaries, JoinLines(FDictionaries));
  if (FWriteLog) StoreString(block->LogFile, FLogFileName);
  if (FContactFont) {
    StoreString(block->FontName, FContactFont->name);
    block->FontSize = FContactFont->size;
    block->FontColor = FContactFont->color;
    block->FontStyle = FContactFont->style;
  }
}

// --- contact entry, buttons, menu, hot key --------------------------------------

void TQipPlugin::OpenQuestion() {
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
  const int height = FContactImage && !FContactImage->Empty() ? FContactImage->Height() + 5 : 5;
  const HostWord id = SendToHost(MsgAddContact, height, reinterpret_cast<HostWord>(&FContactImage));
  if (id & 0xFF) FContactId = id;
}

void TQipPlugin::RemoveContact() { SendToHost(MsgRemoveContact, FContactId); }

void TQipPlugin::DrawContact(const HostMessage& message) {
  if (message.LParam == 0 || message.WParam != FContactId || message.Result == 0) return;
  const auto* row = reinterpret_cast<const std::int32_t*>(message.Result);
  const platform::Rect r{row[0], row[1], row[2], row[3]};
  platform::Canvas canvas(platform::NativeHandle(message.NParam));
  canvas.SetTransparentBackground();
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
  items[0].caption = Translate(keys::FireUp);
  items[1].caption = HostString(48);
  items[3].caption = HostString(42);
  items[4].caption = Translate(keys::About);
  items[1].enabled = FWriteLog;
  FPopupMenu->Popup(screen);
}

void TQipPlugin::FadeWindowClick(HostWord id) {
  if (!IsOwnFadeWindow(id)) return;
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
  FHotKeyAtom = platform::AddAtom(kHotKeyAtomName);
  FHotKeyRegistered = platform::RegisterHotKey(FQuestionForm->window.Handle(), FHotKeyAtom,
                                               kHotKeyModifiers, kHotKeyVirtualKey);
}

void TQipPlugin::OpenLogFile() { platform::ShellOpen(FLogFileName); }

std::u16string TQipPlugin::DictionaryDisplayName(std::u16string_view path) {
  const size_t cut = path.find_last_of(u"\\/:");
  std::u16string name(cut == std::u16string_view::npos ? path : path.substr(cut + 1));
  const size_t dot = name.rfind(u'.');
  if (dot != std::u16string::npos) name.resize(dot);
  return name;
}

void TQipPlugin::ShowOptions() { FOptionsForm->window.Show(); }

void TQipPlugin::ShowLog() { FLogForm->window.Show(); }

void TQipPlugin::ShowAbout() {
  FAboutForm->window.SetText(Translate(keys::About));
  FAboutForm->window.Show();
}

// --- answers --------------------------------------------------------------------

void TQipPlugin::StartAnswer() {
  if (FPause == 0) {
    ShowAnswer();
    return;
  }
  FTimer->SetInterval(std::uint32_t(FPause));
  FTimer->SetEnabled(true);
}

bool TQipPlugin::LoadDictionary(const std::u16string& path) { return ReadDictionary(path) != nullptr; }

std::unique_ptr<engine::IniFile> TQipPlugin::ReadDictionary(const std::u16string& path) {
  std::unique_ptr<engine::IniFile> ini;
  if (platform::FileExists(path)) {
    ini = std::make_unique<engine::IniFile>(engine::IniFile::Parse(platform::ReadFileBytes(path)));
    if (!engine::CheckDictionary(*ini).valid) ini.reset();
  }
  if (!ini) ReportInvalidDictionary(path);
  return ini;
}

void TQipPlugin::ReportInvalidDictionary(const std::u16string& path) {
  platform::ShowMessageBox(0, Format(Translate(keys::NotValid), {path}), kDisplayName,
                           platform::kMbIconError);
}

bool TQipPlugin::ChooseAnswer() {
  // The dictionary is read once: the reader that validated it gives the answer.
  std::uint32_t i = FRandom->Below(std::uint32_t(FDictionaries.size()));
  while (!FDictionaries.empty()) {
    FDictIni = ReadDictionary(FDictionaries[i]);
    if (FDictIni) break;
    FDictionaries.erase(FDictionaries.begin() + i);
    i = FRandom->Below(std::uint32_t(FDictionaries.size()));
  }
  if (FDictionaries.empty()) {
    platform::ShowMessageBox(0, Translate(keys::NoDictionaries), kDisplayName, platform::kMbIconError);
    return false;
  }
  if (!FDictIni->HasSection(ToAnsi(FHostLanguage))) FHostLanguage = kFallbackLanguage;
  return true;
}

void TQipPlugin::ShowAnswer() {
  FTimer->SetEnabled(false);
  if (!ChooseAnswer()) return;
  const std::u16string answer = engine::DrawAnswer(*FDictIni, ToAnsi(FHostLanguage), *FRandom);
  FDictIni.reset();
  ShowFadeWindow(answer);
  if (FWriteLog) WriteLogLine(FQuestionForm->meQuestion.Text(), answer);
}

void TQipPlugin::ShowFadeWindow(const std::u16string& answer) {
  const platform::OleString title(kDisplayName);
  const platform::OleString text(answer);
  TFadeWndInfo info{1, HostWord(FIcon->Handle()), title.get(), text.get(), 1, 0};
  const HostWord id = SendToHost(MsgShowFadeWindow, reinterpret_cast<HostWord>(&info));
  if (id & 0xFF) FFadeIds->push_back(id);
}

void TQipPlugin::WriteLogLine(const std::u16string& question, const std::u16string& answer) {
  const std::tm now = platform::LocalNow();
  std::u16string stamp = platform::FormatShortDate(now);
  if (now.tm_hour != 0 || now.tm_min != 0 || now.tm_sec != 0) stamp += u" " + platform::FormatLongTime(now);
  // The log viewer finds the end of the stamp by the first ")".
  std::replace(stamp.begin(), stamp.end(), u')', u']');

  platform::AppendFile log(FLogFile);
  log.Write(ToAnsi(u"(" + stamp + u")"));
  log.Flush();
  if (!question.empty()) {
    log.Write(ToAnsi(u" " + question + u" -"));
    log.Flush();
  }
  log.Write(ToAnsi(u" " + answer + u"\r\n"));
  log.Close();
}

}  // namespace orbuno
