// Headless drawing: every surface keeps a record of what was drawn on it.
#include <map>

#include "platform/canvas.h"
#include "platform/headless.h"

namespace orbuno::platform {

namespace {

using headless::DrawRecord;

// Every surface's drawings in the order they were made, keyed by handle. It is a function-local
// static, so it is built on first use, whatever order the other files start in.
std::map<NativeHandle, std::vector<DrawRecord>>& Surfaces() {
  static std::map<NativeHandle, std::vector<DrawRecord>> surfaces;
  return surfaces;
}

// operator[] makes an empty list for a handle not seen before. Drawing on a surface that was never
// created, or was already destroyed, still records and puts that handle back into the map.
void Record(NativeHandle surface, DrawRecord record) { Surfaces()[surface].push_back(std::move(record)); }

}  // namespace

void Canvas::SetTransparentBackground() { Record(surface_, {.kind = DrawRecord::Kind::kTransparentBackground}); }

void Canvas::DrawBitmap(const Bitmap& bitmap, const Rect& target) {
  Record(surface_, {.kind = DrawRecord::Kind::kBitmap, .rect = target, .bitmapWidth = bitmap.width,
                    .bitmapHeight = bitmap.height});
}

void Canvas::DrawText(std::u16string_view text, const Rect& rect, const Font& font, unsigned format) {
  Record(surface_, {.kind = DrawRecord::Kind::kText, .rect = rect, .text = std::u16string(text), .font = font,
                    .format = format});
}

namespace headless {

// Handles start past 0x9000 and step by 4, so the first is 0x9004 and the next 0x9008. Touching
// the entry creates an empty list, so the drawings of a fresh surface are empty.
NativeHandle CreateSurface() {
  static NativeHandle next = 0x9000;
  next += 4;
  Surfaces()[next];
  return next;
}

void DestroySurface(NativeHandle surface) { Surfaces().erase(surface); }

// Like Record, this adds an empty entry for an unknown handle rather than failing.
const std::vector<DrawRecord>& Drawings(NativeHandle surface) { return Surfaces()[surface]; }

}  // namespace headless

}  // namespace orbuno::platform
