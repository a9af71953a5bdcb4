/*
 * Checks the shipped pictures in three ways. The Datagen fixture gives each test a fresh temporary
 * folder: SetUp creates it and TearDown deletes it. Into that folder the generator redraws the
 * pictures, which must match the committed data and resource files byte for byte. The icon is read
 * by hand as an icon directory of 32-bit entries whose AND mask must agree with the alpha channel.
 * The contact PNGs are walked chunk by chunk and then decoded with libpng's simplified API to
 * check their size and their transparency at a few sample pixels.
 */
#include <png.h>
#include <stdlib.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "data_dir.h"

namespace orbuno::datatest {
namespace {

namespace fs = std::filesystem;

// These sizes name the files (orbuno20.png to orbuno80.png) and set the expected width and height
// in the ContactImages test.
constexpr int kContactImageSizes[] = {20, 30, 40, 80};
// The order must match the order of entries in the icon directory, because entry i is checked
// against kIconSizes[i].
constexpr int kIconSizes[] = {16, 32, 48};

// The paths are relative, so the same list serves both the generator's output folder and the data
// folder, for example images/orbuno40.png.
std::vector<fs::path> PictureFiles() {
    std::vector<fs::path> files{"orbuno.ico", "Orbuno.avi"};
    for (int size : kContactImageSizes) files.push_back(fs::path("images") / ("orbuno" + std::to_string(size) + ".png"));
    return files;
}

class Datagen : public testing::Test {
protected:
    // mkdtemp rewrites the trailing XXXXXX inside the buffer, so the altered pattern becomes the
    // folder path; a null return stops the test before anything is written.
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "orbuno-datagen-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        outDir = pattern;
    }
    void TearDown() override {
        // outDir stays empty if SetUp failed, and then nothing is removed.
        if (!outDir.empty()) fs::remove_all(outDir);
    }

    fs::path outDir;
};

TEST_F(Datagen, RedrawsTheCommittedPicturesByteForByte) {
    // The generator gets the picture folder first and the resource folder second; every path is
    // wrapped in quotes so that one containing blanks stays a single argument.
    const std::string command = "\"" ORBUNO_DATAGEN "\" \"" + outDir.string() + "\" \"" + (outDir / "res").string() + "\"";
    // A nonzero exit stops the test here, so no comparison runs against files the generator did
    // not finish.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    for (const fs::path& file : PictureFiles()) {
        EXPECT_TRUE(ReadBytes(outDir / file) == ReadBytes(DataDir() / file)) << file << " differs from the drawing";
    }
    // The toolbar bitmaps are compared with the plug-in's source resources, not with the data
    // folder.
    const fs::path resources = fs::path(ORBUNO_SOURCE_DIR) / "src" / "plugin" / "resources";
    for (const char* name : {"RELOAD.bmp", "ADD.bmp", "DELETE.bmp", "CLEAR.bmp", "REFRESH.bmp", "HTML.bmp", "ABOUTBALL.bmp"}) {
        EXPECT_TRUE(ReadBytes(outDir / "res" / name) == ReadBytes(resources / name)) << name << " differs from the drawing";
    }
}

TEST_F(Datagen, RejectsAMissingOutputFolderArgument) {
    // With no arguments the generator must exit with a nonzero status; whatever it writes to
    // stderr is discarded.
    EXPECT_NE(std::system("\"" ORBUNO_DATAGEN "\" 2>/dev/null"), 0);
}

// Reads a little-endian value. at() throws on a short file instead of reading past its end; for
// example, the bytes 20 00 give 32.
unsigned Read16(const std::string& bytes, std::size_t at) {
    return static_cast<unsigned char>(bytes.at(at)) | static_cast<unsigned char>(bytes.at(at + 1)) << 8;
}

// The low half comes first, so the bytes 28 00 00 00 give 40.
std::uint32_t Read32(const std::string& bytes, std::size_t at) { return Read16(bytes, at) | std::uint32_t{Read16(bytes, at + 2)} << 16; }

