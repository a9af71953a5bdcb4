// The block of options the host keeps for the plug-in between runs.
//
// On the 32-bit host the layout is fixed (offsets checked below). The 64-bit
// build keeps the same order with pointer-sized string slots: the five
// strings then start at offset 56, 8 bytes each, and the record is 96 bytes.
// Every byte the plug-in does not name is left untouched.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orbuno {

struct SettingsRecord {
  std::uint8_t AskInWindow;
  std::uint8_t WriteLog;
  std::uint8_t AddButtons;
  std::uint8_t HideContact;
  std::uint8_t Animated;
  std::uint8_t Unused5[4];
  std::uint8_t Initialised;
  std::uint8_t Unused10[2];
  std::int32_t Pause;
  std::int32_t FontSize;
  std::uint32_t FontColor;
  std::uint32_t FontStyle;  // low byte: bold 1, italic 2, underline 4, strike-out 8
  std::int32_t LeftClick;
  std::uint8_t Unused32[20];
  // OLE strings (null when empty), allocated and freed by either side.
  char16_t* LogFile;
  char16_t* ImageSize;
  char16_t* FontName;
  char16_t* ContactText;
  char16_t* Dictionaries;  // one path per entry, each followed by CR LF
};

static_assert(offsetof(SettingsRecord, Initialised) == 9);
static_assert(offsetof(SettingsRecord, Pause) == 12);
static_assert(offsetof(SettingsRecord, FontSize) == 16);
static_assert(offsetof(SettingsRecord, FontColor) == 20);
static_assert(offsetof(SettingsRecord, FontStyle) == 24);
static_assert(offsetof(SettingsRecord, LeftClick) == 28);
#if defined(_WIN32) && !defined(_WIN64)
static_assert(offsetof(SettingsRecord, LogFile) == 52);
static_assert(offsetof(SettingsRecord, ImageSize) == 56);
static_assert(offsetof(SettingsRecord, FontName) == 60);
static_assert(offsetof(SettingsRecord, ContactText) == 64);
static_assert(offsetof(SettingsRecord, Dictionaries) == 68);
static_assert(sizeof(SettingsRecord) == 72);
#elif UINTPTR_MAX == UINT64_MAX
static_assert(offsetof(SettingsRecord, LogFile) == 56);
static_assert(sizeof(SettingsRecord) == 96);
#endif

}  // namespace orbuno
