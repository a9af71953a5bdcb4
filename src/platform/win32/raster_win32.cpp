// Pixels on Windows: GDI device contexts, bitmaps and the draw-DIB services.

#include <vector>

#include "platform/raster.h"
#include "platform/win32/objects_win32.h"
#include "platform/win32/win32.h"

#include <vfw.h>

namespace orbuno::platform {

namespace {

HDC Dc(NativeHandle surface) { return reinterpret_cast<HDC>(surface); }

const BITMAPINFO* Info(const DibView& dib) { return reinterpret_cast<const BITMAPINFO*>(dib.bytes.data()); }

// The pixels follow the header and its colour table.
const void* Bits(const DibView& dib) {
  const BITMAPINFOHEADER& header = Info(dib)->bmiHeader;
  DWORD colors = header.biClrUsed;
  // A colour count of zero means the full table when there are 8 bits or fewer per pixel. For
  // example, an 8-bit picture has 256 entries, so its pixels start 1024 bytes past the header.
  if (colors == 0 && header.biBitCount <= 8) colors = 1u << header.biBitCount;
  // A plain 40-byte header with bit fields is followed by three four-byte colour masks in place of
  // a table.
  if (header.biCompression == BI_BITFIELDS && header.biSize == sizeof(BITMAPINFOHEADER)) colors = 3;
  return dib.bytes.data() + header.biSize + colors * 4;
}

}  // namespace

Picture::Picture(int width, int height) : width_(width), height_(height) {
  HDC screen = win32::GetDc(nullptr);
  HDC dc = win32::NewGdi(CreateCompatibleDC(screen));
  // The bitmap is made compatible with the screen, because the new memory DC would give a
  // monochrome one. Each side is at least 1, so a zero-sized picture still gets a bitmap.
  HBITMAP bitmap = win32::NewGdi(CreateCompatibleBitmap(screen, std::max(width, 1), std::max(height, 1)));
  win32::ReleaseDc(nullptr, screen);
  oldBitmap_ = reinterpret_cast<NativeHandle>(SelectObject(dc, bitmap));
  const RECT all{0, 0, width, height};
  ::FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  surface_ = reinterpret_cast<NativeHandle>(dc);
  bitmap_ = reinterpret_cast<NativeHandle>(bitmap);
}

Picture::~Picture() {
  // The original bitmap is selected back first, because GDI does not delete a bitmap that is still
  // selected into a DC.
  SelectObject(Dc(surface_), reinterpret_cast<HGDIOBJ>(oldBitmap_));
  win32::DeleteGdi(reinterpret_cast<HGDIOBJ>(bitmap_));
  win32::DeleteGdi(Dc(surface_));
}

WindowSurface::WindowSurface(const Control& control) : window_(control.Handle()) {
  // Only a control that has a window gets a DC, and the destructor releases it only when surface_
  // is set.
  if (window_) surface_ = reinterpret_cast<NativeHandle>(win32::GetDc(reinterpret_cast<HWND>(window_)));
}

WindowSurface::~WindowSurface() {
  if (surface_) win32::ReleaseDc(reinterpret_cast<HWND>(window_), Dc(surface_));
}

void FillRect(NativeHandle surface, const Rect& rect, Color color) {
  // A colour with its top bit set names a system colour by its low byte, so 0x80000005 becomes
  // GetSysColor(5).
  if (color & 0x80000000) color = GetSysColor(int(color & 0xFF));
  HBRUSH brush = win32::NewGdi(CreateSolidBrush(color));
  const RECT area{rect.left, rect.top, rect.right, rect.bottom};
  ::FillRect(Dc(surface), &area, brush);
  win32::DeleteGdi(brush);
}

void CopyRect(NativeHandle target, int x, int y, int width, int height, NativeHandle source, int sourceX,
              int sourceY) {
  BitBlt(Dc(target), x, y, width, height, Dc(source), sourceX, sourceY, SRCCOPY);
}

Color GetPixel(NativeHandle surface, int x, int y) { return ::GetPixel(Dc(surface), x, y); }

void SetHalftoneScaling(NativeHandle surface) {
  SetStretchBltMode(Dc(surface), HALFTONE);
  SetBrushOrgEx(Dc(surface), 0, 0, nullptr);
}

bool StretchDib(NativeHandle surface, const Rect& target, const DibView& dib, const Rect& source) {
  if (!dib.Valid()) return false;
  // StretchDIBits counts source rows from the bottom for bottom-up pictures.
  const int rows = dib.Height();
  const bool bottomUp = Info(dib)->bmiHeader.biHeight > 0;
  // Example: with 100 rows, source rows 10 to 30 counted from the top give sourceY = 100 - 30 =
  // 70, counted from the bottom.
  const int sourceY = bottomUp ? rows - source.bottom : source.top;
  return StretchDIBits(Dc(surface), target.left, target.top, target.Width(), target.Height(), source.left, sourceY,
                       source.Width(), source.Height(), Bits(dib), Info(dib), DIB_RGB_COLORS, SRCCOPY) != 0;
}

void CopyTransparent(NativeHandle target, int x, int y, NativeHandle source, const Rect& sourceRect, Color key) {
  const int w = sourceRect.Width(), h = sourceRect.Height();
  if (w <= 0 || h <= 0) return;
  HDC src = Dc(source), dst = Dc(target);
  // The mask: key-coloured pixels white, all others black.
  HDC maskDc = win32::NewGdi(CreateCompatibleDC(src));
  HBITMAP mask = win32::NewGdi(CreateBitmap(w, h, 1, 1, nullptr));
  HGDIOBJ oldMask = SelectObject(maskDc, mask);
  const COLORREF oldBack = SetBkColor(src, key);
  // A colour-to-monochrome copy turns pixels equal to the source's background colour white and all
  // others black, which is why the key is set as that background for this one copy.
  BitBlt(maskDc, 0, 0, w, h, src, sourceRect.left, sourceRect.top, SRCCOPY);
  SetBkColor(src, oldBack);
  // Masked copy: the target keeps its pixels where the mask is white.
  const COLORREF oldTargetBack = SetBkColor(dst, RGB(255, 255, 255));
  const COLORREF oldTargetText = SetTextColor(dst, RGB(0, 0, 0));
  // XOR, AND, XOR: where the mask is black, the AND clears the first XOR and the second XOR leaves
  // the source pixel. Where the mask is white, the two XORs cancel and the target pixel stays. The
  // white background and black text colour make the mono mask expand to all ones and all zeros.
  BitBlt(dst, x, y, w, h, src, sourceRect.left, sourceRect.top, SRCINVERT);
  BitBlt(dst, x, y, w, h, maskDc, 0, 0, SRCAND);
  BitBlt(dst, x, y, w, h, src, sourceRect.left, sourceRect.top, SRCINVERT);
  SetBkColor(dst, oldTargetBack);
  SetTextColor(dst, oldTargetText);
  SelectObject(maskDc, oldMask);
  win32::DeleteGdi(mask);
  win32::DeleteGdi(maskDc);
}

void PaintControlTo(const Control& control, NativeHandle surface, const Rect& clip) {
  HWND window = reinterpret_cast<HWND>(control.Handle());
  if (!window) return;
  HDC dc = Dc(surface);
  // The clip is set between SaveDC and RestoreDC, so it does not stay on the caller's DC after the
  // control has printed itself.
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, clip.left, clip.top, clip.right, clip.bottom);
  SendMessageW(window, WM_PRINT, reinterpret_cast<WPARAM>(dc),
               PRF_CLIENT | PRF_CHILDREN | PRF_ERASEBKGND | PRF_NONCLIENT);
  RestoreDC(dc, saved);
}

