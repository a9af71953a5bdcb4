// Headless pixels: off-screen pictures and window surfaces are cairo images;
// copies, scaling, masked copies and pixel reads work on them.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "platform/posix/surfaces_headless.h"
#include "platform/custom_control.h"
#include "platform/raster.h"

namespace orbuno::platform {

namespace surfaces {

// Sizes below 1 are raised to 1, so even an empty or negative request gets a one-pixel image; the
// whole image starts painted black.
Image::Image(int w, int h)
    : surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, std::max(w, 1), std::max(h, 1))),
      width(std::max(w, 1)),
      height(std::max(h, 1)) {
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
}

Image::~Image() { cairo_surface_destroy(surface); }

// Points at the start of row y through the surface's stride, which can exceed width times 4; y is
// not checked and must lie in 0 to height-1. Each 32-bit word holds 0x00RRGGBB. Callers flush the
// surface before touching these words and mark it dirty after writing them.
std::uint32_t* Image::Row(int y) const {
  return reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(surface) +
                                          std::ptrdiff_t(y) * cairo_image_surface_get_stride(surface));
}

// A pixel counts only when it is inside the clip, inside the image and, on an elliptic surface,
// when its centre lies in the ellipse inscribed in the ellipse rectangle. For a 10 by 10 ellipse
// at 0,0: pixel 0,0 gives dx = dy = -0.9, so 1.62 > 1 and it is out; pixel 5,0 gives 0.01 + 0.81 =
// 0.82 and it is in.
bool Surface::Inside(int x, int y) const {
  if (!image || x < clip.left || y < clip.top || x >= clip.right || y >= clip.bottom) return false;
  if (x < 0 || y < 0 || x >= image->width || y >= image->height) return false;
  if (!elliptic) return true;
  const double rx = ellipse.Width() / 2.0, ry = ellipse.Height() / 2.0;
  if (rx <= 0 || ry <= 0) return false;
  const double dx = (x + 0.5 - ellipse.left - rx) / rx, dy = (y + 0.5 - ellipse.top - ry) / ry;
  return dx * dx + dy * dy <= 1.0;
}

// Gives the inclusive columns from and to that Inside() admits in row y. The chord of the ellipse
// narrows the clip's range, and the two loops then trim rounding so that the span matches Inside()
// exactly. Example, 10 by 10 ellipse, row 0: half = 5 × sqrt(0.19) ≈ 2.18, so from = ceil(2.32) =
// 3 and to = floor(6.68) = 6. Returns false when no pixel of the row is admitted.
bool Surface::RowSpan(int y, int& from, int& to) const {
  if (!image || y < std::max(clip.top, 0) || y >= std::min(clip.bottom, image->height)) return false;
  from = std::max(clip.left, 0);
  to = std::min(clip.right, image->width) - 1;
  if (elliptic) {
    if (y < ellipse.top || y >= ellipse.bottom) return false;
    const double ry = ellipse.Height() / 2.0, rx = ellipse.Width() / 2.0;
    if (rx <= 0 || ry <= 0) return false;
    const double dy = (y + 0.5 - ellipse.top - ry) / ry;
    if (dy * dy > 1.0) return false;
    const double half = rx * std::sqrt(1.0 - dy * dy), centre = ellipse.left + rx;
    from = std::max(from, int(std::ceil(centre - half - 0.5)));
    to = std::min(to, int(std::floor(centre + half - 0.5)));
    while (from <= to && !Inside(from, y)) ++from;
    while (to >= from && !Inside(to, y)) --to;
  }
  return from <= to;
}

