// The plug-in object: the settings block the host keeps between runs.

#include "plugin/u_qip_plugin.h"

#include "platform/files.h"
#include "platform/ole.h"
#include "platform/system.h"
#include "platform/text.h"
#include "plugin/u_constants.h"
#include "ui/u_question.h"

namespace orbuno {

namespace {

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

// The side of the square a contact picture must fit: the number its size
// text names ("20" for orbuno20.png), else the largest size offered.
int ContactImageSide(std::u16string_view size) {
  int side = 0;
  for (const char16_t c : size) {
    if (c < u'0' || c > u'9' || side > kLargestImageSize * 1000) return kLargestImageSize;
    side = side * 10 + (c - u'0');
  }
  return side > 0 ? side : kLargestImageSize;
}

}  // namespace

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
  FSettingsLoaded = true;
  TQuestionForm::SetUsing(FAskInWindow);
  if (FWriteLog) {
    FLogFileName = platform::OleToString(block->LogFile);
    // A log that cannot be used is reported, and the start goes on: only
    // logging fails (each write says so) until the user fixes the path in
    // the options window.
    platform::RunHandler([this] { BindLogFile(); });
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
  // A missing or broken picture leaves the entry without one; a larger one
  // than its name says is shrunk to that size.
  FContactImage->bitmap = {};
  if (!platform::FileExists(path)) return;
  try {
    const std::string bytes = platform::ReadFileBytes(path, kMaxPictureBytes);
    FContactImage->bitmap = platform::ScaleDown(
        platform::DecodePng(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())),
        ContactImageSide(FImageSize));
  } catch (const std::exception&) {
    FContactImage->bitmap = {};
  }
}

void TQipPlugin::SaveSettings() {
  // A start that failed before the settings were loaded has nothing to save:
  // its empty fields must not replace the user's options.
  if (!FRunning || !FSettingsLoaded) return;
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

}  // namespace orbuno
