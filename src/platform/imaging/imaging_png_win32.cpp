// PNG pictures through GDI+, which every Windows the plug-in runs on has
// (Windows XP without the Imaging Component too).
#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include <cstring>
#include <stdexcept>
#include <string>

#include "imaging.h"

namespace orbuno::platform {

namespace {

namespace gdip = Gdiplus::DllExports;

// Turns a failed GDI+ call into std::runtime_error carrying the caller's text and the numeric
// status.
void Check(Gdiplus::GpStatus status, const char* what) {
  if (status != Gdiplus::Ok) throw std::runtime_error(std::string(what) + " (GDI+ status " + std::to_string(int(status)) + ")");
}

// GDI+ for as long as one picture is decoded.
class GdiplusScope {
 public:
  // Starts GDI+ for each decode and shuts it down in the destructor. DecodePng declares it first,
  // so it is destroyed last, after the bitmap and the stream are released.
  GdiplusScope() {
    const Gdiplus::GdiplusStartupInput input;
    Check(Gdiplus::GdiplusStartup(&token_, &input, nullptr), "Cannot decode PNG: GDI+ is not available");
  }
  GdiplusScope(const GdiplusScope&) = delete;
  GdiplusScope& operator=(const GdiplusScope&) = delete;
  ~GdiplusScope() { Gdiplus::GdiplusShutdown(token_); }

 private:
  ULONG_PTR token_ = 0;
};

// The picture's bytes as a stream of their own copy, released with it.
class MemoryStream {
 public:
  // Copies the bytes into movable global memory. CreateStreamOnHGlobal with TRUE hands that memory
  // to the stream, which frees it on its last Release, so only the failure path frees it here.
  explicit MemoryStream(std::span<const std::uint8_t> bytes) {
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (!memory) throw std::bad_alloc();
    std::memcpy(GlobalLock(memory), bytes.data(), bytes.size());
    GlobalUnlock(memory);
    if (FAILED(CreateStreamOnHGlobal(memory, TRUE, &stream_))) {
      GlobalFree(memory);
      throw std::bad_alloc();
    }
  }
  MemoryStream(const MemoryStream&) = delete;
  MemoryStream& operator=(const MemoryStream&) = delete;
  ~MemoryStream() { stream_->Release(); }
  IStream* Get() const { return stream_; }

 private:
  IStream* stream_ = nullptr;
};

// Owns the decoded GDI+ bitmap and disposes of it on every exit from DecodePng.
class GdipBitmap {
 public:
  explicit GdipBitmap(IStream* stream) {
    Check(gdip::GdipCreateBitmapFromStream(stream, &bitmap_), "Invalid PNG picture: cannot decode");
  }
  GdipBitmap(const GdipBitmap&) = delete;
  GdipBitmap& operator=(const GdipBitmap&) = delete;
  ~GdipBitmap() { gdip::GdipDisposeImage(bitmap_); }
  Gdiplus::GpBitmap* Get() const { return bitmap_; }

 private:
  Gdiplus::GpBitmap* bitmap_ = nullptr;
};

// DecodePng compares the start of the data with this signature before GDI+ sees it.
constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

}  // namespace

Bitmap DecodePng(std::span<const std::uint8_t> png) {
  // Empty input, and input too large for a 32-bit size, is refused before any copy is made.
  if (png.empty() || png.size() > 0xFFFFFFFFu) throw std::runtime_error("Invalid PNG picture: no data");
  // GDI+ takes any picture it knows; this is for PNG files only.
  if (png.size() < sizeof kPngSignature || std::memcmp(png.data(), kPngSignature, sizeof kPngSignature) != 0)
    throw std::runtime_error("Invalid PNG picture: not a PNG file");
  GdiplusScope gdiplus;
  MemoryStream stream(png);
  GdipBitmap picture(stream.Get());
  UINT width = 0, height = 0;
  Check(gdip::GdipGetImageWidth(picture.Get(), &width), "Invalid PNG picture");
  Check(gdip::GdipGetImageHeight(picture.Get(), &height), "Invalid PNG picture");
  // Uses the same pixel limit as the other decoders. The product is computed in 64 bits, so large
  // sides cannot wrap.
  if (width == 0 || height == 0 || static_cast<std::int64_t>(width) * height > MaxPixels)
    throw std::runtime_error("Invalid PNG picture: bad size");
  // Blue, green, red and alpha bytes, the alpha not multiplied in.
  const Gdiplus::GpRect all(0, 0, INT(width), INT(height));
  Gdiplus::BitmapData pixels{};
  // Locking in 32bppARGB has GDI+ convert whatever pixel format the PNG holds into one layout.
  Check(gdip::GdipBitmapLockBits(picture.Get(), &all, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &pixels),
        "Invalid PNG picture: cannot decode");
  Bitmap bitmap{static_cast<int>(width), static_cast<int>(height), {}};
  bitmap.rgba.resize(static_cast<std::size_t>(width) * height * 4);
  for (UINT y = 0; y < height; ++y) {
    // Rows are stepped by the lock's Stride, which need not equal width * 4.
    const auto* row = static_cast<const std::uint8_t*>(pixels.Scan0) + std::ptrdiff_t(y) * pixels.Stride;
    std::uint8_t* out = bitmap.rgba.data() + std::size_t(y) * width * 4;
    for (UINT x = 0; x < width; ++x, row += 4, out += 4) {
      // Swaps blue and red to give RGBA order.
      out[0] = row[2], out[1] = row[1], out[2] = row[0], out[3] = row[3];
    }
  }
  gdip::GdipBitmapUnlockBits(picture.Get(), &pixels);
  return bitmap;
}

}  // namespace orbuno::platform