// One 32-bit icon entry as LoadImage reads it: BITMAPINFOHEADER, BGRA rows
// bottom up, then the AND mask rows (bit set = transparent), 32-bit aligned.
void CheckIconEntry(const std::string& ico, std::size_t entry, int size) {
    SCOPED_TRACE("icon " + std::to_string(size));
    // The icon header is 6 bytes (reserved, type, count) and each directory entry is 16 bytes, so
    // entry 2 starts at 6 + 32 = 38; its first two bytes are the width and the height.
    const std::size_t dirEntry = 6 + 16 * entry;
    ASSERT_EQ(static_cast<unsigned char>(ico.at(dirEntry)), size);
    ASSERT_EQ(static_cast<unsigned char>(ico.at(dirEntry + 1)), size);
    EXPECT_EQ(Read16(ico, dirEntry + 4), 1u);   // planes
    EXPECT_EQ(Read16(ico, dirEntry + 6), 32u);  // bits per pixel
    // Each mask row is padded to a multiple of 4 bytes: size 16 gives (16 + 31) / 32 * 4 = 4, and
    // size 48 gives 8.
    const std::size_t maskStride = (size + 31) / 32 * 4;
    const std::size_t length = Read32(ico, dirEntry + 8);
    const std::size_t at = Read32(ico, dirEntry + 12);
    // The length is the 40-byte header plus the colour rows plus the mask rows; for size 16 that
    // is 40 + 1024 + 64 = 1128.
    ASSERT_EQ(length, 40 + size * size * 4 + maskStride * size);
    // This bounds check guards the unchecked operator[] reads in the pixel loop below.
    ASSERT_LE(at + length, ico.size());

    EXPECT_EQ(Read32(ico, at), 40u);
    EXPECT_EQ(Read32(ico, at + 4), static_cast<std::uint32_t>(size));
    // The header height counts the colour rows and the mask rows together, hence twice the size.
    EXPECT_EQ(Read32(ico, at + 8), static_cast<std::uint32_t>(2 * size));
    EXPECT_EQ(Read16(ico, at + 12), 1u);
    EXPECT_EQ(Read16(ico, at + 14), 32u);
    EXPECT_EQ(Read32(ico, at + 16), 0u);  // BI_RGB

    const std::size_t colours = at + 40;
    // The mask starts right after the size * size * 4 bytes of colour.
    const std::size_t mask = colours + size * size * 4;
    int opaque = 0;
    for (int row = 0; row < size; ++row) {
        for (int x = 0; x < size; ++x) {
            // The rows are stored bottom up, so row 0 is the bottom line; the failure message
            // reports size - 1 - row to give a top-down y.
            const auto alpha = static_cast<unsigned char>(ico[colours + (row * size + x) * 4 + 3]);
            // Mask bits run from the most significant bit down: x = 9 reads byte 1 with bit 0x80
            // >> 1 = 0x40.
            const bool maskBit = (static_cast<unsigned char>(ico[mask + row * maskStride + x / 8]) & (0x80 >> (x % 8))) != 0;
            EXPECT_EQ(maskBit, alpha == 0) << "pixel " << x << "," << size - 1 - row;
            // Only alpha 255 counts, so partly transparent edge pixels count neither as opaque nor
            // as transparent.
            opaque += alpha == 255;
        }
    }
    // For size 16 this needs more than 256 / 3 = 85 fully opaque pixels.
    EXPECT_GT(opaque, size * size / 3) << "the ball fills the picture";
    // The first stored pixel is the bottom-left corner, and its alpha byte sits at offset 3.
    EXPECT_EQ(static_cast<unsigned char>(ico[colours + 3]), 0) << "the corners are transparent";
}

TEST(Icon, HoldsThreeThirtyTwoBitEntriesWithAlphaAndMask) {
    const std::string ico = ReadBytes(DataDir() / "orbuno.ico");
    // Six bytes are needed before the three 16-bit header fields can be read.
    ASSERT_GE(ico.size(), 6u);
    EXPECT_EQ(Read16(ico, 0), 0u);
    EXPECT_EQ(Read16(ico, 2), 1u);  // icon, not cursor
    // This is a fatal check, so a wrong count never leads to reading directory entries past the
    // list.
    ASSERT_EQ(Read16(ico, 4), std::size(kIconSizes));
    for (std::size_t i = 0; i < std::size(kIconSizes); ++i) CheckIconEntry(ico, i, kIconSizes[i]);
}

