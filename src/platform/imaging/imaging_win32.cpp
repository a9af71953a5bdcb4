#ifdef _WIN32
#include <windows.h>
#include <wincodec.h>

#include <stdexcept>

#include "platform/imaging/imaging.h"

namespace orbuno::platform {

namespace {

void Check(HRESULT result, const char* what) {
  if (FAILED(result)) throw std::runtime_error(std::string("not a readable PNG picture: ") + what);
}

template <typename T>
struct ComPtr {
  T* p = nullptr;
  ~ComPtr() {
    if (p) p->Release();
  }
  T** operator&() { return &p; }
  T* operator->() const { return p; }
};

}  // namespace

Bitmap DecodePng(std::span<const std::uint8_t> data) {
  const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  struct Uninit {
    bool on;
    ~Uninit() {
      if (on) CoUninitialize();
    }
  } uninit{SUCCEEDED(init)};
  ComPtr<IWICImagingFactory> factory;
  Check(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                         reinterpret_cast<void**>(&factory)),
        "no imaging component");
  ComPtr<IWICStream> stream;
  Check(factory->CreateStream(&stream), "stream");
  Check(stream->InitializeFromMemory(const_cast<BYTE*>(data.data()), DWORD(data.size())), "stream");
  ComPtr<IWICBitmapDecoder> decoder;
  Check(factory->CreateDecoderFromStream(stream.p, &GUID_ContainerFormatPng, WICDecodeMetadataCacheOnDemand, &decoder),
        "decoder");
  ComPtr<IWICBitmapFrameDecode> frame;
  Check(decoder->GetFrame(0, &frame), "frame");
  ComPtr<IWICFormatConverter> converter;
  Check(factory->CreateFormatConverter(&converter), "converter");
  Check(converter->Initialize(frame.p, GUID_WICPixelFormat32bppRGBA, WICBitmapDitherTypeNone, nullptr, 0.0,
                              WICBitmapPaletteTypeCustom),
        "pixel format");
  UINT width = 0, height = 0;
  Check(converter->GetSize(&width, &height), "size");
  Bitmap bitmap;
  bitmap.width = int(width);
  bitmap.height = int(height);
  bitmap.rgba.resize(size_t(width) * height * 4);
  Check(converter->CopyPixels(nullptr, width * 4, UINT(bitmap.rgba.size()), bitmap.rgba.data()), "pixels");
  return bitmap;
}

}  // namespace orbuno::platform
#endif