NativeHandle DrawDibOpen() {
  HDRAWDIB drawDib = ::DrawDibOpen();
  if (drawDib) win32::CountDrawDib(true);
  return reinterpret_cast<NativeHandle>(drawDib);
}

void DrawDibClose(NativeHandle drawDib) {
  if (drawDib && ::DrawDibClose(reinterpret_cast<HDRAWDIB>(drawDib))) win32::CountDrawDib(false);
}

bool DrawDibDraw(NativeHandle drawDib, NativeHandle surface, const Rect& target, const DibView& dib,
                 const Rect& source) {
  if (!drawDib || !dib.Valid()) return false;
  auto* header = const_cast<BITMAPINFOHEADER*>(&Info(dib)->bmiHeader);
  return ::DrawDibDraw(reinterpret_cast<HDRAWDIB>(drawDib), Dc(surface), target.left, target.top, target.Width(),
                       target.Height(), header, const_cast<void*>(Bits(dib)), source.left, source.top,
                       source.Width(), source.Height(), DDF_HALFTONE) != FALSE;
}

Bitmap ReadPixels(NativeHandle surface, const Rect& rect) {
  Bitmap bitmap;
  // An empty or inverted rectangle gives an empty Bitmap.
  if (rect.Width() <= 0 || rect.Height() <= 0) return bitmap;
  bitmap.width = rect.Width();
  bitmap.height = rect.Height();
  BITMAPINFO info{};
  // A negative height makes the DIB top-down, so row 0 of the bits is the rectangle's top row, as
  // in the rgba output. At 32 bits per pixel, each pixel is four bytes and rows have no padding.
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), bitmap.width, -bitmap.height, 1, 32, BI_RGB};
  void* bits = nullptr;
  HBITMAP dib = win32::NewGdi(CreateDIBSection(Dc(surface), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  // A failed DIB gives an empty Bitmap rather than one whose sizes are already set.
  if (!dib) return {};
  HDC memory = win32::NewGdi(CreateCompatibleDC(Dc(surface)));
  HGDIOBJ old = SelectObject(memory, dib);
  BitBlt(memory, 0, 0, bitmap.width, bitmap.height, Dc(surface), rect.left, rect.top, SRCCOPY);
  // GDI may batch drawing calls, so it is flushed before the bits are read directly.
  GdiFlush();
  const auto* in = static_cast<const std::uint8_t*>(bits);
  bitmap.rgba.resize(std::size_t(bitmap.width) * bitmap.height * 4);
  // The DIB holds each pixel as blue, green, red and one unused byte; red and blue are swapped and
  // alpha is set to 255.
  for (std::size_t i = 0; i < bitmap.rgba.size(); i += 4) {
    bitmap.rgba[i] = in[i + 2];
    bitmap.rgba[i + 1] = in[i + 1];
    bitmap.rgba[i + 2] = in[i];
    bitmap.rgba[i + 3] = 255;
  }
  SelectObject(memory, old);
  win32::DeleteGdi(memory);
  win32::DeleteGdi(dib);
  return bitmap;
}

}  // namespace orbuno::platform
