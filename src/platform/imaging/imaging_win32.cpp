// WIC for JPEG, GDI for metafiles.
#include <algorithm>
#include <windows.h>
#include <objidl.h>
#include <wincodec.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

#include "imaging.h"

namespace orbuno::platform {

namespace {

// Owns one COM interface reference.
template <typename T>
class Com {
 public:
  // Copying is deleted, so each reference is released exactly once, by the destructor.
  Com() = default;
  Com(const Com&) = delete;
  Com& operator=(const Com&) = delete;
  ~Com() {
    if (p_ != nullptr) p_->Release();
  }
  // Hands the slot to a COM call that returns a new reference; every caller here passes an empty
  // holder.
  T** Out() { return &p_; }
  T* operator->() const { return p_; }
  T* Get() const { return p_; }

 private:
  T* p_ = nullptr;
};

// Turns a failed HRESULT into an exception with its code in eight hex digits, such as "... (error
// 0x80004005)" for E_FAIL.
void Check(HRESULT result, const char* what) {
  if (FAILED(result)) {
    char code[16];
    std::snprintf(code, sizeof code, "%08lX", static_cast<unsigned long>(result));
    throw std::runtime_error(std::string(what) + " (error 0x" + code + ")");
  }
}

// COM for the calling thread for as long as it lives; a thread that has
// it already keeps its own apartment.
class ComScope {
 public:
  // S_FALSE, returned when the thread already has this apartment, also counts as success and also
  // needs a matching CoUninitialize.
  ComScope() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;
  // A failed CoInitializeEx, for example on a thread in another apartment mode, is not balanced
  // here.
  ~ComScope() {
    if (SUCCEEDED(result_)) CoUninitialize();
  }

 private:
  HRESULT result_;
};

void CreateFactory(Com<IWICImagingFactory>& factory) {
  Check(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                         reinterpret_cast<void**>(factory.Out())),
        "Windows Imaging Component is not available");
}

}  // namespace

namespace {

// WIC's JPEG encoder takes quality as a float from 0 to 1, so 85 is written as 0.85.
void SetQuality(IPropertyBag2* options, int quality) {
  PROPBAG2 option{};
  option.pstrName = const_cast<LPOLESTR>(L"ImageQuality");
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_R4;
  value.fltVal = static_cast<float>(quality) / 100.0f;
  Check(options->Write(1, &option, &value), "Cannot encode JPEG: quality");
}

// After encoding, the stream's position is at its end, so it is sought back to the start before
// reading. The result is trimmed to the count actually read.
std::vector<std::uint8_t> StreamBytes(IStream* stream, const char* failure) {
  STATSTG stat{};
  Check(stream->Stat(&stat, STATFLAG_NONAME), failure);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(stat.cbSize.QuadPart));
  LARGE_INTEGER start{};
  Check(stream->Seek(start, STREAM_SEEK_SET, nullptr), failure);
  ULONG read = 0;
  Check(stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read), failure);
  bytes.resize(read);
  return bytes;
}

