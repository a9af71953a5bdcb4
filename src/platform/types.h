// Small value types shared by the platform layer and everything above it.
#pragma once

#include <cstdint>
#include <string>

namespace orbuno::platform {

// A window, icon, device context or module handle of the window system.
// On Windows it is the system's handle; the headless window system hands out
// its own numbers.
using NativeHandle = std::uintptr_t;

struct Point {
  int x = 0;
  int y = 0;
  bool operator==(const Point&) const = default;
};

struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool operator==(const Rect&) const = default;
};

// Windows colour value 0x00BBGGRR.
using Color = std::uint32_t;
constexpr Color Rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return Color(r) | (Color(g) << 8) | (Color(b) << 16);
}
constexpr Color kBlack = Rgb(0, 0, 0);
constexpr Color kWhite = Rgb(255, 255, 255);
constexpr Color kRed = Rgb(255, 0, 0);
constexpr Color kMaroon = Rgb(128, 0, 0);
constexpr Color kBlue = Rgb(0, 0, 255);
constexpr Color kGray = Rgb(128, 128, 128);
// The system's button-face colour, resolved by the backend when drawn.
constexpr Color kButtonFace = 0x8000000F;
// The system's background colour of edit fields.
constexpr Color kWindowBackground = 0x80000005;

enum FontStyle : std::uint8_t {
  kFontBold = 1,
  kFontItalic = 2,
  kFontUnderline = 4,
  kFontStrikeOut = 8,
};

struct Font {
  std::u16string name = u"Tahoma";
  int size = 8;         // points; used when height is 0
  int height = 0;       // character height in pixels, when not 0
  Color color = kBlack;
  std::uint8_t style = 0;  // FontStyle bits
  bool operator==(const Font&) const = default;
};

// Message box flags and answers, with the values the Windows API gives them.
enum MessageBoxFlags : unsigned {
  kMbOk = 0x0,
  kMbOkCancel = 0x1,
  kMbYesNo = 0x4,
  kMbIconError = 0x10,
  kMbIconQuestion = 0x20,
  kMbIconWarning = 0x30,
  kMbIconInformation = 0x40,
};
enum MessageBoxAnswer : int { kIdOk = 1, kIdCancel = 2, kIdYes = 6, kIdNo = 7 };

// Hot-key modifiers, as the Windows API numbers them.
enum HotKeyModifiers : unsigned { kModAlt = 1, kModControl = 2, kModShift = 4, kModWin = 8 };

}  // namespace orbuno::platform
