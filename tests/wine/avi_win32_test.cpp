// The Win32 clip services against the system's AVI services (run under Wine
// by win32-backend-test.sh): clips named outside the ANSI code page, and a
// codec whose pictures are larger than the stream declares.
#include <windows.h>
#include <vfw.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/avi.h"
#include "platform/imaging/imaging.h"
#include "platform/text.h"
#include "platform/win32/objects_win32.h"

namespace orbuno::platform {
namespace {

const DWORD kFakeCodec = mmioFOURCC('O', 'R', 'B', '2');
constexpr LONG kDeclaredWidth = 16, kDeclaredHeight = 12;

// A decoder installed for this process only: it proposes pictures twice the
// declared size, whatever the data: the left half red, the right half a
// checkerboard of single black and white pixels, which only a smoothing
// scale turns into grey.
LRESULT CALLBACK FakeDecoder(DWORD_PTR, HDRVR, UINT message, LPARAM first, LPARAM second) {
  switch (message) {
    case DRV_LOAD:
    case DRV_ENABLE:
    case DRV_OPEN:
    case DRV_CLOSE:
    case DRV_DISABLE:
    case DRV_FREE:
      return 1;
    case ICM_DECOMPRESS_QUERY: {
      const auto* in = reinterpret_cast<const BITMAPINFOHEADER*>(first);
      const auto* out = reinterpret_cast<const BITMAPINFOHEADER*>(second);
      if (!in || in->biCompression != kFakeCodec) return ICERR_BADFORMAT;
      return !out || (out->biCompression == BI_RGB && out->biBitCount == 24) ? ICERR_OK : ICERR_BADFORMAT;
    }
    case ICM_DECOMPRESS_GET_FORMAT: {
      const auto* in = reinterpret_cast<const BITMAPINFOHEADER*>(first);
      auto* out = reinterpret_cast<BITMAPINFOHEADER*>(second);
      if (!out) return sizeof(BITMAPINFOHEADER);
      *out = {};
      out->biSize = sizeof *out;
      out->biWidth = in->biWidth * 2;
      out->biHeight = in->biHeight * 2;
      out->biPlanes = 1;
      out->biBitCount = 24;
      out->biCompression = BI_RGB;
      out->biSizeImage = DWORD((out->biWidth * 3 + 3) / 4 * 4 * out->biHeight);
      return ICERR_OK;
    }
    case ICM_DECOMPRESS_BEGIN:
    case ICM_DECOMPRESS_END:
      return ICERR_OK;
    case ICM_DECOMPRESS: {
      const auto* job = reinterpret_cast<const ICDECOMPRESS*>(first);
      const BITMAPINFOHEADER& out = *job->lpbiOutput;
      const LONG rows = out.biHeight < 0 ? -out.biHeight : out.biHeight;
      const LONG stride = (out.biWidth * 3 + 3) / 4 * 4;
      auto* bytes = static_cast<std::uint8_t*>(job->lpOutput);
      for (LONG y = 0; y < rows; ++y)
        for (LONG x = 0; x < out.biWidth; ++x) {
          std::uint8_t* pixel = bytes + y * stride + x * 3;
          const bool left = x < out.biWidth / 2, white = (x + y) % 2 != 0;
          pixel[0] = left ? 0 : white ? 255 : 0;  // blue, green, red
          pixel[1] = left ? 0 : white ? 255 : 0;
          pixel[2] = left ? 255 : white ? 255 : 0;
        }
      return ICERR_OK;
    }
    default:
      return message >= ICM_USER ? ICERR_UNSUPPORTED : 0;
  }
}

class Win32Clips : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    folder_ = std::u16string(reinterpret_cast<const char16_t*>(temp)) + u"orbuno-клипы-test";
    CreateDirectoryW(Wide(folder_), nullptr);
    AVIFileInit();
  }
  void TearDown() override { AVIFileExit(); }
  static const wchar_t* Wide(const std::u16string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }

