/*
 * Writes an Image as a 24-bit Windows bitmap: a 14-byte file header, a 40-byte info header, then
 * the pixel rows from the bottom up, each as blue, green, red bytes padded to a multiple of four.
 * Put16 and Put32 append little-endian values, and the padded row stride is worked out first
 * because the header's sizes depend on it.
 */
#include "bmp_file.h"

#include <cstddef>

namespace orbuno::datagen {
namespace {

void Put16(std::vector<std::uint8_t>& out, unsigned value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    // The low half goes first, so the value's bytes come out least significant first.
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

}  // namespace

std::vector<std::uint8_t> EncodeBmp(const Image& image) {
    constexpr std::uint32_t kFileHeader = 14, kInfoHeader = 40;
    // Rounds 3 bytes per pixel up to a multiple of 4: size 10 gives 30 bytes, stored as 32; size
    // 20 gives 60, unpadded.
    const std::uint32_t stride = (static_cast<std::uint32_t>(image.size) * 3 + 3) / 4 * 4;
    const std::uint32_t pixels = stride * static_cast<std::uint32_t>(image.size);
    std::vector<std::uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    Put32(out, kFileHeader + kInfoHeader + pixels);
    Put32(out, 0);
    Put32(out, kFileHeader + kInfoHeader);
    Put32(out, kInfoHeader);
    Put32(out, static_cast<std::uint32_t>(image.size));
    Put32(out, static_cast<std::uint32_t>(image.size));  // positive: bottom up
    Put16(out, 1);
    Put16(out, 24);
    Put32(out, 0);  // BI_RGB
    Put32(out, pixels);
    Put32(out, 2835);  // 72 dpi
    Put32(out, 2835);
    Put32(out, 0);
    Put32(out, 0);
    for (int y = image.size - 1; y >= 0; --y) {
        for (int x = 0; x < image.size; ++x) {
            const std::uint8_t* p = image.Pixel(x, y);
            // Alpha is dropped; the picture's red, green, blue bytes are written in reverse order.
            out.push_back(p[2]);
            out.push_back(p[1]);
            out.push_back(p[0]);
        }
        // Zero bytes fill the row from size * 3 up to the stride, e.g. 2 bytes when size is 10.
        for (std::uint32_t pad = static_cast<std::uint32_t>(image.size) * 3; pad < stride; ++pad) out.push_back(0);
    }
    return out;
}

}  // namespace orbuno::datagen