// One frame of 24-bit pixels in a WIC container; a negative quality leaves the
// encoder's options as they are.
std::vector<std::uint8_t> Encode(const Bitmap& bitmap, const GUID& container, const std::string& kind, int quality) {
  const std::string failure = "Cannot encode " + kind;
  const char* what = failure.c_str();
  // An empty picture, or one whose RGBA buffer does not match width * height * 4, is refused
  // before any COM work.
  if (bitmap.width <= 0 || bitmap.height <= 0 ||
      bitmap.rgba.size() != static_cast<std::size_t>(bitmap.width) * bitmap.height * 4) {
    throw std::runtime_error(failure + ": bad bitmap size");
  }
  // WIC takes 24bppBGR, so each pixel is reordered to B, G, R and its alpha is dropped.
  std::vector<std::uint8_t> bgr(static_cast<std::size_t>(bitmap.width) * bitmap.height * 3);
  for (std::size_t i = 0, o = 0; i < bitmap.rgba.size(); i += 4, o += 3) {
    bgr[o] = bitmap.rgba[i + 2], bgr[o + 1] = bitmap.rgba[i + 1], bgr[o + 2] = bitmap.rgba[i];
  }
  // Declared before the Com holders, the scope is destroyed after them, so every interface is
  // released before CoUninitialize.
  ComScope com;
  Com<IWICImagingFactory> factory;
  CreateFactory(factory);
  Com<IStream> stream;
  // TRUE lets the stream free its memory when it is released.
  Check(CreateStreamOnHGlobal(nullptr, TRUE, stream.Out()), what);
  Com<IWICBitmapEncoder> encoder;
  Check(factory->CreateEncoder(container, nullptr, encoder.Out()), what);
  Check(encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache), what);
  Com<IWICBitmapFrameEncode> frame;
  Com<IPropertyBag2> options;
  Check(encoder->CreateNewFrame(frame.Out(), options.Out()), what);
  // The options are written before frame->Initialize, which reads them.
  if (quality >= 0) SetQuality(options.Get(), quality);
  Check(frame->Initialize(options.Get()), what);
  Check(frame->SetSize(static_cast<UINT>(bitmap.width), static_cast<UINT>(bitmap.height)), what);
  WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
  // The encoder may change the format to one it supports; anything but 24bppBGR would misread the
  // buffer.
  Check(frame->SetPixelFormat(&format), what);
  if (format != GUID_WICPixelFormat24bppBGR) throw std::runtime_error(failure + ": pixel format");
  const UINT stride = static_cast<UINT>(bitmap.width) * 3;
  // Rows are packed with no padding, so the stride is width * 3 and the whole buffer is one write.
  Check(frame->WritePixels(static_cast<UINT>(bitmap.height), stride, static_cast<UINT>(bgr.size()), bgr.data()), what);
  Check(frame->Commit(), what);
  Check(encoder->Commit(), what);
  return StreamBytes(stream.Get(), what);
}

}  // namespace

std::vector<std::uint8_t> EncodePng(const Bitmap& bitmap) {
  return Encode(bitmap, GUID_ContainerFormatPng, "PNG", -1);
}

std::vector<std::uint8_t> EncodeJpeg(const Bitmap& bitmap, int quality) {
  return Encode(bitmap, GUID_ContainerFormatJpeg, "JPEG", quality);
}

namespace {

// The placeable metafile header is 22 bytes: the bounding box is at offsets 6 to 12 (left, top,
// right, bottom) and the units per inch are at 14.
constexpr std::size_t PlaceableHeaderSize = 22;
constexpr int PixelsPerInch = 96;

std::uint16_t Word16(std::span<const std::uint8_t> data, std::size_t at) {
  return static_cast<std::uint16_t>(data[at] | data[at + 1] << 8);
}

// An enhanced metafile for the data, with its size in pixels.
HENHMETAFILE LoadMetafile(MetafileFormat format, std::span<const std::uint8_t> data, SIZE& size) {
  // The sizes passed to GDI are UINT.
  if (data.size() > 0x7FFFFFFF) throw std::runtime_error("Invalid metafile: too large");
  if (format == MetafileFormat::Emf) {
    HENHMETAFILE metafile = SetEnhMetaFileBits(static_cast<UINT>(data.size()), data.data());
    ENHMETAHEADER header{};
    if (metafile == nullptr || GetEnhMetaFileHeader(metafile, sizeof header, &header) == 0) {
      if (metafile != nullptr) DeleteEnhMetaFile(metafile);
      throw std::runtime_error("Invalid metafile: not an enhanced metafile");
    }
    const RECTL& frame = header.rclFrame;  // in 0.01 mm
    // rclFrame is measured in 0.01 mm, so 2540 units make an inch: a 210 mm frame (21000) gives
    // 21000 * 96 / 2540 ≈ 794 pixels.
    size = {MulDiv(frame.right - frame.left, PixelsPerInch, 2540), MulDiv(frame.bottom - frame.top, PixelsPerInch, 2540)};
    return metafile;
  }
  if (data.size() <= PlaceableHeaderSize) throw std::runtime_error("Invalid metafile: no data");
  // A unit count of 0 falls back to 1440 per inch, so a box from 0 to 2880 gives 192 pixels.
  const int unitsPerInch = Word16(data, 14) == 0 ? 1440 : Word16(data, 14);
  const int width = static_cast<std::int16_t>(Word16(data, 10)) - static_cast<std::int16_t>(Word16(data, 6));
  const int height = static_cast<std::int16_t>(Word16(data, 12)) - static_cast<std::int16_t>(Word16(data, 8));
  size = {MulDiv(width, PixelsPerInch, unitsPerInch), MulDiv(height, PixelsPerInch, unitsPerInch)};
  // For MM_ANISOTROPIC, SetWinMetaFileBits takes the picture's extent in 0.01 mm.
  METAFILEPICT picture{MM_ANISOTROPIC, MulDiv(width, 2540, unitsPerInch), MulDiv(height, 2540, unitsPerInch), nullptr};
  const auto bits = data.subspan(PlaceableHeaderSize);
  HENHMETAFILE metafile = SetWinMetaFileBits(static_cast<UINT>(bits.size()), bits.data(), nullptr, &picture);
  if (metafile == nullptr) throw std::runtime_error("Invalid metafile: not a Windows metafile");
  return metafile;
}

}  // namespace