// Hands back a context clipped to exactly the pixels Inside() admits, in image coordinates, and
// then shifted by the origin, so callers draw in the control's own coordinates. Antialiasing is
// off so that fills cover whole pixels and agree with the pixel tests. The caller destroys the
// context; a surface without an image gives null and nothing is drawn.
cairo_t* Surface::Context() const {
  if (!image) return nullptr;
  cairo_surface_flush(image->surface);
  cairo_t* cr = cairo_create(image->surface);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_rectangle(cr, clip.left, clip.top, clip.Width(), clip.Height());
  cairo_clip(cr);
  if (elliptic) {
    // Row by row, exactly the pixels Inside() admits.
    for (int y = std::max(clip.top, ellipse.top); y < std::min(clip.bottom, ellipse.bottom); ++y) {
      int from, to;
      if (RowSpan(y, from, to)) cairo_rectangle(cr, from, y, to - from + 1, 1);
    }
    cairo_clip(cr);
  }
  cairo_translate(cr, originX, originY);
  return cr;
}

namespace {
// Surfaces live in a map, so the pointer Find() returns stays valid while other handles are added
// or removed, until its own handle is removed.
std::map<NativeHandle, Surface>& Table() {
  static std::map<NativeHandle, Surface> table;
  return table;
}
}  // namespace

Surface* Find(NativeHandle handle) {
  auto it = Table().find(handle);
  return it == Table().end() ? nullptr : &it->second;
}

// Each new surface takes the next handle, 4 above the last; handles are not reused.
NativeHandle Add(Surface surface) {
  static NativeHandle next = 0x9000;
  next += 4;
  Table()[next] = std::move(surface);
  return next;
}

// Removing an unknown handle does nothing.
void Remove(NativeHandle handle) { Table().erase(handle); }

// A colour with any top-byte bit set names a system colour by its low byte and is replaced by a
// fixed RGB, with unknown indices becoming light grey. The result then swaps the low byte and bits
// 16–23 into the pixel layout, so 0x00336699 becomes 0x00996633.
std::uint32_t ToPixel(Color color) {
  if (color & 0xFF000000) {
    switch (color & 0xFF) {  // the system's colour index
      case 5: case 14: color = Rgb(255, 255, 255); break;  // window, highlighted text
      case 8: case 18: color = Rgb(0, 0, 0); break;        // window text, button text
      case 13: color = Rgb(0, 120, 215); break;            // highlight
      case 15: color = Rgb(240, 240, 240); break;          // button face
      case 16: case 17: color = Rgb(160, 160, 160); break;  // button shadow, grey text
      default: color = Rgb(192, 192, 192); break;
    }
  }
  return ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
}

}  // namespace surfaces

