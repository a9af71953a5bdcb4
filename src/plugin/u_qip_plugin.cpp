// The plug-in object: the export's construction, reference counting, the
// dispatch of host messages, and start and stop.

#include "plugin/u_qip_plugin.h"

#include <stdexcept>

#include "platform/files.h"
#include "platform/system.h"
#include "platform/text.h"
#include "plugin/u_constants.h"
#include "plugin/u_format.h"
#include "ui/u_about.h"
#include "ui/u_aniball.h"
#include "ui/u_logform.h"
#include "ui/u_options.h"
#include "ui/u_question.h"

namespace orbuno {

namespace {

using platform::ToAnsi;

}  // namespace

// Stores a new plug-in with one reference in *result. Any interface *result held before is
// released only after the new one is in place. The service is held across the call.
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

// Takes its own reference on the service, which the destructor releases. A null service is
// allowed; SendToHost and Settings then do nothing.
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

// The object deletes itself when the last reference goes. The count is copied before the delete,
// so the object is not touched afterwards.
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

// Messages in the first switch are handled in any state. The rest are ignored until a start has
// completed.
void TQipPlugin::Dispatch(HostMessage& message) {
  switch (message.Msg) {
    case MsgDescribe:
      FillDescriptor();
      return;
    case MsgStart:
    case MsgEnable:
      // FStarted is set only at the end of a start. An exception mid-start leaves FRunning true
      // and FStarted false, so the next start stops the leftovers before retrying.
      if (FRunning && FStarted) return;  // already running: nothing to add
      StopPlugin();                      // the rest of a start that failed half-way
      // FRunning is set before StartPlugin because StopPlugin does nothing while it is false, and
      // it must be able to clean up after a failure.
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
      // Only the low byte of WParam carries the flag.
      HideWindows((message.WParam & 0xFF) != 0);
      break;
    case MsgDrawContact:
      if (!FHideContact) DrawContact(message);
      break;
    case MsgContactOpen:
      // Only the plug-in's own contact, whose id is kept in FContactId, opens the question.
      if (message.WParam == FContactId) OpenQuestion();
      break;
    case MsgContactMenu:
      if (message.NParam) {
        // NParam points at two 32-bit integers, x then y, giving the screen point.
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
  // Each message carries the module handle the host wrote before MsgDescribe. Result starts at 0,
  // so a host that does not answer yields 0.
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
  // The descriptor points into FDllPath, so that string must not change while the host may read
  // it.
  FDescriptor.ModulePath = FDllPath.c_str();
  // On Windows both the backslash and the colon end the folder part, so "C:\p\Orbuno.dll" gives
  // "C:\p\". With no delimiter at all the folder is empty, and the delimiter appended below makes
  // it a bare delimiter.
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
  // The host's language name is upper-cased to match the section names. FHostLanguage keeps it
  // even when FLanguage falls back.
  FLanguage = platform::ToUpper(HostString(HostTextLanguage));
  FHostLanguage = FLanguage;
  FDictionaries.clear();

  const std::u16string translations = FPluginDir + kTranslationsFile;
  if (!platform::FileExists(translations))
    throw std::runtime_error(ToAnsi(Format(kStartFailedFormat, {kVersionText, translations})));
  FTranslations = std::make_unique<engine::IniFile>(engine::IniFile::Parse(platform::ReadFileBytes(translations)));
  // A language without its own section falls back to the English one.
  if (!FTranslations->HasSection(ToAnsi(FLanguage))) FLanguage = kFallbackLanguage;

  FContactImage = std::make_unique<ContactImage>();
  FContactFont = std::make_unique<platform::Font>();
  FIcon = std::make_unique<platform::Icon>();
  FIcon->LoadFromFile(platform::ToUtf8(FPluginDir + kIconFile), kMaxIconBytes);

  // The menu on screen outlives a stop: its items then do nothing.
  const auto whileStarted = [this](void (TQipPlugin::*action)()) {
    return [this, action] {
      if (FStarted) (this->*action)();
    };
  };
  FPopupMenu = std::make_unique<platform::PopupMenu>();
  FPopupMenu->items = {
      {.isDefault = true, .onClick = whileStarted(&TQipPlugin::OpenQuestion)},
      {.onClick = whileStarted(&TQipPlugin::ShowLog)},
      {.caption = u"-"},
      {.onClick = whileStarted(&TQipPlugin::ShowOptions)},
      {.onClick = whileStarted(&TQipPlugin::ShowAbout)},
  };

  FQuestionForm = std::make_unique<TQuestionForm>();
  // The question form's generator event is static, so StopPlugin clears it before the form and
  // this object go.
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
  AddLogMenuItems();

  RegisterOwnHotKey();
}

void TQipPlugin::StopPlugin() {
  // Does nothing unless a start began, so a disable before any start, or a second stop, changes
  // nothing.
  if (!FRunning) return;
  RemoveContact();
  if (FHotKeyRegistered) {
    // The hot key is unregistered on the question form's window with the atom as its id. This must
    // come before FQuestionForm is reset and before the atom is deleted.
    platform::UnregisterHotKey(FQuestionForm->window.Handle(), FHotKeyAtom);
    FHotKeyRegistered = false;
  }
  if (FHotKeyAtom) {
    platform::DeleteAtom(FHotKeyAtom);
    FHotKeyAtom = 0;
  }
  TQuestionForm::SetGeneratorEvent(nullptr);
  FTranslations.reset();
  FValidDictionaries.clear();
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
  // With both flags false, the next MsgStart or MsgEnable runs a full start.
  FStarted = false;
  FSettingsLoaded = false;
}

}  // namespace orbuno
