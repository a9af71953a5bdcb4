#include "icon_file.h"

#include <cstddef>
#include <stdexcept>

namespace orbuno::datagen {
namespace {

constexpr std::size_t kIconDirSize = 6;
constexpr std::size_t kIconDirEntrySize = 16;
constexpr std::size_t kBitmapInfoHeaderSize = 40;

void Put16(std::vector<std::uint8_t>& out, unsigned value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// AND mask rows hold one bit per pixel, padded to whole 32-bit words.
std::size_t MaskStride(int size) { return static_cast<std::size_t>((size + 31) / 32) * 4; }

std::size_t ColourBytes(int size) { return static_cast<std::size_t>(size) * size * 4; }

std::size_t EntryBytes(const Image& image) {
    return kBitmapInfoHeaderSize + ColourBytes(image.size) + MaskStride(image.size) * image.size;
}

// BITMAPINFOHEADER: the height counts the colour and the mask bitmap together.
void PutBitmapHeader(std::vector<std::uint8_t>& out, const Image& image) {
    Put32(out, kBitmapInfoHeaderSize);
    Put32(out, static_cast<std::uint32_t>(image.size));
    Put32(out, static_cast<std::uint32_t>(image.size * 2));
    Put16(out, 1);   // planes
    Put16(out, 32);  // bits per pixel
    Put32(out, 0);   // BI_RGB
    Put32(out, static_cast<std::uint32_t>(EntryBytes(image) - kBitmapInfoHeaderSize));
    for (int i = 0; i < 4; ++i) Put32(out, 0);  // resolution and palette: unused
}

// Both bitmaps are stored bottom row first; colours as BGRA.
void PutColourBitmap(std::vector<std::uint8_t>& out, const Image& image) {
    for (int y = image.size - 1; y >= 0; --y) {
        for (int x = 0; x < image.size; ++x) {
            const std::uint8_t* p = image.Pixel(x, y);
            out.insert(out.end(), {p[2], p[1], p[0], p[3]});
        }
    }
}

// A set bit marks a fully transparent pixel, for readers that ignore alpha.
void PutMaskBitmap(std::vector<std::uint8_t>& out, const Image& image) {
    for (int y = image.size - 1; y >= 0; --y) {
        std::vector<std::uint8_t> row(MaskStride(image.size), 0);
        for (int x = 0; x < image.size; ++x) {
            if (image.Pixel(x, y)[3] == 0) row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        }
        out.insert(out.end(), row.begin(), row.end());
    }
}

}  // namespace

std::vector<std::uint8_t> EncodeIcon(std::span<const Image> images) {
    std::vector<std::uint8_t> out;
    Put16(out, 0);  // reserved
    Put16(out, 1);  // type: icon
    Put16(out, static_cast<unsigned>(images.size()));

    std::size_t offset = kIconDirSize + kIconDirEntrySize * images.size();
    for (const Image& image : images) {
        if (image.size < 1 || image.size > 256) throw std::invalid_argument("icon pictures are 1 to 256 pixels wide");
        const auto side = static_cast<std::uint8_t>(image.size % 256);  // 0 stands for 256
        out.insert(out.end(), {side, side, 0, 0});  // width, height, no palette, reserved
        Put16(out, 1);   // planes
        Put16(out, 32);  // bits per pixel
        Put32(out, static_cast<std::uint32_t>(EntryBytes(image)));
        Put32(out, static_cast<std::uint32_t>(offset));
        offset += EntryBytes(image);
    }
    for (const Image& image : images) {
        PutBitmapHeader(out, image);
        PutColourBitmap(out, image);
        PutMaskBitmap(out, image);
    }
    return out;
}

}  // namespace orbuno::datagen