namespace {

using surfaces::Image;
using surfaces::Surface;
using surfaces::ToPixel;

// Undoes ToPixel's byte swap; the unused top byte of the pixel is ignored.
Color FromPixel(std::uint32_t pixel) {
  return Rgb(std::uint8_t(pixel >> 16), std::uint8_t(pixel >> 8), std::uint8_t(pixel));
}

// Goes through ToPixel so that cairo fills and direct pixel writes resolve system colours alike.
void SetSource(cairo_t* cr, Color color) {
  const std::uint32_t p = ToPixel(color);
  cairo_set_source_rgb(cr, ((p >> 16) & 0xFF) / 255.0, ((p >> 8) & 0xFF) / 255.0, (p & 0xFF) / 255.0);
}

// The images of the headless windows, one per top-level form, at its client size.
std::map<NativeHandle, std::shared_ptr<Image>>& WindowImages() {
  // Keyed by the form's handle; shared so that surfaces still holding an image keep it alive after
  // it is replaced here.
  static std::map<NativeHandle, std::shared_ptr<Image>> images;
  return images;
}

struct WindowPlace {
  const Control* top = nullptr;
  Rect rect;  // the control's client rectangle in its form's client coordinates
};

// Adds up the left and top of the control and of each ancestor below the top one, whose own
// position is left out. A button at 5,7 in a panel at 10,20 on a form lands at 15,27 in form
// client coordinates.
WindowPlace PlaceOf(const Control& control) {
  WindowPlace place;
  int x = 0, y = 0;
  const Control* c = &control;
  while (c->Parent()) {
    x += c->Bounds().left;
    y += c->Bounds().top;
    c = c->Parent();
  }
  place.top = c;
  place.rect = {x, y, x + control.Bounds().Width(), y + control.Bounds().Height()};
  return place;
}

// Each call first drops the images of handles that no form in headless::Forms() has any more. When
// the form's size has changed, a new image is filled with the form's colour and the old pixels are
// copied to its top-left corner: growing keeps what was drawn, and shrinking crops it. Surfaces
// made before the swap keep drawing into the old image.
std::shared_ptr<Image> ImageOf(const Control& top) {
  auto& images = WindowImages();
  // Drop the images of windows that are gone.
  std::erase_if(images, [](const auto& entry) {
    for (Form* form : headless::Forms())
      if (form->Handle() == entry.first) return false;
    return true;
  });
  const int w = top.Bounds().Width(), h = top.Bounds().Height();
  std::shared_ptr<Image>& image = images[top.Handle()];
  if (!image || image->width != std::max(w, 1) || image->height != std::max(h, 1)) {
    auto grown = std::make_shared<Image>(w, h);
    cairo_t* cr = cairo_create(grown->surface);
    SetSource(cr, top.GetColor());
    cairo_paint(cr);
    if (image) {
      cairo_set_source_surface(cr, image->surface, 0, 0);
      cairo_paint(cr);
    }
    cairo_destroy(cr);
    image = grown;
  }
  return image;
}

// The origin is the control's place on its form, and the clip is the control's rectangle cut to
// the image. On an elliptic form the ellipse is the whole form client area, so every control on it
// is cut by that ellipse too.
Surface WindowSurfaceOf(const Control& control) {
  const WindowPlace place = PlaceOf(control);
  Surface s;
  s.image = ImageOf(*place.top);
  s.originX = place.rect.left;
  s.originY = place.rect.top;
  s.clip = {std::max(place.rect.left, 0), std::max(place.rect.top, 0),
            std::min(place.rect.right, s.image->width), std::min(place.rect.bottom, s.image->height)};
  if (place.top->Kind() == ControlKind::kForm && static_cast<const Form*>(place.top)->Elliptic()) {
    s.elliptic = true;
    s.ellipse = {0, 0, place.top->Bounds().Width(), place.top->Bounds().Height()};
  }
  return s;
}

// A DIB's pixels as a cairo image of its own (top-down).
cairo_surface_t* DibImage(const DibView& dib) {
  // Returns null for an invalid DIB or one that does not decode; otherwise the caller owns the new
  // surface and must destroy it. Decoded rows are top-down RGBA, and alpha is dropped.
  if (!dib.Valid()) return nullptr;
  Bitmap bitmap;
  try {
    bitmap = DecodeDib(dib.bytes);
  } catch (const std::exception&) {
    return nullptr;
  }
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, bitmap.width, bitmap.height);
  unsigned char* data = cairo_image_surface_get_data(image);
  const int stride = cairo_image_surface_get_stride(image);
  for (int y = 0; y < bitmap.height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + std::ptrdiff_t(y) * stride);
    const std::uint8_t* in = bitmap.rgba.data() + std::size_t(y) * bitmap.width * 4;
    for (int x = 0; x < bitmap.width; ++x, in += 4) row[x] = (in[0] << 16) | (in[1] << 8) | in[2];
  }
  cairo_surface_mark_dirty(image);
  return image;
}

// An uncompressed DIB of 8, 24 or 32 bits, read where its rows lie.
struct PlainDib {
  const std::uint8_t* pixels = nullptr;  // the first stored row
  // Bytes per stored row, rounded up to a multiple of 4.
  std::size_t stride = 0;
  int width = 0, height = 0, bits = 0;
  bool topDown = false;
  std::uint32_t colors[256] = {};  // 0x00RRGGBB; black past the table's end

  // The top-down row y.
  const std::uint8_t* Row(int y) const { return pixels + stride * std::size_t(topDown ? y : height - 1 - y); }
};

