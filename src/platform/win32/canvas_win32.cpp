// Drawing on a device context the host hands out.
#include "platform/canvas.h"
#include "platform/win32/objects_win32.h"
#include "platform/win32/win32.h"

namespace orbuno::platform {

using win32::CreateFontFor;
using win32::DeleteGdi;
using win32::NewGdi;
using win32::Wide;

void Canvas::SetTransparentBackground() { SetBkMode(reinterpret_cast<HDC>(surface_), TRANSPARENT); }

void Canvas::DrawBitmap(const Bitmap& bitmap, const Rect& target) {
  if (bitmap.width <= 0 || bitmap.height <= 0) return;
  HDC dc = reinterpret_cast<HDC>(surface_);
  // AlphaBlend takes premultiplied BGRA.
  BITMAPINFO info{};
  // A negative height makes the DIB top-down, so the rgba rows go across in order without
  // flipping.
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), bitmap.width, -bitmap.height, 1, 32, BI_RGB};
  void* bits = nullptr;
  HBITMAP dib = NewGdi(CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!dib) return;
  auto* out = static_cast<std::uint8_t*>(bits);
  // Each RGBA pixel becomes premultiplied BGRA: red 200 at alpha 128 stores 200 * 128 / 255 = 100
  // in the third byte.
  for (size_t i = 0; i < bitmap.rgba.size(); i += 4) {
    const unsigned alpha = bitmap.rgba[i + 3];
    out[i] = std::uint8_t(bitmap.rgba[i + 2] * alpha / 255);
    out[i + 1] = std::uint8_t(bitmap.rgba[i + 1] * alpha / 255);
    out[i + 2] = std::uint8_t(bitmap.rgba[i] * alpha / 255);
    out[i + 3] = std::uint8_t(alpha);
  }
  HDC memory = NewGdi(CreateCompatibleDC(dc));
  HGDIOBJ old = SelectObject(memory, dib);
  // With AC_SRC_ALPHA and a constant alpha of 255, each pixel's own alpha decides the blend. The
  // bitmap is stretched from its size to the target's.
  const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  AlphaBlend(dc, target.left, target.top, target.Width(), target.Height(), memory, 0, 0, bitmap.width,
             bitmap.height, blend);
  // The DIB is selected out of the memory DC before both are deleted.
  SelectObject(memory, old);
  DeleteGdi(memory);
  DeleteGdi(dib);
}

void Canvas::DrawText(std::u16string_view text, const Rect& rect, const Font& font, unsigned format) {
  HDC dc = reinterpret_cast<HDC>(surface_);
  // A font is made for each call and deleted only after the previous font is selected back, since
  // GDI does not delete an object still selected into a DC.
  HFONT handle = CreateFontFor(font);
  HGDIOBJ old = SelectObject(dc, handle);
  SetTextColor(dc, font.color);
  RECT area{rect.left, rect.top, rect.right, rect.bottom};
  const std::u16string copy(text);
  DrawTextW(dc, Wide(copy), int(copy.size()), &area, format);
  SelectObject(dc, old);
  DeleteGdi(handle);
}

int Canvas::TextWidth(std::u16string_view text, const Font& font) {
  HDC dc = reinterpret_cast<HDC>(surface_);
  HFONT handle = CreateFontFor(font);
  HGDIOBJ old = SelectObject(dc, handle);
  const std::u16string copy(text);
  SIZE size{0, 0};
  GetTextExtentPoint32W(dc, Wide(copy), int(copy.size()), &size);
  SelectObject(dc, old);
  DeleteGdi(handle);
  return int(size.cx);
}

}  // namespace orbuno::platform
