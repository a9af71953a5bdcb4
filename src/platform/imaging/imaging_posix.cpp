// libpng, libjpeg-turbo and (where built with it) libwmf.
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>

#include <jpeglib.h>
#include <png.h>

#include "imaging.h"

#ifdef ORBUNO_IMAGING_LIBWMF
#include <dlfcn.h>
#include <unistd.h>
#include <libwmf/api.h>
#include <libwmf/gd.h>
#include <libwmf/gd/gd.h>
#endif

namespace orbuno::platform {

// Uses libpng's simplified API. begin_read parses the header, then finish_read converts the pixels
// to 8-bit RGBA straight into the bitmap's buffer.
Bitmap DecodePng(std::span<const std::uint8_t> png) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  // Frees the png_image and builds the exception, preferring libpng's own message when libpng set
  // one. Every failure path in DecodePng throws what this returns.
  auto fail = [&](const char* what) -> std::runtime_error {
    std::string message = std::string("Invalid PNG picture: ") + (image.message[0] != 0 ? image.message : what);
    png_image_free(&image);
    return std::runtime_error(message);
  };
  if (png.empty() || !png_image_begin_read_from_memory(&image, png.data(), png.size())) throw fail("no data");
  // Checked before the buffer is sized, so a header claiming huge sides allocates nothing. The
  // product is 64-bit, so it cannot wrap.
  if (static_cast<std::int64_t>(image.width) * image.height > MaxPixels) throw fail("too large");
  image.format = PNG_FORMAT_RGBA;
  Bitmap bitmap;
  bitmap.width = static_cast<int>(image.width);
  bitmap.height = static_cast<int>(image.height);
  // The size is taken after the format is set to RGBA, so it covers four bytes per pixel. The
  // stride of 0 passed below means packed rows.
  bitmap.rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, bitmap.rgba.data(), 0, nullptr)) throw fail("cannot decode");
  return bitmap;
}

namespace {

// The libjpeg error manager comes first, so the pointer in info->err can be cast back to the whole
// struct in LeaveOnJpegError.
struct JpegErrors {
  jpeg_error_mgr manager;
  std::jmp_buf escape;
  char message[JMSG_LENGTH_MAX];
};

// Replaces libjpeg's error_exit. It keeps the formatted message, then jumps back to the setjmp in
// CompressRgb instead of returning into the library.
void LeaveOnJpegError(j_common_ptr info) {
  auto* errors = reinterpret_cast<JpegErrors*>(info->err);
  info->err->format_message(info, errors->message);
  std::longjmp(errors->escape, 1);
}

// Compresses RGB rows; returns false with errors.message set on failure.
// Holds no C++ objects, as a libjpeg error leaves it through longjmp.
bool CompressRgb(const std::uint8_t* rgb, int width, int height, int quality, JpegErrors& errors,
                 unsigned char** out, unsigned long* outSize) {
  jpeg_compress_struct info;
  info.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = LeaveOnJpegError;
  // A later libjpeg error lands here with setjmp returning 1. The compress object is destroyed
  // here, and the caller frees any output buffer already allocated.
  if (setjmp(errors.escape) != 0) {
    jpeg_destroy_compress(&info);
    return false;
  }
  jpeg_create_compress(&info);
  // The compressed bytes go to a buffer that libjpeg allocates and grows, handed back through out
  // and outSize.
  jpeg_mem_dest(&info, out, outSize);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  // Feeds one packed RGB row at a time. The const_cast is there only to fit libjpeg's non-const
  // row type.
  while (info.next_scanline < info.image_height) {
    auto* row = const_cast<JSAMPROW>(rgb + static_cast<std::size_t>(info.next_scanline) * width * 3);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return true;
}

}  // namespace

// Checks that the buffer matches the sizes, then drops alpha by copying the first three bytes of
// each pixel.
std::vector<std::uint8_t> EncodePng(const Bitmap& bitmap) {
  if (bitmap.width <= 0 || bitmap.height <= 0 ||
      bitmap.rgba.size() != static_cast<std::size_t>(bitmap.width) * bitmap.height * 4) {
    throw std::runtime_error("Cannot encode PNG: bad bitmap size");
  }
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(bitmap.width) * bitmap.height * 3);
  for (std::size_t i = 0, o = 0; i < bitmap.rgba.size(); i += 4, o += 3) std::memcpy(&rgb[o], &bitmap.rgba[i], 3);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(bitmap.width);
  image.height = static_cast<png_uint_32>(bitmap.height);
  image.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  // The first call, with a null buffer, only reports the size needed. The second call writes into
  // a vector of that size, and the resize keeps the size actually written.
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr)) {
    throw std::runtime_error(std::string("Cannot encode PNG: ") + image.message);
  }
  std::vector<std::uint8_t> png(size);
  if (!png_image_write_to_memory(&image, png.data(), &size, 0, rgb.data(), 0, nullptr)) {
    throw std::runtime_error(std::string("Cannot encode PNG: ") + image.message);
  }
  png.resize(size);
  return png;
}

