// PNG pictures on a Windows without the Imaging Component (Windows XP as it
// comes): the Imaging Component's factory is made to fail for this process,
// as it does where the component is not installed, and the picture still
// decodes, colours and alpha as stored.
#include <windows.h>
#include <objbase.h>
#include <wincodec.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/imaging/imaging.h"

namespace orbuno::platform {
namespace {

// 2 x 2 pixels, 8 bits a channel with alpha: red, half-transparent green;
// transparent blue, dark grey-blue.
constexpr std::array<std::uint8_t, 79> kPng{
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x02,
    0x00, 0x00, 0x00, 0x02, 0x08, 0x06, 0x00, 0x00, 0x00, 0x72, 0xB6, 0x0D, 0x24, 0x00, 0x00, 0x00, 0x16, 0x49, 0x44, 0x41,
    0x54, 0x78, 0xDA, 0x63, 0xF8, 0xCF, 0xC0, 0xF0, 0x1F, 0x08, 0x1B, 0x18, 0x40, 0x34, 0x97, 0x88, 0xDC, 0x7F, 0x00, 0x37,
    0x80, 0x05, 0xB8, 0x88, 0x71, 0xA6, 0x15, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

// A class factory that makes nothing, registered for the Imaging
// Component's factory in this process.
class NoFactory final : public IClassFactory {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
    if (id == IID_IUnknown || id == IID_IClassFactory) {
      *object = this;
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown*, REFIID, void** object) override {
    *object = nullptr;
    return REGDB_E_CLASSNOTREG;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

TEST(Win32Pictures, APngDecodesWhereTheImagingComponentIsMissing) {
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  NoFactory none;
  DWORD cookie = 0;
  ASSERT_EQ(CoRegisterClassObject(CLSID_WICImagingFactory, &none, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie), S_OK);
  IWICImagingFactory* factory = nullptr;
  EXPECT_TRUE(FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                      reinterpret_cast<void**>(&factory))))
      << "the Imaging Component is still there";

  const Bitmap picture = DecodePng(kPng);
  ASSERT_EQ(picture.width, 2);
  ASSERT_EQ(picture.height, 2);
  const std::array<std::uint8_t, 16> expected{255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 10, 20, 30, 255};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // A fully transparent pixel's colour is not kept by every decoder.
    if (i >= 8 && i < 11) continue;
    EXPECT_EQ(picture.rgba[i], expected[i]) << "byte " << i;
  }

  CoRevokeClassObject(cookie);
  CoUninitialize();
}

// What is no PNG picture is refused with the reason: GDI+ takes other
// kinds of picture too, but the plug-in's pictures are PNG files only.
TEST(Win32Pictures, WhatIsNoPngIsRefusedWithItsReason) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    const char* reason;
  };
  std::vector<std::uint8_t> brokenPng(kPng.begin(), kPng.begin() + 8);
  brokenPng.insert(brokenPng.end(), 40, 0xFF);
  const Case cases[] = {
      {{}, "Invalid PNG picture: no data"},
      {{'B', 'M', 0x3A, 0, 0, 0, 0, 0, 0, 0, 0x36, 0, 0, 0}, "Invalid PNG picture: not a PNG file"},
      {{0x89, 'P', 'N', 'G'}, "Invalid PNG picture: not a PNG file"},
      {brokenPng, "Invalid PNG picture: cannot decode"},
  };
  for (const Case& c : cases) {
    try {
      DecodePng(c.bytes);
      ADD_FAILURE() << c.reason << ": decoded";
    } catch (const std::runtime_error& error) {
      EXPECT_EQ(std::string(error.what()).rfind(c.reason, 0), 0u) << error.what();
    }
  }
}

}  // namespace
}  // namespace orbuno::platform
