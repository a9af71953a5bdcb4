// Drawing on a surface the window system hands out (a device context).
#pragma once

#include <string_view>

#include "platform/imaging/imaging.h"
#include "platform/types.h"

namespace orbuno::platform {

// Text layout flags, valued as the Windows API values them.
enum TextFormat : unsigned {
  kTextLeft = 0x0,
  kTextCenter = 0x1,
  kTextRight = 0x2,
  kTextVCenter = 0x4,
  kTextWordBreak = 0x10,
  kTextSingleLine = 0x20,
};

class Canvas {
 public:
  explicit Canvas(NativeHandle surface) : surface_(surface) {}
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  // Text is drawn without filling its background.
  void SetTransparentBackground();
  // Draws the picture scaled into the rectangle, blended by its alpha.
  void DrawBitmap(const Bitmap& bitmap, const Rect& target);
  // Draws text in the font (name, size, style, colour) inside the rectangle,
  // cut at its edges.
  void DrawText(std::u16string_view text, const Rect& rect, const Font& font, unsigned format);
  // The width in pixels of one line of text as DrawText sets it in the font.
  int TextWidth(std::u16string_view text, const Font& font);

 private:
  NativeHandle surface_;
};

}  // namespace orbuno::platform
