// The contract between the messenger and its plug-ins: message records,
// descriptors, the two reference-counted interfaces and every message number.
//
// On the 32-bit host every word is 4 bytes and the records have the sizes the
// host expects (checked below). Words that carry addresses are pointer-sized,
// so the 64-bit build stays sound.
#pragma once

#include <cstddef>
#include <cstdint>

#ifdef _WIN32
#define ORBUNO_STDCALL __stdcall
#else
#define ORBUNO_STDCALL
#endif

namespace orbuno {

using HostWord = std::intptr_t;

struct HostMessage {
  std::int32_t Msg;
  HostWord WParam;
  HostWord LParam;
  HostWord NParam;
  HostWord Result;
  HostWord ModuleHandle;
};

struct TPluginDescriptor {
  HostWord ModuleHandle;  // written by the host before MsgDescribe
  const char16_t* ModulePath;
  std::uint16_t SdkVersionMajor;
  std::uint16_t SdkVersionMinor;
  std::uint16_t PluginVersionMajor;
  std::uint16_t PluginVersionMinor;
  const char16_t* PluginName;
  const char16_t* PluginAuthor;
};

struct TAddBtnInfo {
  HostWord Icon;
  std::int32_t Reserved;
  char16_t* Hint;  // OLE string
};

struct TFadeWndInfo {
  std::uint8_t Kind;
  HostWord Icon;
  char16_t* Title;  // OLE string
  char16_t* Text;   // OLE string
  std::uint8_t Option1;
  std::uint8_t Option2;
};

#if defined(_WIN32) && !defined(_WIN64)
static_assert(sizeof(HostMessage) == 24);
static_assert(sizeof(TPluginDescriptor) == 24);
static_assert(offsetof(TPluginDescriptor, SdkVersionMajor) == 8);
static_assert(offsetof(TPluginDescriptor, PluginName) == 16);
static_assert(sizeof(TAddBtnInfo) == 12);
static_assert(offsetof(TAddBtnInfo, Hint) == 8);
static_assert(sizeof(TFadeWndInfo) == 20);
static_assert(offsetof(TFadeWndInfo, Icon) == 4);
static_assert(offsetof(TFadeWndInfo, Text) == 12);
static_assert(offsetof(TFadeWndInfo, Option1) == 16);
#endif

struct Guid {
  std::uint32_t Data1;
  std::uint16_t Data2;
  std::uint16_t Data3;
  std::uint8_t Data4[8];
};

constexpr std::int32_t kOk = 0;
constexpr std::int32_t kNoInterface = std::int32_t(0x80004002u);

// The usual three operations of a reference-counted interface.
class IUnknownBase {
 public:
  virtual std::int32_t ORBUNO_STDCALL QueryInterface(const Guid& iid, void** object) = 0;
  virtual std::uint32_t ORBUNO_STDCALL AddRef() = 0;
  virtual std::uint32_t ORBUNO_STDCALL Release() = 0;

 protected:
  ~IUnknownBase() = default;
};

struct SettingsRecord;

// The plug-in's side.
class IPluginHandler : public IUnknownBase {
 public:
  virtual TPluginDescriptor* ORBUNO_STDCALL GetDescriptor() = 0;
  virtual void ORBUNO_STDCALL HandleMessage(HostMessage* message) = 0;

 protected:
  ~IPluginHandler() = default;
};

// The host's side.
class IQIPPluginService : public IUnknownBase {
 public:
  virtual SettingsRecord* ORBUNO_STDCALL GetSettingsRecord(HostWord moduleHandle) = 0;
  virtual void ORBUNO_STDCALL SendToHost(HostMessage* message) = 0;

 protected:
  ~IQIPPluginService() = default;
};

// Both interfaces are identified by the all-zero identifier; the identifier
// of the base interface itself is answered too.
inline bool IsOwnInterface(const Guid& iid) {
  constexpr std::uint8_t kUnknownTail[8] = {0xC0, 0, 0, 0, 0, 0, 0, 0x46};
  if (iid.Data1 != 0 || iid.Data2 != 0 || iid.Data3 != 0) return false;
  bool zero = true, unknown = true;
  for (int i = 0; i < 8; ++i) {
    zero = zero && iid.Data4[i] == 0;
    unknown = unknown && iid.Data4[i] == kUnknownTail[i];
  }
  return zero || unknown;
}

// QueryInterface of an object that implements one of the two interfaces.
template <typename Interface>
std::int32_t QueryOwnInterface(Interface* self, const Guid& iid, void** object) {
  if (!object) return kNoInterface;
  if (!IsOwnInterface(iid)) {
    *object = nullptr;
    return kNoInterface;
  }
  *object = self;
  self->AddRef();
  return kOk;
}

// The library's one export.
using CreatePluginFunction = void(ORBUNO_STDCALL*)(IPluginHandler** result,
                                                   IQIPPluginService* service);
constexpr const char* kCreatePluginExport = "CreateInfiumPLUGIN";

// Host to plug-in.
enum HostToPlugin : std::int32_t {
  MsgDescribe = 1,
  MsgStart = 2,
  MsgFinish = 3,
  MsgEnable = 4,
  MsgDisable = 5,
  MsgShowOptions = 6,
  MsgSdkTooOld = 21,
  MsgButtonsWantedA = 22,
  MsgButtonClickA = 24,
  MsgHideWindows = 27,
  MsgLanguageChanged = 28,
  MsgButtonsWantedB = 40,
  MsgButtonClickB = 42,
  MsgDrawContact = 51,
  MsgContactOpen = 52,
  MsgContactMenu = 53,
  MsgFadeWindowClick = 54,
};

// Plug-in to host.
enum PluginToHost : std::int32_t {
  MsgAddButtonA = 23,
  MsgGetHostString = 29,
  MsgShowFadeWindow = 30,
  MsgAddButtonB = 41,
  MsgAddContact = 48,
  MsgRemoveContact = 49,
  MsgUpdateContact = 50,
  MsgFadeWindowAction = 55,
  MsgGetHostFont = 57,
};

// Host text ids the plug-in asks for.
enum HostText : int {
  HostTextLanguage = 4,
  HostTextOk = 11,
  HostTextCancel = 14,
  HostTextDelete = 31,
  HostTextLog = 48,
  HostTextAdd = 356,
  HostTextFont = 839,
  HostTextClear = 847,
  HostTextCopy = 868,
  HostTextCopyAll = 869,
  HostTextReload = 1008,
};

}  // namespace orbuno
