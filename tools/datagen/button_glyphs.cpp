// Hard-edged pixel drawings: a colour key leaves no room for smoothing.
#include "button_glyphs.h"

#include <cmath>
#include <cstdint>

#include "key_glyph.h"

namespace orbuno::datagen {
namespace {

using namespace key_glyph;

constexpr Colour kGreen{0, 128, 0};
constexpr Colour kDarkGreen{0, 90, 0};
constexpr Colour kRed{200, 0, 0};
constexpr Colour kDarkRed{128, 0, 0};
constexpr Colour kGrey{110, 110, 110};
constexpr Colour kBlue{0, 70, 170};

// A thick line from (x0, y0) to (x1, y1), `width` pixels across.
void Line(Image& image, double x0, double y0, double x1, double y1, double width, Colour c) {
    // Each pixel centre is projected onto the segment, with t clamped to [0, 1] so that the ends
    // come out as round caps.
    const double dx = x1 - x0, dy = y1 - y0, length2 = dx * dx + dy * dy;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            double t = ((px - x0) * dx + (py - y0) * dy) / length2;
            t = t < 0 ? 0 : t > 1 ? 1 : t;
            const double ex = px - (x0 + t * dx), ey = py - (y0 + t * dy);
            // Compares squared distances with (width / 2)², so no square root is needed per pixel.
            if (ex * ex + ey * ey <= width * width / 4) Put(image, x, y, c);
        }
    }
}

Image Reload() {
    Image image = Blank();
    // Three quarters of a ring, then an arrow head at its open end.
    constexpr double kPi = 3.14159265358979323846;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            // The ring is centred at (10, 10.5) in pixel-centre coordinates.
            const double dx = x + 0.5 - 10, dy = y + 0.5 - 10.5;
            const double r = std::sqrt(dx * dx + dy * dy);
            double angle = std::atan2(dy, dx);
            // atan2 gives (-π, π]; shifting to [0, 2π) lets the gap be one interval. With y
            // downward, 1.5π points straight up, so the gap opens at the top.
            if (angle < 0) angle += 2 * kPi;
            // Radii 5 to 7.8 give a ring about three pixels thick.
            if (r >= 5 && r <= 7.8 && !(angle > 1.3 * kPi && angle < 1.75 * kPi)) Put(image, x, y, kGreen);
        }
    }
    // Row r fills x from 13 to 18 - r at y = 1 + r: 6 pixels wide at the top, 1 at the bottom, a
    // triangle with its upright edge at x = 13.
    for (int row = 0; row < 6; ++row) Fill(image, 13, 1 + row, 13 + 6 - row, 2 + row, kDarkGreen);
    return image;
}

Image Add() {
    Image image = Blank();
    Fill(image, 8, 3, 12, 17, kGreen);
    Fill(image, 3, 8, 17, 12, kGreen);
    // The darker inner bars are drawn after the green ones so they stay visible on top.
    Fill(image, 9, 4, 11, 16, kDarkGreen);
    Fill(image, 4, 9, 16, 11, kDarkGreen);
    return image;
}

Image Delete() {
    Image image = Blank();
    Line(image, 4, 4, 16, 16, 3.2, kRed);
    Line(image, 16, 4, 4, 16, 3.2, kRed);
    // The thin dark strokes lie inside the wide red ones and must follow them.
    Line(image, 5, 5, 15, 15, 1.2, kDarkRed);
    Line(image, 15, 5, 5, 15, 1.2, kDarkRed);
    return image;
}

Image Clear() {
    Image image = Blank();
    // A list of four rows, struck through.
    for (int row = 0; row < 4; ++row) {
        // Rows start at y 3, 7, 11 and 15, each 2 pixels tall: a blue square bullet and a grey bar
        // from x 7 to 16.
        Fill(image, 3, 3 + row * 4, 5, 5 + row * 4, kBlue);
        Fill(image, 7, 3 + row * 4, 17, 5 + row * 4, kGrey);
    }
    // Drawn last so the strike crosses over the list.
    Line(image, 2, 17, 18, 2, 2.6, kRed);
    return image;
}

}  // namespace

std::vector<Glyph> PaintButtonGlyphs() {
    // The names become the resource file names NAME.bmp.
    return {{"RELOAD", Reload()}, {"ADD", Add()}, {"DELETE", Delete()}, {"CLEAR", Clear()}};
}

}  // namespace orbuno::datagen
