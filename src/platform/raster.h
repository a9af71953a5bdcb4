// Pixels on drawing surfaces: off-screen pictures, window surfaces and the
// copies between them. Every backend gives real pixels: GDI on Windows,
// cairo/pixman raster images in the headless window system.
//
// A surface is a NativeHandle (a device context on Windows), as Canvas takes.
#pragma once

#include <cstdint>
#include <span>

#include "platform/controls.h"
#include "platform/imaging/imaging.h"
#include "platform/types.h"

namespace orbuno::platform {

// GetPixel's answer outside a surface.
inline constexpr Color kInvalidColor = 0xFFFFFFFF;

// An off-screen picture of a fixed size with a surface to draw on it,
// filled black when made (a compatible device context with a bitmap).
class Picture {
 public:
  Picture(int width, int height);
  ~Picture();
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;

  NativeHandle Surface() const { return surface_; }
  int Width() const { return width_; }
  int Height() const { return height_; }

 private:
  NativeHandle surface_ = 0;
  [[maybe_unused]] NativeHandle bitmap_ = 0;  // the picture on Windows
  [[maybe_unused]] NativeHandle oldBitmap_ = 0;
  int width_, height_;
};

// The drawing surface of a control's window (its client area), held while
// the object lives. Empty (Surface() 0) when the control has no window.
class WindowSurface {
 public:
  explicit WindowSurface(const Control& control);
  ~WindowSurface();
  WindowSurface(const WindowSurface&) = delete;
  WindowSurface& operator=(const WindowSurface&) = delete;
  NativeHandle Surface() const { return surface_; }

 private:
  NativeHandle window_ = 0;
  NativeHandle surface_ = 0;
};

// A packed device-independent bitmap as a frame reader gives it: the
// BITMAPINFOHEADER, colour-table entries of 4 bytes, then the pixel rows.
// Pixels() follows the header and its colours-used entries.
struct DibView {
  std::span<const std::uint8_t> bytes;
  int Width() const;
  int Height() const;  // absolute; rows are bottom-up when the stored height is positive
  bool Valid() const;  // header, colour table and pixel rows all present, a depth we draw
};

void FillRect(NativeHandle surface, const Rect& rect, Color color);
// BitBlt with a plain copy.
void CopyRect(NativeHandle target, int x, int y, int width, int height, NativeHandle source, int sourceX,
              int sourceY);
// The colour of one pixel; kInvalidColor outside the surface.
Color GetPixel(NativeHandle surface, int x, int y);
// Halftone (smoothed) scaling for the scaled copies below.
void SetHalftoneScaling(NativeHandle surface);
// StretchDIBits: scales the DIB's source rectangle into the target rectangle
// (colours taken as RGB, plain copy). Returns false when nothing was drawn.
bool StretchDib(NativeHandle surface, const Rect& target, const DibView& dib, const Rect& source);
// Copies a rectangle of one surface onto another at (x, y), leaving out the
// pixels of the key colour (a one-bit mask made with the key as background
// colour, then a masked copy).
void CopyTransparent(NativeHandle target, int x, int y, NativeHandle source, const Rect& sourceRect, Color key);
// Has a control's window, with all its children, paint itself into a surface
// whose (0, 0) stands for the control's top-left corner; only what lies in
// the clip rectangle (control coordinates) is painted.
void PaintControlTo(const Control& control, NativeHandle surface, const Rect& clip);

// The draw-DIB services: a context kept while drawing frames.
NativeHandle DrawDibOpen();
void DrawDibClose(NativeHandle drawDib);
// DrawDibDraw with halftoning: the DIB's source rectangle scaled into the target.
bool DrawDibDraw(NativeHandle drawDib, NativeHandle surface, const Rect& target, const DibView& dib,
                 const Rect& source);

// What a surface shows, as a top-down RGBA picture of the given rectangle
// (alpha 255); the window's own pixels for a window surface.
Bitmap ReadPixels(NativeHandle surface, const Rect& rect);

}  // namespace orbuno::platform
