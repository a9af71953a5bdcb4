// Hard-edged pixel drawings like the options window's: a colour key leaves
// no room for smoothing.
#include "log_glyphs.h"

#include <cmath>
#include <cstdint>

#include "ball_painter.h"
#include "key_glyph.h"

namespace orbuno::datagen {
namespace {

using namespace key_glyph;

constexpr Colour kBlue{0, 90, 200};
constexpr Colour kDarkBlue{0, 50, 130};
constexpr Colour kOrange{230, 110, 20};
constexpr Colour kPaper{255, 255, 255};
constexpr Colour kEdge{90, 90, 90};

// Two arrows chasing each other round a circle.
Image Refresh() {
    Image image = Blank();
    constexpr double kPi = 3.14159265358979323846;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const double dx = x + 0.5 - 10, dy = y + 0.5 - 10;
            const double r = std::sqrt(dx * dx + dy * dy);
            double angle = std::atan2(dy, dx);
            if (angle < 0) angle += 2 * kPi;
            // Two arcs, each short of a half turn, leaving gaps at the top right and bottom left.
            const bool gap = (angle > 1.55 * kPi && angle < 1.8 * kPi) || (angle > 0.55 * kPi && angle < 0.8 * kPi);
            if (r >= 5 && r <= 7.5 && !gap) Put(image, x, y, kBlue);
        }
    }
    // Arrow heads at the arcs' leading ends.
    for (int row = 0; row < 5; ++row) Fill(image, 12 + row / 2, 1 + row, 18 - row / 2, 2 + row, kDarkBlue);
    for (int row = 0; row < 5; ++row) Fill(image, 2 + row / 2, 18 - row, 8 - row / 2, 19 - row, kDarkBlue);
    return image;
}

// A page with a folded corner and the angle brackets of markup.
Image Html() {
    Image image = Blank();
    Fill(image, 3, 1, 14, 19, kEdge);
    Fill(image, 4, 2, 13, 18, kPaper);
    Fill(image, 14, 5, 17, 19, kEdge);
    Fill(image, 13, 5, 16, 18, kPaper);
    for (int i = 0; i < 4; ++i) Put(image, 13 + i, 1 + i, kEdge);  // the fold
    for (int i = 0; i < 4; ++i) {
        Put(image, 4 + i, 10 - i, kOrange);  // "<", its tip on the left
        Put(image, 4 + i, 10 + i, kOrange);
        Put(image, 15 - i, 10 - i, kOrange);  // ">", its tip on the right
        Put(image, 15 - i, 10 + i, kOrange);
    }
    for (int i = 0; i < 7; ++i) Put(image, 11 - i / 2, 7 + i, kOrange);  // "/"
    return image;
}

}  // namespace

std::vector<Glyph> PaintLogGlyphs() { return {{"REFRESH", Refresh()}, {"HTML", Html()}}; }

Image PaintAboutBall() {
    constexpr std::uint8_t kFace = 240;  // the button face of current Windows
    Image ball = PaintBall(80);
    for (std::size_t i = 0; i < ball.rgba.size(); i += 4) {
        const unsigned alpha = ball.rgba[i + 3];
        for (int c = 0; c < 3; ++c)
            ball.rgba[i + c] = static_cast<std::uint8_t>((ball.rgba[i + c] * alpha + kFace * (255 - alpha) + 127) / 255);
        ball.rgba[i + 3] = 255;
    }
    // The key colour is the lower-left pixel's: keep it the plain face.
    return ball;
}

}  // namespace orbuno::datagen
