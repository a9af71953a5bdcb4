/*
 * Runs a plug-in library in place of the messenger. LoadPlugin or UsePlugin creates the plug-in's
 * handler with this object as its service, and Send delivers host messages to that handler.
 * Messages coming back arrive in SendToHost, which answers the known ones (texts, ids, the font)
 * and records each one in sent_ for SentWith. Button, fading-window and contact ids all come from
 * one counter that starts at firstId and restarts whenever SetOptions is called. The settings
 * block goes only to the module handle the plug-in was created with.
 */
#include "host.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <stdexcept>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include "platform/ole.h"
#include "platform/console.h"
#include "platform/text.h"

namespace orbuno::host {

namespace {

#ifdef _WIN32
// LoadPlugin appends this file name to the folder it is given.
constexpr char kLibraryName[] = "Orbuno.dll";
#else
constexpr char kLibraryName[] = "Orbuno.so";
#endif

// The texts the plug-in asks the host for, by number.
const std::map<int, std::pair<const char16_t*, const char16_t*>> kTexts = {
    {11, {u"OK", u"ОК"}},
    {14, {u"Cancel", u"Отмена"}},
    {31, {u"Delete", u"Удалить"}},
    {42, {u"Options", u"Настройки"}},
    {48, {u"History", u"История"}},
    {356, {u"Add", u"Добавить"}},
    {839, {u"Font", u"Шрифт"}},
    {847, {u"Clear", u"Очистить"}},
    {868, {u"Copy", u"Копировать"}},
    {869, {u"Copy all", u"Копировать всё"}},
    {1008, {u"Reload", u"Обновить"}},
};

std::string Utf8(std::u16string_view text) { return platform::ToUtf8(text); }

// Prints the fields as they stand at the moment of the call, so on plugin->host the values are the
// ones the host's answer left.
void Trace(const char* direction, const HostMessage& m) {
  std::fprintf(stderr, "%s msg=%d wParam=%lld lParam=%lld nParam=%lld result=%lld\n", direction, int(m.Msg),
               (long long)m.WParam, (long long)m.LParam, (long long)m.NParam, (long long)m.Result);
}

}  // namespace

// Starts every string slot as null and every number as zero, so Clear and the destructor free only
// strings this block assigned.
SettingsBlock::SettingsBlock() { std::memset(&record_, 0, sizeof record_); }

SettingsBlock::~SettingsBlock() { Clear(); }

// Frees the five string slots, then zeroes the whole record so no freed pointer stays behind. The
// settings parser calls this before refilling the block.
void SettingsBlock::Clear() {
  for (char16_t** slot : {&record_.LogFile, &record_.ImageSize, &record_.FontName, &record_.ContactText,
                          &record_.Dictionaries})
    platform::OleFreeString(*slot);
  std::memset(&record_, 0, sizeof record_);
}

// Reads options_ rather than the moved-from argument; options_ is declared before nextId_, so it
// is already set at this point.
Host::Host(HostOptions options) : options_(std::move(options)), nextId_(options_.firstId) {}

void Host::SetOptions(HostOptions options) {
  options_ = std::move(options);
  nextId_ = options_.firstId;
}

// Releases the handler before unloading the library, because the handler's code lives in that
// library. Hosts set up through UsePlugin have no library_.
Host::~Host() {
  ReleasePlugin();
#ifdef _WIN32
  if (library_) FreeLibrary(static_cast<HMODULE>(library_));
#else
  if (library_) dlclose(library_);
#endif
}

std::int32_t Host::QueryInterface(const Guid& iid, void** object) {
  return QueryOwnInterface<IQIPPluginService>(this, iid, object);
}

// The host object lives as long as the host: counting only.
std::uint32_t Host::AddRef() { return ++refCount_; }
// Never deletes: refCount_ starts at 1 for the host itself, and the count only records the calls.
std::uint32_t Host::Release() { return --refCount_; }

SettingsRecord* Host::GetSettingsRecord(HostWord moduleHandle) {
  // Returns null for any other module handle, and also after SetSettingsAvailable(false).
  return settingsAvailable_ && moduleHandle == moduleHandle_ ? &settings_.Record() : nullptr;
}

// Post-increment: with firstId 1001 the first grant is 1001 and NextId then reports 1002.
HostWord Host::GrantId() { return nextId_++; }

void Host::SendToHost(HostMessage* message) {
  if (!message) return;
  HostMessage& m = *message;
  // Captures the fields as the plug-in sent them, before the font case overwrites WParam, LParam
  // and NParam.
  SentMessage record{m.Msg, m.WParam, m.LParam, m.NParam};
  switch (m.Msg) {
    case MsgGetHostString:
      // The plug-in receives only a pointer, so the text is kept in a member; it stays valid until
      // the next text request.
      textBuffer_ = Text(int(m.WParam));
      m.Result = reinterpret_cast<HostWord>(textBuffer_.c_str());
      break;
    case MsgAddButtonA:
    case MsgAddButtonB: {
      // A null info record is tolerated, and an id is still granted.
      const auto* info = reinterpret_cast<const TAddBtnInfo*>(m.WParam);
      if (info) {
        record.icon = info->Icon;
        record.reserved = info->Reserved;
        record.text = platform::OleToString(info->Hint);
      }
      m.Result = GrantId();
      break;
    }
    case MsgShowFadeWindow: {
      const auto* info = reinterpret_cast<const TFadeWndInfo*>(m.WParam);
      if (info) {
        record.kind = info->Kind;
        record.icon = info->Icon;
        record.option1 = info->Option1;
        record.option2 = info->Option2;
        record.title = platform::OleToString(info->Title);
        record.text = platform::OleToString(info->Text);
        if (options_.printFadeWindows) {
          platform::Print(stdout, "%s: %s\n", Utf8(record.title).c_str(), Utf8(record.text).c_str());
          std::fflush(stdout);
        }
      }
      m.Result = GrantId();
      break;
    }
    case MsgAddContact:
      // The id is kept so that ContactId can later address MsgContactOpen to the contact.
      contactId_ = GrantId();
      m.Result = contactId_;
      break;
    case MsgGetHostFont:
      // A record whose 32-bit value at byte 32 is the colour.
      std::memcpy(fontRecord_ + 32, &options_.fontColor, sizeof options_.fontColor);
      // Both pointers refer to members, so they stay valid for as long as the host exists.
      m.WParam = reinterpret_cast<HostWord>(fontName_.c_str());
      m.LParam = 8;
      m.NParam = reinterpret_cast<HostWord>(fontRecord_);
      break;
    default:
      break;
  }
  // The cases that grant ids set Result; the other cases leave whatever value the plug-in put
  // there.
  record.result = m.Result;
  if (options_.trace) Trace("plugin->host", m);
  sent_.push_back(std::move(record));
  // Runs after the message is recorded, so the callback already sees it in Sent().
  if (onAnswered) onAnswered(m);
}

void Host::LoadPlugin(const std::string& folder) {
  std::string path = folder;
  // Adds a separator only when one is missing. An empty folder leaves just the file name, which
  // the loader then searches for by its own rules.
  if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
  path += kLibraryName;
#ifdef _WIN32
  HMODULE module = LoadLibraryW(reinterpret_cast<const wchar_t*>(platform::FromUtf8(path).c_str()));
  if (!module) throw std::runtime_error("cannot load " + path + " (error " + std::to_string(GetLastError()) + ")");
  auto create = reinterpret_cast<CreatePluginFunction>(
      reinterpret_cast<void*>(GetProcAddress(module, kCreatePluginExport)));
#else
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) throw std::runtime_error(std::string("cannot load ") + dlerror());
  auto create = reinterpret_cast<CreatePluginFunction>(dlsym(module, kCreatePluginExport));
#endif
  // Stored before the export check, so the destructor still unloads the library when that check
  // throws.
  library_ = module;
  if (!create) throw std::runtime_error(path + " has no export " + kCreatePluginExport);
  UsePlugin(create, reinterpret_cast<HostWord>(module));
}

