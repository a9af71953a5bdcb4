// The plug-in's constant texts, translation keys and defaults.
#pragma once

#include <cstdint>

namespace orbuno {

// Given to the host in the descriptor, and also used as the application title and as the message
// box caption.
inline constexpr char16_t kDisplayName[] = u"The Orbuno";
inline constexpr char16_t kAuthor[] = u"Quellmark";
inline constexpr char16_t kVersionText[] = u"The Orbuno v.0.5";
// Reported in the descriptor at MsgDescribe: first the SDK version the plug-in targets, then its
// own version.
inline constexpr std::uint16_t kSdkVersionMajor = 1;
inline constexpr std::uint16_t kSdkVersionMinor = 5;
inline constexpr std::uint16_t kPluginVersionMajor = 0;
inline constexpr std::uint16_t kPluginVersionMinor = 5;

inline constexpr char16_t kSdkTooOldText[] =
    u"Sorry, this plugin requires SDK 1.5.0 (QIP Infium 9011) or higher to work. Please update "
    u"application.";
// Format fills it with the version text and the missing file's path. StartPlugin throws it when
// the translations file does not exist.
inline constexpr char16_t kStartFailedFormat[] =
    u"Plugin %s failed to start because of file \"%s\" was not found. Please verify its path\".";
inline constexpr char16_t kNoSuchString[] = u"No such string in the settings file!";

// Files beside the library.
inline constexpr char16_t kTranslationsFile[] = u"Translations.ini";
// Loaded into FIcon at start, and refused above kMaxIconBytes.
inline constexpr char16_t kIconFile[] = u"orbuno.ico";
inline constexpr char16_t kAnimationFile[] = u"Orbuno.avi";
inline constexpr char16_t kLogFile[] = u"Orbuno.log";
inline constexpr char16_t kDictFolder[] = u"dict";
inline constexpr char16_t kStandardDictionary[] = u"Standard.ini";
inline constexpr char16_t kImagesFolder[] = u"images";
inline constexpr char16_t kImagePrefix[] = u"orbuno";
inline constexpr char16_t kImageExtension[] = u".png";

// Files read whole are refused past these sizes, before they are read.
inline constexpr std::uint64_t kMaxDictionaryBytes = 256u << 20;
// 4u << 20 is 4 MiB. The picture limit below, 16u << 20, is 16 MiB.
inline constexpr std::uint64_t kMaxIconBytes = 4u << 20;
inline constexpr std::uint64_t kMaxPictureBytes = 16u << 20;

// The section used when the translations file has none for the host's language. It is upper-case,
// matching what ToUpper makes of the host's name.
inline constexpr char16_t kFallbackLanguage[] = u"ENGLISH";
// An atom is added under this name for the hot key. StopPlugin unregisters the hot key using the
// atom's value as its id, then deletes the atom.
inline constexpr char16_t kHotKeyAtomName[] = u"Orbuno";
inline constexpr unsigned kHotKeyModifiers = 0x000A;  // Ctrl + Win
// Letter keys use the codes of their upper-case characters, so 'Q' is 81.
inline constexpr unsigned kHotKeyVirtualKey = 81;     // Q

// Defaults of a fresh settings block.
inline constexpr char16_t kDefaultImageSize[] = u"20";
inline constexpr int kLargestImageSize = 80;  // of the sizes the options offer
inline constexpr char16_t kDefaultFontName[] = u"Comic Sans MS";
inline constexpr int kDefaultFontSize = 10;
inline constexpr std::uint32_t kDefaultFontColor = 0x00FF0000;
inline constexpr std::uint8_t kDefaultFontStyle = 1;

// Translation keys.
namespace keys {
inline constexpr char16_t FireUp[] = u"FireUp";
inline constexpr char16_t About[] = u"About";
inline constexpr char16_t AskFate[] = u"AskFate";
inline constexpr char16_t ContactText[] = u"ContactText";
inline constexpr char16_t NotValid[] = u"NotValid";
inline constexpr char16_t NoDictionaries[] = u"NoDictionaries";
inline constexpr char16_t AnimNotFound[] = u"AnimNotFound";
inline constexpr char16_t Edit[] = u"Edit";
inline constexpr char16_t HtmlSave[] = u"HtmlSave";
inline constexpr char16_t HtmlFileFilter[] = u"HtmlFileFilter";
inline constexpr char16_t LogTooLarge[] = u"LogTooLarge";
}  // namespace keys

}  // namespace orbuno
