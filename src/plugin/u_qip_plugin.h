// The plug-in object: owns every window, timer, list and setting of the
// plug-in and turns each host message into a call of the part that handles it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/IniFile.h"
#include "engine/Random.h"
#include "platform/controls.h"
#include "platform/files.h"
#include "plugin/u_contact_image.h"
#include "plugin/u_plugin_host.h"
#include "plugin/u_settings_record.h"

namespace orbuno {

class TQuestionForm;
class TOptionsForm;
class TAboutForm;
class TLogForm;
class TAnimForm;

class TQipPlugin final : public IPluginHandler {
 public:
  explicit TQipPlugin(IQIPPluginService* service);
  ~TQipPlugin();
  TQipPlugin(const TQipPlugin&) = delete;
  TQipPlugin& operator=(const TQipPlugin&) = delete;

  // IUnknownBase
  std::int32_t ORBUNO_STDCALL QueryInterface(const Guid& iid, void** object) override;
  std::uint32_t ORBUNO_STDCALL AddRef() override;
  std::uint32_t ORBUNO_STDCALL Release() override;
  // IPluginHandler
  TPluginDescriptor* ORBUNO_STDCALL GetDescriptor() override;
  void ORBUNO_STDCALL HandleMessage(HostMessage* message) override;

  // Translations and host texts.
  std::u16string Translate(std::u16string_view key) const;
  std::u16string HostString(int id);
  void ChangeLanguage(const char16_t* name);

  // Settings.
  void LoadSettings();
  void SaveSettings();

  // Contact-list entry, buttons, menu, hot key.
  void OpenQuestion();
  void AddContact();
  void RemoveContact();
  void DrawContact(const HostMessage& message);
  void AddButton(std::int32_t message);
  void ButtonClick(HostWord id);
  bool IsOwnButton(HostWord id);
  bool IsOwnFadeWindow(HostWord id);
  void ShowPopupMenu(platform::Point screen);
  void FadeWindowClick(HostWord id);
  void HideWindows(bool hide);
  void RegisterOwnHotKey();
  void OpenLogFile();
  static std::u16string DictionaryDisplayName(std::u16string_view path);

  // The options window and the services it borrows.
  void ShowOptions();
  void ApplyOptions();
  void UpdateContact();
  void HostDefaultFont(platform::Font& font);

  // The other windows (filled in by their own units).
  void ShowLog();
  void ShowAbout();

  // Answers.
  void StartAnswer();
  bool ChooseAnswer();
  void ShowAnswer();
  bool LoadDictionary(const std::u16string& path);
  // The "NotValid" box for the file.
  void ReportInvalidDictionary(const std::u16string& path);
  void WriteLogLine(const std::u16string& question, const std::u16string& answer);

  // State the host, the tests and the tools look at.
  bool Running() const { return FRunning; }
  const std::u16string& PluginDir() const { return FPluginDir; }
  const std::u16string& Language() const { return FLanguage; }
  const std::u16string& HostLanguage() const { return FHostLanguage; }
  HostWord ContactId() const { return FContactId; }
  const std::vector<std::u16string>& Dictionaries() const { return FDictionaries; }
  TQuestionForm* QuestionForm() const { return FQuestionForm.get(); }
  TOptionsForm* OptionsForm() const { return FOptionsForm.get(); }
  TLogForm* LogForm() const { return FLogForm.get(); }
  TAboutForm* AboutForm() const { return FAboutForm.get(); }
  TAnimForm* AnimForm() const { return FAnimForm.get(); }
  const ContactImage* GetContactImage() const { return FContactImage.get(); }
  const platform::Font* ContactFont() const { return FContactFont.get(); }
  platform::Timer* PauseTimer() const { return FTimer.get(); }
  // The draws from here on follow the seed (tests), until the next start.
  void SeedRandom(std::uint32_t seed) { FRandom = std::make_unique<engine::Random>(seed); }

 private:
  void FillDescriptor();
  void StartPlugin();
  void StopPlugin();
  void AddLogMenuItems();
  void Dispatch(HostMessage& message);
  HostWord SendToHost(std::int32_t msg, HostWord wParam = 0, HostWord lParam = 0, HostWord nParam = 0);
  SettingsRecord* Settings();
  std::u16string DictionaryFolder() const;
  void BindLogFile();
  void LoadContactImage();
  void ShowFadeWindow(const std::u16string& answer);
  // A reader over a valid dictionary, or null after its error box.
  std::unique_ptr<engine::IniFile> ReadDictionary(const std::u16string& path);
  // The file passed the checks as it stands now.
  bool KnownValid(const std::u16string& path, const std::optional<platform::FileStamp>& stamp) const;

  std::atomic<std::int32_t> FRefCount{0};
  IQIPPluginService* FPluginSvc;
  TPluginDescriptor FDescriptor{};
  std::u16string FDllPath;
  bool FRunning = false;
  bool FStarted = false;         // the last start ran to its end
  bool FSettingsLoaded = false;  // the setting fields hold what the block stored
  std::u16string FPluginDir;
  std::u16string FLanguage;
  std::u16string FHostLanguage;
  std::unique_ptr<engine::IniFile> FTranslations;
  std::unique_ptr<engine::IniFile> FDictIni;
  std::unique_ptr<ContactImage> FContactImage;
  std::unique_ptr<platform::Icon> FIcon;
  HostWord FContactId = 0;
  std::unique_ptr<platform::PopupMenu> FPopupMenu;
  std::u16string FLogFile;  // the path the log is bound to
  std::uint16_t FHotKeyAtom = 0;
  bool FHotKeyRegistered = false;
  std::unique_ptr<std::vector<HostWord>> FButtonIds;
  std::unique_ptr<std::vector<HostWord>> FFadeIds;
  std::unique_ptr<platform::Timer> FTimer;
  std::unique_ptr<TQuestionForm> FQuestionForm;
  std::unique_ptr<TOptionsForm> FOptionsForm;
  std::unique_ptr<TAboutForm> FAboutForm;
  std::unique_ptr<TLogForm> FLogForm;
  std::unique_ptr<TAnimForm> FAnimForm;
  std::unique_ptr<engine::Random> FRandom;

  // Settings.
  bool FAskInWindow = false;
  bool FWriteLog = false;
  bool FAddButtons = false;
  bool FHideContact = false;
  bool FAnimated = false;
  std::int32_t FPause = 0;
  std::int32_t FLeftClick = 0;
  std::u16string FLogFileName;
  std::u16string FImageSize;
  std::unique_ptr<platform::Font> FContactFont;
  std::u16string FContactText;
  std::vector<std::u16string> FDictionaries;
  // The stamps of the dictionaries that passed the checks, by path.
  std::unordered_map<std::u16string, platform::FileStamp> FValidDictionaries;

  // What the options window found when it was opened.
  std::u16string FOptionsImageSize;
  bool FOptionsContactShown = false;
};

// Creates the plug-in object and hands the host its only reference; any
// object the host's variable held before is released.
void ORBUNO_STDCALL CreatePlugin(IPluginHandler** result, IQIPPluginService* service);

}  // namespace orbuno
