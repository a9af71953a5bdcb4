// datagen OUTDIR [RESDIR]: draws the plug-in's icon, contact images and the
// ball's clip into OUTDIR (OUTDIR/orbuno.ico, OUTDIR/images/orbunoNN.png and
// OUTDIR/Orbuno.avi) and, given RESDIR, the bitmaps the library carries as
// resources (RESDIR/NAME.bmp). The same program always writes the same bytes.

#include <array>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "ball_painter.h"
#include "bmp_file.h"
#include "button_glyphs.h"
#include "clip.h"
#include "icon_file.h"
#include "log_glyphs.h"
#include "png_file.h"

namespace fs = std::filesystem;
using namespace orbuno::datagen;

namespace {

// Each size is painted separately and becomes one icon entry, in this order.
constexpr std::array kIconSizes{16, 32, 48};
constexpr std::array kContactImageSizes{20, 30, 40, 80};

void WriteBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing before the check means a failure to open, write or flush all end in the same
    // exception naming the path.
    file.close();
    if (!file) throw std::runtime_error("cannot write " + path.string());
}

void WriteIcon(const fs::path& outDir) {
    std::vector<Image> images;
    for (int size : kIconSizes) images.push_back(PaintBall(size));
    WriteBytes(outDir / "orbuno.ico", EncodeIcon(images));
}

void WriteContactImages(const fs::path& outDir) {
    const fs::path folder = outDir / "images";
    // create_directories does nothing when the folder already exists.
    fs::create_directories(folder);
    for (int size : kContactImageSizes) {
        // Gives names such as orbuno20.png, one file per size.
        WriteBytes(folder / ("orbuno" + std::to_string(size) + ".png"), EncodePng(PaintBall(size)));
    }
}

void WriteResourceBitmaps(const fs::path& resDir) {
    fs::create_directories(resDir);
    for (const Glyph& glyph : PaintButtonGlyphs()) WriteBytes(resDir / (glyph.name + ".bmp"), EncodeBmp(glyph.image));
    // The log viewer's glyphs go to the same folder; a name shared with the button glyphs would
    // overwrite that file.
    for (const Glyph& glyph : PaintLogGlyphs()) WriteBytes(resDir / (glyph.name + ".bmp"), EncodeBmp(glyph.image));
    WriteBytes(resDir / "ABOUTBALL.bmp", EncodeBmp(PaintAboutBall()));
}

}  // namespace

int main(int argc, char** argv) {
    // Exit code 2 marks wrong usage; 1 marks any exception caught below, such as a failed write or
    // directory creation.
    if (argc != 2 && argc != 3) {
        std::cerr << "usage: datagen OUTDIR [RESDIR]\n";
        return 2;
    }
    try {
        const fs::path outDir = argv[1];
        fs::create_directories(outDir);
        WriteIcon(outDir);
        WriteContactImages(outDir);
        WriteBytes(outDir / "Orbuno.avi", EncodeAvi(MakeClip()));
        // Written last, so a failure on any OUTDIR file leaves the resource bitmaps unwritten.
        if (argc == 3) WriteResourceBitmaps(argv[2]);
    } catch (const std::exception& e) {
        std::cerr << "datagen: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