// Reads the BITMAPINFOHEADER fields at their fixed offsets: header size 0, width 4, height 8, bit
// count 14, compression 16, colours used 32. A negative height marks top-down rows. Bounds are not
// checked here, and Valid() must have vouched for them.
bool ReadPlainDib(const DibView& dib, PlainDib& out) {
  if (!dib.Valid()) return false;
  const std::uint8_t* at = dib.bytes.data();
  auto u32 = [&](std::size_t offset) {
    std::uint32_t value;
    std::memcpy(&value, at + offset, 4);
    return value;
  };
  const std::uint32_t size = u32(0), compression = u32(16), used = u32(32);
  const std::int32_t height = std::int32_t(u32(8));
  out.bits = at[14] | (at[15] << 8);
  if (compression != 0 || (out.bits != 8 && out.bits != 24 && out.bits != 32)) return false;
  out.width = std::int32_t(u32(4));
  out.height = height < 0 ? -height : height;
  out.topDown = height < 0;
  // Example: width 3 at 24 bits gives (72 + 31) / 32 × 4 = 12 bytes; width 5 at 8 bits gives 8.
  out.stride = (std::size_t(out.width) * out.bits + 31) / 32 * 4;
  std::size_t pixelsAt = size;
  if (out.bits == 8) {
    const std::uint32_t count = used == 0 ? 256 : used;  // at most 256: Valid() holds to that
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint8_t* entry = at + size + i * 4;
      // Table entries are stored blue, green, red, reserved, and 8-bit pixels follow the table.
      out.colors[i] = (std::uint32_t(entry[2]) << 16) | (std::uint32_t(entry[1]) << 8) | entry[0];
    }
    pixelsAt += std::size_t(count) * 4;
  }
  out.pixels = at + pixelsAt;
  return true;
}

// The unscaled copy of a DIB's source rectangle into the target: each pixel
// the surface admits takes its colour straight from the DIB's rows, as the
// scaled path gives it at a scale of 1 (edges repeat outside the DIB).
void DrawUnscaled(const Surface& s, const Rect& target, const PlainDib& dib, const Rect& source) {
  // Pixels are written straight into the image, so the surface is flushed first and marked dirty
  // after. Rows and columns outside the DIB are clamped to its edge, which repeats the border as
  // the scaled path's padding does.
  cairo_surface_flush(s.image->surface);
  const int left = s.originX + target.left;
  for (int j = 0; j < target.Height(); ++j) {
    const int y = s.originY + target.top + j;
    int from, to;
    if (!s.RowSpan(y, from, to)) continue;
    from = std::max(from, left);
    to = std::min(to, left + target.Width() - 1);
    if (from > to) continue;
    const std::uint8_t* row = dib.Row(std::clamp(source.top + j, 0, dib.height - 1));
    std::uint32_t* out = s.image->Row(y);
    // Example: origin 10 and target left 2 give left 12; with source left 0 the shift is -12, so
    // image column 12 reads DIB column 0.
    const int shift = source.left - left;  // DIB column = image column + shift
    auto column = [&](int x) { return std::size_t(std::clamp(x + shift, 0, dib.width - 1)); };
    if (dib.bits == 8) {
      for (int x = from; x <= to; ++x) out[x] = dib.colors[row[column(x)]];
    } else {
      const std::size_t bytes = std::size_t(dib.bits / 8);
      for (int x = from; x <= to; ++x) {
        const std::uint8_t* p = row + column(x) * bytes;
        // 24- and 32-bit pixels are stored blue, green, red, and a 32-bit pixel's fourth byte is
        // skipped.
        out[x] = (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | p[0];
      }
    }
  }
  cairo_surface_mark_dirty(s.image->surface);
}

// Same-sized copies of an uncompressed 8-, 24- or 32-bit DIB take the direct pixel path. Anything
// else is decoded and drawn by cairo with a scale of target over source, so that source.left lands
// on target.left. Zero-sized rectangles and unknown handles return false.
bool DrawScaled(NativeHandle handle, const Rect& target, const DibView& dib, const Rect& source, bool smooth) {
  Surface* s = surfaces::Find(handle);
  if (!s || source.Width() == 0 || source.Height() == 0 || target.Width() == 0 || target.Height() == 0)
    return false;
  if (target.Width() == source.Width() && target.Height() == source.Height() && target.Width() > 0 &&
      target.Height() > 0 && s->image) {
    PlainDib plain;
    if (ReadPlainDib(dib, plain)) {
      DrawUnscaled(*s, target, plain, source);
      return true;
    }
  }
  cairo_surface_t* image = DibImage(dib);
  if (!image) return false;
  if (cairo_t* cr = s->Context()) {
    cairo_rectangle(cr, target.left, target.top, target.Width(), target.Height());
    cairo_clip(cr);
    cairo_translate(cr, target.left, target.top);
    cairo_scale(cr, double(target.Width()) / source.Width(), double(target.Height()) / source.Height());
    cairo_set_source_surface(cr, image, -source.left, -source.top);
    // At a scale of 1, or without smoothing, the nearest filter copies pixels unchanged.
    const bool identity = target.Width() == source.Width() && target.Height() == source.Height();
    cairo_pattern_set_filter(cairo_get_source(cr),
                             identity || !smooth ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);  // edges do not fade
    // Replaces the pixels instead of blending with them.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_mark_dirty(s->image->surface);
  }
  cairo_surface_destroy(image);
  return true;
}

}  // namespace