// PNG stores chunk lengths big-endian, unlike the icon fields above.
std::uint32_t ReadBigEndian32(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes.at(at + i));
    return value;
}

// Chunk types of a PNG file, in order: length, type, data, CRC each.
std::vector<std::string> ChunkTypes(const std::string& png) {
    // Walking starts after the 8-byte signature. Each chunk is a 4-byte length, a 4-byte type, the
    // data and a 4-byte CRC, so the next chunk starts at at + 12 + length. The loop ends once
    // fewer than 12 bytes remain.
    std::vector<std::string> types;
    for (std::size_t at = 8; at + 12 <= png.size(); at += 12 + ReadBigEndian32(png, at)) types.push_back(png.substr(at + 4, 4));
    return types;
}

// The pixels are row-major, four bytes each in R, G, B, A order, as PNG_FORMAT_RGBA lays them out.
struct Rgba {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;

    // For width 20, the alpha of pixel (3, 2) is at (2 * 20 + 3) * 4 + 3 = 175.
    std::uint8_t Alpha(int x, int y) const { return pixels[(static_cast<std::size_t>(y) * width + x) * 4 + 3]; }
};

Rgba DecodePng(const std::string& bytes) {
    // The simplified API needs a zeroed structure with its version set before the first call.
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    Rgba image;
    if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) {
        // A failure is recorded without stopping the test, and the image comes back as 0 by 0, so
        // the caller's width check fails next.
        ADD_FAILURE() << png.message;
        return image;
    }
    // The format must be set before PNG_IMAGE_SIZE and the finishing read, which both use it to
    // convert any stored colour type into RGBA.
    png.format = PNG_FORMAT_RGBA;
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    image.pixels.resize(PNG_IMAGE_SIZE(png));
    // A row stride of 0 means tightly packed rows.
    if (!png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr)) ADD_FAILURE() << png.message;
    return image;
}

TEST(ContactImages, AreSquareRgbaPicturesOfTheBallWithoutMetadata) {
    for (int size : kContactImageSizes) {
        SCOPED_TRACE("orbuno" + std::to_string(size) + ".png");
        const std::string bytes = ReadBytes(DataDir() / "images" / ("orbuno" + std::to_string(size) + ".png"));
        // These are the eight signature bytes every PNG file starts with.
        ASSERT_TRUE(bytes.starts_with("\x89PNG\r\n\x1A\n"));
        // Byte 25 is the colour type in the IHDR chunk, after the 8-byte signature, 8 bytes of
        // chunk length and type, 8 bytes of width and height, and 1 byte of bit depth; the PNG
        // standard uses 6 for truecolour with alpha.
        EXPECT_EQ(bytes[25], 6) << "colour type RGBA";
        for (const std::string& type : ChunkTypes(bytes)) {
            // Any other chunk, such as text or physical size, fails here; this is the "without
            // metadata" rule.
            EXPECT_TRUE(type == "IHDR" || type == "sRGB" || type == "IDAT" || type == "IEND") << "chunk " << type;
        }
        const Rgba image = DecodePng(bytes);
        ASSERT_EQ(image.width, size);
        ASSERT_EQ(image.height, size);
        EXPECT_EQ(image.Alpha(0, 0), 0) << "transparent corner";
        EXPECT_EQ(image.Alpha(size - 1, 0), 0) << "transparent corner";
        // For size 20 the sample points are (10, 8) for the ball and (10, 17) for the stand.
        EXPECT_EQ(image.Alpha(size / 2, size * 2 / 5), 255) << "opaque ball";
        EXPECT_EQ(image.Alpha(size / 2, size * 7 / 8), 255) << "opaque stand";
    }
}

}  // namespace
}  // namespace orbuno::datatest