std::vector<std::uint8_t> EncodeJpeg(const Bitmap& bitmap, int quality) {
  if (bitmap.width <= 0 || bitmap.height <= 0 ||
      bitmap.rgba.size() != static_cast<std::size_t>(bitmap.width) * bitmap.height * 4) {
    throw std::runtime_error("Cannot encode JPEG: bad bitmap size");
  }
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(bitmap.width) * bitmap.height * 3);
  for (std::size_t i = 0, o = 0; i < bitmap.rgba.size(); i += 4, o += 3) std::memcpy(&rgb[o], &bitmap.rgba[i], 3);
  JpegErrors errors{};
  unsigned char* out = nullptr;
  unsigned long outSize = 0;
  const bool done = CompressRgb(rgb.data(), bitmap.width, bitmap.height, quality, errors, &out, &outSize);
  // Takes ownership right after the call, so the buffer from jpeg_mem_dest is freed with std::free
  // on both success and failure.
  std::unique_ptr<unsigned char, decltype(&std::free)> owned(out, &std::free);
  if (!done) throw std::runtime_error(std::string("Cannot encode JPEG: ") + errors.message);
  // The bytes are copied into the vector before owned frees the buffer at scope exit.
  return {out, out + outSize};
}

#ifdef ORBUNO_IMAGING_LIBWMF

namespace {

// libwmf is loaded when the first metafile comes, not with the program: it
// brings freetype, X11 and more, whose loading would slow every start. A
// system without it renders no metafiles.
class LibWmf {
 public:
  // The library's functions; nullptr where it cannot be loaded.
  static const LibWmf* Instance() {
    // A function-local static, so the library is loaded once, on the first call. A failed load is
    // remembered, and later calls return nullptr without trying again.
    static const LibWmf library;
    return library.loaded_ ? &library : nullptr;
  }

  decltype(&wmf_api_create) ApiCreate = nullptr;
  decltype(&wmf_api_destroy) ApiDestroy = nullptr;
  decltype(&wmf_mem_open) MemOpen = nullptr;
  decltype(&wmf_scan) Scan = nullptr;
  decltype(&wmf_display_size) DisplaySize = nullptr;
  decltype(&wmf_play) Play = nullptr;
  decltype(&wmf_gd_function) GdFunction = nullptr;
  decltype(&wmf_gd_image_pixels) GdImagePixels = nullptr;

 private:
  // The library stays loaded for the rest of the process.
  LibWmf() {
    // RTLD_NOW resolves symbols when the library loads, so unresolvable dependencies fail here
    // rather than during drawing.
    void* library = dlopen(ORBUNO_LIBWMF_NAME, RTLD_NOW | RTLD_LOCAL);
    auto find = [library](auto& function, const char* name) {
      function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(library, name));
      return function != nullptr;
    };
    // Stops at the first missing name. loaded_ stays false unless the library opened and all eight
    // functions were found.
    loaded_ = library != nullptr && find(ApiCreate, "wmf_api_create") && find(ApiDestroy, "wmf_api_destroy") &&
              find(MemOpen, "wmf_mem_open") && find(Scan, "wmf_scan") && find(DisplaySize, "wmf_display_size") &&
              find(Play, "wmf_play") && find(GdFunction, "wmf_gd_function") &&
              find(GdImagePixels, "wmf_gd_image_pixels");
  }

  bool loaded_ = false;
};

// libwmf finds its standard fonts (Debian's fonts-urw-base35) in a folder
// built into it, and fails to start without them.
bool FontsInstalled() {
  // Either the .t1 or the .pfb form of the font counts as installed.
  return access("/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1", R_OK) == 0 ||
         access("/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.pfb", R_OK) == 0;
}

class WmfRenderer {
 public:
  // data_ is initialised from the metafile before the body runs, so MemOpen receives the
  // renderer's own copy, which lives as long as the renderer.
  WmfRenderer(const LibWmf& wmf, std::span<const std::uint8_t> metafile)
      : wmf_(wmf), data_(metafile.begin(), metafile.end()) {
    wmfAPI_Options options;
    std::memset(&options, 0, sizeof options);
    options.function = wmf_.GdFunction;
    // Tells libwmf to use the gd device function given in options, to continue past non-fatal
    // errors, and to print no error or debug output.
    const unsigned long flags = WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
    Check(wmf_.ApiCreate(&api_, flags, &options));
    Check(wmf_.MemOpen(api_, data_.data(), static_cast<long>(data_.size())));
  }
  WmfRenderer(const WmfRenderer&) = delete;
  WmfRenderer& operator=(const WmfRenderer&) = delete;
  ~WmfRenderer() {
    if (api_ == nullptr) return;
    // The gd image is reached through the API's device data, so it is freed before ApiDestroy.
    FreeImage(WMF_GD_GetData(api_)->gd_image);
    wmf_.ApiDestroy(api_);
  }