// Metafiles of any format can be rendered here.
bool CanRenderMetafile(MetafileFormat) { return true; }

Bitmap RenderMetafile(MetafileFormat format, std::span<const std::uint8_t> metafile, std::int64_t maxPixels) {
  SIZE size{};
  HENHMETAFILE picture = LoadMetafile(format, metafile, size);
  // The size is checked against the smaller of the caller's limit and MaxPixels before any memory
  // is taken; the handle is freed before throwing.
  if (size.cx > 0 && size.cy > 0 && static_cast<std::int64_t>(size.cx) * size.cy > std::min(maxPixels, MaxPixels)) {
    DeleteEnhMetaFile(picture);
    throw PictureTooLarge("Metafile too large: " + std::to_string(size.cx) + " x " + std::to_string(size.cy) +
                          " pixels");
  }
  HDC dc = CreateCompatibleDC(nullptr);
  BITMAPINFO info{};
  // A negative height makes the DIB top-down, so its rows run in the same order as the RGBA rows.
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), size.cx, -size.cy, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* pixels = nullptr;
  HBITMAP target = nullptr;
  // A non-positive size, or a failed DC or DIB, leaves the bitmap empty, and the error at the end
  // is thrown only after cleanup.
  if (size.cx > 0 && size.cy > 0 && static_cast<std::int64_t>(size.cx) * size.cy <= MaxPixels && dc != nullptr) {
    target = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
  }
  Bitmap bitmap;
  if (target != nullptr) {
    HGDIOBJ previous = SelectObject(dc, target);
    const RECT area{0, 0, size.cx, size.cy};
    // The page is filled with white first, and alpha is set to 255 below, since GDI drawing does
    // not give reliable alpha.
    FillRect(dc, &area, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    PlayEnhMetaFile(dc, picture, &area);
    // Pending GDI drawing must be finished before the DIB's memory is read directly.
    GdiFlush();
    bitmap = {size.cx, size.cy, std::vector<std::uint8_t>(static_cast<std::size_t>(size.cx) * size.cy * 4)};
    const auto* bgra = static_cast<const std::uint8_t*>(pixels);
    for (std::size_t i = 0; i < bitmap.rgba.size(); i += 4) {
      bitmap.rgba[i] = bgra[i + 2], bitmap.rgba[i + 1] = bgra[i + 1], bitmap.rgba[i + 2] = bgra[i];
      bitmap.rgba[i + 3] = 255;
    }
    // The original bitmap is put back into the DC before the target is deleted, since a bitmap
    // still selected into a DC cannot be deleted.
    SelectObject(dc, previous);
    DeleteObject(target);
  }
  if (dc != nullptr) DeleteDC(dc);
  DeleteEnhMetaFile(picture);
  if (bitmap.rgba.empty()) throw std::runtime_error("Invalid metafile: bad size");
  return bitmap;
}

}  // namespace orbuno::platform
