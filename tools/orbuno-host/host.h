// The messenger's stand-in: loads a plug-in library the way the messenger
// does, serves it through IQIPPluginService, keeps its settings block and
// answers its requests. Tests use it as well as the orbuno-host command.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "plugin/u_plugin_host.h"
#include "plugin/u_settings_record.h"

namespace orbuno::host {

// One message the plug-in sent, with every field of the record behind its
// WParam kept: a fading window (30) or a button (23, 41).
struct SentMessage {
  std::int32_t msg = 0;
  HostWord wParam = 0, lParam = 0, nParam = 0, result = 0;
  HostWord icon = 0;                                 // fading windows and buttons
  std::uint8_t kind = 0, option1 = 0, option2 = 0;  // fading windows
  std::int32_t reserved = 0;                         // buttons
  std::u16string title, text;                        // fading windows; text is a button's hint
};

struct HostOptions {
  std::u16string language = u"ENGLISH";
  HostWord firstId = 1001;  // ids handed out for buttons, fading windows and the contact
  bool trace = false;       // print every message in both directions on stderr
  bool printFadeWindows = true;  // "TITLE: TEXT" on stdout
  std::uint32_t fontColor = 0;   // the default font's colour (0x00BBGGRR) that message 57 hands out
};

// The settings block the host keeps for the plug-in, owner of its strings.
class SettingsBlock {
 public:
  SettingsBlock();
  ~SettingsBlock();
  SettingsBlock(const SettingsBlock&) = delete;
  SettingsBlock& operator=(const SettingsBlock&) = delete;

  SettingsRecord& Record() { return record_; }
  const SettingsRecord& Record() const { return record_; }
  void Clear();  // a block never handed out before

 private:
  SettingsRecord record_;
};

class Host final : public IQIPPluginService {
 public:
  explicit Host(HostOptions options = {});
  ~Host();
  // Options apply from the next message on; ids restart at firstId.
  void SetOptions(HostOptions options);

  // IUnknownBase
  std::int32_t ORBUNO_STDCALL QueryInterface(const Guid& iid, void** object) override;
  std::uint32_t ORBUNO_STDCALL AddRef() override;
  std::uint32_t ORBUNO_STDCALL Release() override;
  // IQIPPluginService
  SettingsRecord* ORBUNO_STDCALL GetSettingsRecord(HostWord moduleHandle) override;
  void ORBUNO_STDCALL SendToHost(HostMessage* message) override;

  // Loading: the library file (Orbuno.dll / Orbuno.so) in a folder. Throws
  // std::runtime_error when it cannot be loaded.
  void LoadPlugin(const std::string& folder);
  // Or a creation function already at hand (the tests' plug-in object).
  void UsePlugin(CreatePluginFunction create, HostWord moduleHandle);
  void ReleasePlugin();  // the host's final release
  IPluginHandler* Plugin() const { return plugin_; }

  // Sends a message to the plug-in; returns it as the plug-in left it.
  HostMessage Send(std::int32_t msg, HostWord wParam = 0, HostWord lParam = 0, HostWord nParam = 0);
  void Describe() { Send(MsgDescribe); }
  void Start() { Send(MsgStart); }
  void Finish() { Send(MsgFinish); }
  void Disable() { Send(MsgDisable); }
  void ChangeLanguage(std::u16string language);

  const TPluginDescriptor* Descriptor() const;
  SettingsBlock& Settings() { return settings_; }
  void SetSettingsAvailable(bool available) { settingsAvailable_ = available; }

  const std::vector<SentMessage>& Sent() const { return sent_; }
  std::vector<SentMessage> SentWith(std::int32_t msg) const;
  void ClearSent() { sent_.clear(); }
  HostWord ContactId() const { return contactId_; }
  HostWord NextId() const { return nextId_; }
  void SetNextId(HostWord id) { nextId_ = id; }
  std::uint32_t RefCount() const { return refCount_; }

  // A text of the host by number, in the host's language.
  std::u16string Text(int id) const;

  // Called when the host has answered a message of the plug-in, before the
  // call returns to it: a messenger may call the plug-in back from there.
  std::function<void(const HostMessage&)> onAnswered;

 private:
  HostWord GrantId();

  HostOptions options_;
  SettingsBlock settings_;
  bool settingsAvailable_ = true;
  std::uint32_t refCount_ = 1;  // the host's own
  void* library_ = nullptr;
  HostWord moduleHandle_ = 0;
  IPluginHandler* plugin_ = nullptr;
  std::vector<SentMessage> sent_;
  HostWord nextId_;
  HostWord contactId_ = 0;
  std::u16string textBuffer_;  // the last host text handed out
  std::u16string fontName_ = u"Tahoma";
  std::uint8_t fontRecord_[64] = {};
};

}  // namespace orbuno::host