  Bitmap Render(std::int64_t maxPixels) {
    wmfD_Rect bounds;
    // Scan measures the bounds, and DisplaySize converts them to pixels at 96 dots per inch. The
    // size is then checked before Play draws anything.
    Check(wmf_.Scan(api_, 0, &bounds));
    unsigned width = 0, height = 0;
    Check(wmf_.DisplaySize(api_, &width, &height, 96, 96));
    if (width == 0 || height == 0) throw std::runtime_error("Invalid metafile: bad size");
    if (static_cast<std::int64_t>(width) * height > std::min(maxPixels, MaxPixels)) {
      throw PictureTooLarge("Metafile too large: " + std::to_string(width) + " x " + std::to_string(height) +
                            " pixels");
    }
    // Sets the gd device to an in-memory image of the checked size and bounds, so Play renders
    // into device->gd_image.
    wmf_gd_t* device = WMF_GD_GetData(api_);
    device->type = wmf_gd_image;
    device->bbox = bounds;
    device->width = width;
    device->height = height;
    Check(wmf_.Play(api_, 0, &bounds));
    const int* pixels = device->gd_image == nullptr ? nullptr : wmf_.GdImagePixels(device->gd_image);
    if (pixels == nullptr) throw std::runtime_error("Invalid metafile: nothing drawn");
    return ToBitmap(pixels, static_cast<int>(width), static_cast<int>(height));
  }

 private:
  // Every libwmf call goes through here, and any result other than wmf_E_None throws.
  void Check(wmf_error_t error) const {
    if (error == wmf_E_None) return;
    // libwmf draws text with the URW fonts of fonts-urw-base35, which a
    // system without recommended packages may lack; it then fails at once.
    if (error == wmf_E_BadFile && !FontsInstalled()) {
      throw std::runtime_error("Cannot render metafile: the fonts libwmf needs are missing (install fonts-urw-base35)");
    }
    throw std::runtime_error("Invalid metafile: error " + std::to_string(error));
  }

  // libwmf hands the drawn image to its caller but exports no function to
  // free it: its true-colour image is the record, the row table and one
  // block of pixels, all from malloc.
  static void FreeImage(void* image) {
    auto* gd = static_cast<gdImage*>(image);
    if (gd == nullptr) return;
    std::free(gd->_tpixels);
    std::free(gd->tpixels);
    std::free(gd);
  }

  // gd's true-colour pixels are 0xAARRGGBB with a 7-bit transparency.
  static Bitmap ToBitmap(const int* pixels, int width, int height) {
    Bitmap bitmap{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4)};
    for (std::size_t i = 0; i < static_cast<std::size_t>(width) * height; ++i) {
      const auto pixel = static_cast<std::uint32_t>(pixels[i]);
      // Blends onto white, where 0 is opaque and 127 fully transparent. For example, red 0 at
      // transparency 64 becomes (0 * 63 + 255 * 64) / 127 = 128, and at 127 every channel becomes
      // 255.
      const std::uint32_t transparency = (pixel >> 24) & 0x7F;
      for (int c = 0; c < 3; ++c) {
        // Shifts of 16, 8 and 0 pick red, green and blue out of 0xAARRGGBB.
        const std::uint32_t value = (pixel >> (16 - 8 * c)) & 0xFF;
        bitmap.rgba[i * 4 + c] = static_cast<std::uint8_t>((value * (127 - transparency) + 255 * transparency) / 127);
      }
      // Alpha is always opaque, because the transparency is already mixed into the colour.
      bitmap.rgba[i * 4 + 3] = 255;
    }
    return bitmap;
  }

  const LibWmf& wmf_;
  std::vector<unsigned char> data_;
  wmfAPI* api_ = nullptr;
};

}  // namespace

// True only for plain WMF, and only when libwmf loads. The first call triggers that load.
bool CanRenderMetafile(MetafileFormat format) {
  return format == MetafileFormat::Wmf && LibWmf::Instance() != nullptr;
}

Bitmap RenderMetafile(MetafileFormat format, std::span<const std::uint8_t> metafile, std::int64_t maxPixels) {
  if (format != MetafileFormat::Wmf) throw std::runtime_error("Enhanced metafiles cannot be rendered here");
  const LibWmf* wmf = LibWmf::Instance();
  if (wmf == nullptr) throw std::runtime_error("Metafiles cannot be rendered here: libwmf is not installed");
  // The renderer is a temporary. Render copies the bitmap out of gd's pixels before the destructor
  // frees the image and the API.
  return WmfRenderer(*wmf, metafile).Render(maxPixels);
}

#else

// Without libwmf in the build, no format renders.
bool CanRenderMetafile(MetafileFormat) { return false; }

Bitmap RenderMetafile(MetafileFormat, std::span<const std::uint8_t>, std::int64_t) {
  throw std::runtime_error("Metafiles cannot be rendered here");
}

#endif

}  // namespace orbuno::platform