// The clip uses the requested size even though the image is at least 1 by 1, so a zero-sized
// picture admits no pixel.
Picture::Picture(int width, int height) : width_(width), height_(height) {
  surfaces::Surface s;
  s.image = std::make_shared<Image>(width, height);
  s.clip = {0, 0, std::max(width, 0), std::max(height, 0)};
  surface_ = surfaces::Add(std::move(s));
}

Picture::~Picture() { surfaces::Remove(surface_); }

// The place and clip are taken once, here; moving or resizing the control later does not change
// this surface. A control without a handle gets no surface.
WindowSurface::WindowSurface(const Control& control) : window_(control.Handle()) {
  if (window_) surface_ = surfaces::Add(WindowSurfaceOf(control));
}

WindowSurface::~WindowSurface() {
  if (surface_) surfaces::Remove(surface_);
}

// The rectangle is in the surface's own coordinates, because Context() applies the origin.
void FillRect(NativeHandle handle, const Rect& rect, Color color) {
  Surface* s = surfaces::Find(handle);
  if (!s || rect.Width() <= 0 || rect.Height() <= 0) return;
  if (cairo_t* cr = s->Context()) {
    SetSource(cr, color);
    cairo_rectangle(cr, rect.left, rect.top, rect.Width(), rect.Height());
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_mark_dirty(s->image->surface);
  }
}

// Source pixels are taken wherever they lie in the source image, regardless of the source's clip;
// the target writes only pixels it admits. Pixels that fall outside the source image leave their
// target pixels as they were.
void CopyRect(NativeHandle target, int x, int y, int width, int height, NativeHandle source, int sourceX,
              int sourceY) {
  Surface* t = surfaces::Find(target);
  Surface* s = surfaces::Find(source);
  if (!t || !s || !t->image || !s->image || width <= 0 || height <= 0) return;
  // Pixel by pixel through a copy, so that overlapping copies on one image hold.
  std::vector<std::uint32_t> pixels(std::size_t(width) * height);
  std::vector<bool> present(pixels.size());
  cairo_surface_flush(s->image->surface);
  for (int j = 0; j < height; ++j) {
    const int sy = s->originY + sourceY + j;
    for (int i = 0; i < width; ++i) {
      const int sx = s->originX + sourceX + i;
      if (sx < 0 || sy < 0 || sx >= s->image->width || sy >= s->image->height) continue;
      pixels[std::size_t(j) * width + i] = s->image->Row(sy)[sx];
      present[std::size_t(j) * width + i] = true;
    }
  }
  cairo_surface_flush(t->image->surface);
  for (int j = 0; j < height; ++j) {
    const int ty = t->originY + y + j;
    for (int i = 0; i < width; ++i) {
      const int tx = t->originX + x + i;
      if (present[std::size_t(j) * width + i] && t->Inside(tx, ty))
        t->image->Row(ty)[tx] = pixels[std::size_t(j) * width + i];
    }
  }
  cairo_surface_mark_dirty(t->image->surface);
}

