// The plug-in object: texts from the translation file and from the host.

#include "plugin/u_qip_plugin.h"

#include "platform/text.h"
#include "plugin/u_constants.h"
#include "engine/IniText.h"

namespace orbuno {

namespace {

using platform::ToAnsi;

}  // namespace

std::u16string TQipPlugin::Translate(std::u16string_view key) const {
  // Without a translation file every key yields kNoSuchString; otherwise it is read from the
  // current language's section.
  if (!FTranslations) return kNoSuchString;
  return engine::ReadText(*FTranslations, ToAnsi(FLanguage), ToAnsi(key));
}

std::u16string TQipPlugin::HostString(int id) {
  const auto* text = reinterpret_cast<const char16_t*>(SendToHost(MsgGetHostString, id));
  // A null reply from the host gives an empty string.
  return text ? std::u16string(text) : std::u16string();
}

void TQipPlugin::ChangeLanguage(const char16_t* name) {
  const std::u16string language = platform::ToUpper(name ? name : u"");
  // The name is upper-cased, null counting as empty; it becomes current only if the file has that
  // section, but FHostLanguage always takes it.
  if (FTranslations && FTranslations->HasSection(ToAnsi(language))) FLanguage = language;
  FHostLanguage = language;
}

}  // namespace orbuno
