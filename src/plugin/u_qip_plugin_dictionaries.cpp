// The plug-in object: its answer dictionaries: whether a file is usable, and
// the choice of one for an answer.

#include <stdexcept>

#include "engine/Dictionary.h"
#include "platform/files.h"
#include "platform/system.h"
#include "platform/text.h"
#include "plugin/u_constants.h"
#include "plugin/u_format.h"
#include "plugin/u_qip_plugin.h"

namespace orbuno {

bool TQipPlugin::LoadDictionary(const std::u16string& path) {
  // A file that passed before and has not changed since is not read again.
  if (KnownValid(path, platform::StampOfFile(path))) return true;
  return ReadDictionary(path) != nullptr;
}

bool TQipPlugin::KnownValid(const std::u16string& path, const std::optional<platform::FileStamp>& stamp) const {
  const auto known = FValidDictionaries.find(path);
  return stamp && known != FValidDictionaries.end() && known->second == *stamp;
}

std::unique_ptr<engine::IniFile> TQipPlugin::ReadDictionary(const std::u16string& path) {
  // Taken before the read: a change while reading gives another stamp next time.
  const std::optional<platform::FileStamp> stamp = platform::StampOfFile(path);
  try {
    auto ini = std::make_unique<engine::IniFile>(
        engine::IniFile::Parse(platform::ReadFileBytes(path, kMaxDictionaryBytes)));
    if (KnownValid(path, stamp)) return ini;
    if (engine::CheckDictionary(*ini).valid) {
      if (stamp) FValidDictionaries[path] = *stamp;
      return ini;
    }
  } catch (const std::exception&) {
    // Gone, unreadable, too large: as unusable as a file that breaks a rule.
  }
  FValidDictionaries.erase(path);
  ReportInvalidDictionary(path);
  return nullptr;
}

// The user is told which file; `orbuno-dict check` tells why.
void TQipPlugin::ReportInvalidDictionary(const std::u16string& path) {
  platform::ShowMessageBox(0, Format(Translate(keys::NotValid), {path}), kDisplayName, platform::kMbIconError);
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
  if (!FDictIni->HasSection(platform::ToAnsi(FHostLanguage))) FHostLanguage = kFallbackLanguage;
  return true;
}

}  // namespace orbuno