// Any point the surface does not admit, outside the ellipse included, gives kInvalidColor.
Color GetPixel(NativeHandle handle, int x, int y) {
  Surface* s = surfaces::Find(handle);
  if (!s || !s->image) return kInvalidColor;
  const int ix = s->originX + x, iy = s->originY + y;
  if (!s->Inside(ix, iy)) return kInvalidColor;
  cairo_surface_flush(s->image->surface);
  return FromPixel(s->image->Row(iy)[ix]);
}

// Only StretchDib reads this flag, to choose smooth scaling.
void SetHalftoneScaling(NativeHandle handle) {
  if (Surface* s = surfaces::Find(handle)) s->halftone = true;
}

bool StretchDib(NativeHandle surface, const Rect& target, const DibView& dib, const Rect& source) {
  const Surface* s = surfaces::Find(surface);
  return DrawScaled(surface, target, dib, source, s && s->halftone);
}

// The key goes through ToPixel, so a system colour works as a key; source pixels are masked to 24
// bits before the comparison. As in CopyRect, the source's clip is not applied.
void CopyTransparent(NativeHandle target, int x, int y, NativeHandle source, const Rect& sourceRect, Color key) {
  Surface* t = surfaces::Find(target);
  Surface* s = surfaces::Find(source);
  if (!t || !s || !t->image || !s->image) return;
  const std::uint32_t keyPixel = ToPixel(key);
  cairo_surface_flush(s->image->surface);
  cairo_surface_flush(t->image->surface);
  for (int j = 0; j < sourceRect.Height(); ++j) {
    const int sy = s->originY + sourceRect.top + j, ty = t->originY + y + j;
    if (sy < 0 || sy >= s->image->height) continue;
    for (int i = 0; i < sourceRect.Width(); ++i) {
      const int sx = s->originX + sourceRect.left + i, tx = t->originX + x + i;
      if (sx < 0 || sx >= s->image->width || !t->Inside(tx, ty)) continue;
      const std::uint32_t pixel = s->image->Row(sy)[sx] & 0xFFFFFF;
      if (pixel != keyPixel) t->image->Row(ty)[tx] = pixel;
    }
  }
  cairo_surface_mark_dirty(t->image->surface);
}

