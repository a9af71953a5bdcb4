// The headless window system's drawing surfaces: each keeps a record of what
// a Canvas drew on it and, when it has pixels, a cairo image it draws into.
// Internal to the POSIX backend.
#pragma once

#include <cairo.h>

#include <memory>
#include <vector>

#include "platform/headless.h"
#include "platform/types.h"

namespace orbuno::platform::surfaces {

// A cairo RGB image; window surfaces share their form's image.
struct Image {
  Image(int width, int height);
  ~Image();
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;
  cairo_surface_t* surface;
  int width, height;
  std::uint32_t* Row(int y) const;  // 0x00RRGGBB pixels
};

struct Surface {
  std::shared_ptr<Image> image;  // null: the surface only records
  int originX = 0, originY = 0;  // where the surface's (0, 0) lies in the image
  Rect clip;                     // image coordinates
  bool elliptic = false;         // also clipped to the ellipse inscribed in `ellipse`
  Rect ellipse;
  bool halftone = false;
  bool transparentText = false;
  std::vector<headless::DrawRecord> records;

  // Whether an image pixel may be drawn.
  bool Inside(int x, int y) const;
  // The pixels of image row y that may be drawn, from..to (inclusive);
  // false when there are none. They are always one run.
  bool RowSpan(int y, int& from, int& to) const;
  // A cairo context with the surface's origin and clip set; null without pixels.
  cairo_t* Context() const;
};

// A colour as an image pixel (0x00RRGGBB); system colours (kButtonFace, ...)
// take the values of the classic Windows scheme.
std::uint32_t ToPixel(Color color);

// The surface of a handle; null when the handle is no surface.
Surface* Find(NativeHandle handle);
NativeHandle Add(Surface surface);
void Remove(NativeHandle handle);

}  // namespace orbuno::platform::surfaces
