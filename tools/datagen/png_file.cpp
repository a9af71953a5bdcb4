#include "png_file.h"

#include <png.h>

#include <stdexcept>
#include <string>

namespace orbuno::datagen {

// libpng's simplified interface writes the header, an sRGB chunk and the
// pixels; it adds no time or text chunks.
std::vector<std::uint8_t> EncodePng(const Image& image) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.size);
    png.height = static_cast<png_uint_32>(image.size);
    png.format = PNG_FORMAT_RGBA;
    const png_int_32 stride = image.size * 4;

    // The first call measures, the second writes.
    png_alloc_size_t length = 0;
    std::vector<std::uint8_t> bytes;
    for (int pass = 0; pass < 2; ++pass) {
        bytes.resize(length);
        if (!png_image_write_to_memory(&png, pass == 0 ? nullptr : bytes.data(), &length, 0, image.rgba.data(), stride, nullptr)) {
            throw std::runtime_error(std::string("PNG encoding failed: ") + png.message);
        }
    }
    bytes.resize(length);
    return bytes;
}

}  // namespace orbuno::datagen