void PaintControlTo(const Control& control, NativeHandle surface, const Rect& clip) {
  // The control erases with its colour; its children show what their windows
  // hold, and children that draw themselves are asked to paint.
  Surface* target = surfaces::Find(surface);
  // The area is the clip cut to the control's client size, in its client coordinates; the
  // temporary surfaces below start with no drawing records.
  if (!control.Handle() || !target || !target->image) return;
  const Rect area = {std::max(clip.left, 0), std::max(clip.top, 0), std::min(clip.right, control.Bounds().Width()),
                     std::min(clip.bottom, control.Bounds().Height())};
  if (area.Width() <= 0 || area.Height() <= 0) return;
  Surface bounded = *target;
  bounded.records.clear();
  bounded.clip = {std::max(target->clip.left, target->originX + area.left),
                  std::max(target->clip.top, target->originY + area.top),
                  std::min(target->clip.right, target->originX + area.right),
                  std::min(target->clip.bottom, target->originY + area.bottom)};
  // Registered under a handle of its own so that FillRect and the copies can address it; it and
  // each child's part are removed before returning.
  const NativeHandle own = surfaces::Add(bounded);
  FillRect(own, area, control.GetColor());
  for (const Control* child : control.Children()) {
    if (!child->Visible() || !child->Handle()) continue;
    const Rect& b = child->Bounds();
    Surface* base = surfaces::Find(own);
    Surface sub = *base;
    sub.originX += b.left;
    sub.originY += b.top;
    // Each child's part is shifted to the child's position and clipped to the child's rectangle
    // within the parent's clip, so a child cannot paint outside it.
    sub.clip = {std::max(base->clip.left, base->originX + b.left), std::max(base->clip.top, base->originY + b.top),
                std::min(base->clip.right, base->originX + b.right), std::min(base->clip.bottom, base->originY + b.bottom)};
    const NativeHandle part = surfaces::Add(sub);
    if (child->Kind() == ControlKind::kCustom) {
      const_cast<CustomControl*>(static_cast<const CustomControl*>(child))->PaintRequest(part, true);
    } else {
      WindowSurface window(*child);
      // Copies what the child's place in its form image holds into the part, pixel for pixel.
      CopyRect(part, 0, 0, b.Width(), b.Height(), window.Surface(), 0, 0);
    }
    surfaces::Remove(part);
  }
  surfaces::Remove(own);
}

// Handles count up by 4 and carry no state; DrawDibClose does nothing.
NativeHandle DrawDibOpen() {
  static NativeHandle next = 0xD000;
  return next += 4;
}

void DrawDibClose(NativeHandle) {}

bool DrawDibDraw(NativeHandle drawDib, NativeHandle surface, const Rect& target, const DibView& dib,
                 const Rect& source) {
  // A zero drawing handle returns false; otherwise drawing always scales smoothly.
  return drawDib && DrawScaled(surface, target, dib, source, true);
}

// Reads the image's pixels regardless of the clip; anything outside the image stays black with
// alpha 255.
Bitmap ReadPixels(NativeHandle handle, const Rect& rect) {
  Bitmap bitmap;
  Surface* s = surfaces::Find(handle);
  if (!s || !s->image || rect.Width() <= 0 || rect.Height() <= 0) return bitmap;
  bitmap.width = rect.Width();
  bitmap.height = rect.Height();
  bitmap.rgba.assign(std::size_t(bitmap.width) * bitmap.height * 4, 0);
  cairo_surface_flush(s->image->surface);
  for (int j = 0; j < bitmap.height; ++j) {
    const int iy = s->originY + rect.top + j;
    for (int i = 0; i < bitmap.width; ++i) {
      const int ix = s->originX + rect.left + i;
      std::uint8_t* out = &bitmap.rgba[(std::size_t(j) * bitmap.width + i) * 4];
      out[3] = 255;
      if (ix < 0 || iy < 0 || ix >= s->image->width || iy >= s->image->height) continue;
      const std::uint32_t p = s->image->Row(iy)[ix];
      out[0] = std::uint8_t(p >> 16), out[1] = std::uint8_t(p >> 8), out[2] = std::uint8_t(p);
    }
  }
  return bitmap;
}

namespace headless {

// A surface with no image: drawing calls find it but paint nothing, and its records can still be
// read through Drawings().
NativeHandle CreateSurface() { return surfaces::Add({}); }

NativeHandle CreateSurface(int width, int height) {
  surfaces::Surface s;
  s.image = std::make_shared<Image>(width, height);
  s.clip = {0, 0, width, height};
  return surfaces::Add(std::move(s));
}

void DestroySurface(NativeHandle surface) { surfaces::Remove(surface); }

// The reference stays valid until the surface is removed; unknown handles get an empty list.
const std::vector<DrawRecord>& Drawings(NativeHandle surface) {
  static const std::vector<DrawRecord> none;
  const Surface* s = surfaces::Find(surface);
  return s ? s->records : none;
}

}  // namespace headless

}  // namespace orbuno::platform