  // A clip of two pictures in the fake codec, written by the AVI services
  // (under a plain name, which they can make) and moved into the folder.
  std::u16string WriteClip(std::u16string_view name) {
    const std::u16string path = folder_ + u"\\" + std::u16string(name);
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::u16string written = std::u16string(reinterpret_cast<const char16_t*>(temp)) + u"orbuno-clip-test.avi";
    DeleteFileW(Wide(written));
    PAVIFILE file = nullptr;
    EXPECT_EQ(AVIFileOpenW(&file, Wide(written), OF_CREATE | OF_WRITE, nullptr), 0);
    if (!file) return path;
    AVISTREAMINFOW info{};
    info.fccType = streamtypeVIDEO;
    info.fccHandler = kFakeCodec;
    info.dwScale = 1;
    info.dwRate = 10;
    info.rcFrame = {0, 0, kDeclaredWidth, kDeclaredHeight};
    PAVISTREAM stream = nullptr;
    EXPECT_EQ(AVIFileCreateStreamW(file, &stream, &info), 0);
    if (stream) {
      BITMAPINFOHEADER format{};
      format.biSize = sizeof format;
      format.biWidth = kDeclaredWidth;
      format.biHeight = kDeclaredHeight;
      format.biPlanes = 1;
      format.biBitCount = 24;
      format.biCompression = kFakeCodec;
      format.biSizeImage = 16;
      EXPECT_EQ(AVIStreamSetFormat(stream, 0, &format, sizeof format), 0);
      char data[16] = "fake picture";
      for (LONG n = 0; n < 2; ++n)
        EXPECT_EQ(AVIStreamWrite(stream, n, 1, data, sizeof data, AVIIF_KEYFRAME, nullptr, nullptr), 0);
      AVIStreamRelease(stream);
    }
    AVIFileRelease(file);
    EXPECT_TRUE(MoveFileExW(Wide(written), Wide(path), MOVEFILE_REPLACE_EXISTING));
    return path;
  }

  std::u16string folder_;
};

TEST_F(Win32Clips, LargerPicturesAreScaledToTheDeclaredSize) {
  ASSERT_TRUE(ICInstall(ICTYPE_VIDEO, kFakeCodec, reinterpret_cast<LPARAM>(FakeDecoder), nullptr,
                        ICINSTALL_FUNCTION));
  const std::u16string path = WriteClip(u"больше.avi");
  std::string why;
  auto clip = DefaultAviServices().Open(ToUtf8(path), &why);
  ASSERT_TRUE(clip) << why;
  auto stream = clip->GetStream(kStreamTypeVideo);
  ASSERT_TRUE(stream);
  auto reader = stream->GetFrameOpen();
  ASSERT_TRUE(reader);
  const win32::ObjectCounts before = win32::LiveObjects();
  for (std::int32_t n = 0; n < 2; ++n) {
    const std::span<const std::uint8_t> dib = reader->GetFrame(n);
    ASSERT_FALSE(dib.empty()) << "picture " << n;
    const Bitmap picture = DecodeDib(dib);
    ASSERT_EQ(picture.width, kDeclaredWidth);
    ASSERT_EQ(picture.height, kDeclaredHeight);
    // Red on the left. On the right each pixel stands for two white and two
    // black ones: Windows smooths them into grey, as the native reader does,
    // and Wine takes one of them, which is white there; a device context's
    // own way of shrinking keeps the darkest, black.
    auto rgb = [&](int x, int y) {
      const std::uint8_t* p = &picture.rgba[std::size_t(y * picture.width + x) * 4];
      return std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
    };
    EXPECT_EQ(rgb(0, 0), 0xFF0000u) << std::hex << rgb(0, 0);
    for (int y = 0; y < kDeclaredHeight; ++y)
      for (int x = kDeclaredWidth / 2 + 1; x < kDeclaredWidth; ++x) {
        const std::uint8_t* p = &picture.rgba[std::size_t(y * picture.width + x) * 4];
        for (int channel = 0; channel < 3; ++channel)
          ASSERT_GE(p[channel], 96) << "at " << x << "," << y << ": " << std::hex << rgb(x, y);
      }
  }
  // The scaling keeps none of its drawing objects.
  EXPECT_EQ(win32::LiveObjects(), before);
  ICRemove(ICTYPE_VIDEO, kFakeCodec, 0);
}

TEST_F(Win32Clips, NamesOutsideTheAnsiCodePageOpen) {
  const std::u16string path = WriteClip(u"шар.avi");
  std::string why;
  EXPECT_TRUE(DefaultAviServices().Open(ToUtf8(path), &why)) << why;
  why.clear();
  EXPECT_FALSE(DefaultAviServices().Open(ToUtf8(folder_ + u"\\нет.avi"), &why));
  EXPECT_FALSE(why.empty());
}

}  // namespace
}  // namespace orbuno::platform