void Host::UsePlugin(CreatePluginFunction create, HostWord moduleHandle) {
  // Any earlier handler is released first, so switching plug-ins does not leave the old one
  // referenced.
  ReleasePlugin();
  moduleHandle_ = moduleHandle;
  create(&plugin_, this);
  if (!plugin_) throw std::runtime_error("the plug-in returned no handler");
  // The descriptor carries the same handle that Send puts into every message.
  plugin_->GetDescriptor()->ModuleHandle = moduleHandle_;
}

void Host::ReleasePlugin() {
  if (!plugin_) return;
  IPluginHandler* plugin = plugin_;
  // Cleared before Release, so a call back into the host during Release finds no plug-in, and a
  // second ReleasePlugin returns at once.
  plugin_ = nullptr;
  plugin->Release();
}

HostMessage Host::Send(std::int32_t msg, HostWord wParam, HostWord lParam, HostWord nParam) {
  HostMessage message{msg, wParam, lParam, nParam, 0, moduleHandle_};
  if (options_.trace) Trace("host->plugin", message);
  // With no plug-in loaded, the message comes back unchanged with Result 0.
  if (plugin_) plugin_->HandleMessage(&message);
  return message;
}

void Host::ChangeLanguage(std::u16string language) {
  options_.language = std::move(language);
  // Passes a pointer to options_.language, which stays valid until the language or the options
  // change again.
  Send(MsgLanguageChanged, reinterpret_cast<HostWord>(options_.language.c_str()));
}

const TPluginDescriptor* Host::Descriptor() const { return plugin_ ? plugin_->GetDescriptor() : nullptr; }

std::vector<SentMessage> Host::SentWith(std::int32_t msg) const {
  std::vector<SentMessage> found;
  for (const SentMessage& m : sent_)
    if (m.msg == msg) found.push_back(m);
  return found;
}

std::u16string Host::Text(int id) const {
  if (id == HostTextLanguage) return options_.language;
  const auto text = kTexts.find(id);
  if (text == kTexts.end()) return u"";
  // Compares without regard to case, so "russian" selects the second text of the pair and any
  // other language selects the first. Unknown ids give an empty text.
  return platform::ToUpper(options_.language) == u"RUSSIAN" ? text->second.second : text->second.first;
}

}  // namespace orbuno::host
