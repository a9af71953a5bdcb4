#include "clip.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ball_painter.h"

// As with the ball itself, only +, -, *, /, sqrt and floor are used, so the
// pixels and samples do not depend on the maths library. Angles and tones
// come from fixed tables of cosines and sines.

namespace orbuno::datagen {
namespace {

constexpr int kRedLevels = 8, kGreenLevels = 4, kBlueLevels = 8;  // 8 * 4 * 8 = 256 colours
constexpr double kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// The glass of the ball, in pixels of the 400-pixel picture (see ball_painter.cpp).
constexpr double kGlassX = 200, kGlassY = 168, kGlassRadius = 142;

// Directions of the five wisps of mist at the start, 72 degrees apart.
constexpr double kWispCos[5] = {1.0, 0.30901699437494745, -0.8090169943749475, -0.8090169943749475,
                                0.30901699437494745};
constexpr double kWispSin[5] = {0.0, 0.9510565162951535, 0.5877852522924731, -0.5877852522924731,
                                -0.9510565162951535};
// Each frame turns them by 30 degrees.
constexpr double kTurnCos = 0.8660254037844387, kTurnSin = 0.5;

int Level(double value, int levels, double dither) {
    const double step = 255.0 / (levels - 1);
    const int level = static_cast<int>(std::floor(value * 255.0 / step + dither));
    return std::clamp(level, 0, levels - 1);
}

std::uint8_t LevelValue(int level, int levels) {
    return static_cast<std::uint8_t>(std::floor(level * 255.0 / (levels - 1) + 0.5));
}

std::vector<std::uint8_t> Palette() {
    std::vector<std::uint8_t> palette(256 * 4);
    for (int r = 0; r < kRedLevels; ++r)
        for (int g = 0; g < kGreenLevels; ++g)
            for (int b = 0; b < kBlueLevels; ++b) {
                std::uint8_t* entry = &palette[static_cast<std::size_t>((r << 5) | (g << 3) | b) * 4];
                entry[0] = LevelValue(b, kBlueLevels);
                entry[1] = LevelValue(g, kGreenLevels);
                entry[2] = LevelValue(r, kRedLevels);
            }
    return palette;
}

struct Rgb {
    double r, g, b;
};

// The night behind the ball, a little lighter in the middle.
Rgb Background(int x, int y) {
    const double dx = (x + 0.5 - 200) / 200, dy = (y + 0.5 - 200) / 200;
    const double t = std::min(1.0, std::sqrt(dx * dx + dy * dy));
    return {0.10 - 0.07 * t, 0.05 - 0.035 * t, 0.20 - 0.13 * t};
}

std::vector<std::uint8_t> Frame(const Image& ball, int frame) {
    // The mist fades out and draws in towards the middle: the last picture is calm.
    const double left = static_cast<double>(kClipFrames - 1 - frame) / (kClipFrames - 1);
    const double strength = left * left;
    const double orbit = 95.0 * (0.5 + 0.5 * left);
    double wispX[5], wispY[5];
    for (int k = 0; k < 5; ++k) {
        double c = kWispCos[k], s = kWispSin[k];
        for (int i = 0; i < frame; ++i) {
            const double turned = c * kTurnCos - s * kTurnSin;
            s = s * kTurnCos + c * kTurnSin;
            c = turned;
        }
        wispX[k] = kGlassX + orbit * c;
        wispY[k] = kGlassY + orbit * s;
    }
    constexpr double kWispRadius = 60.0;

    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kClipSize) * kClipSize);
    for (int y = 0; y < kClipSize; ++y) {
        for (int x = 0; x < kClipSize; ++x) {
            const std::uint8_t* p = ball.Pixel(x, y);
            const double alpha = p[3] / 255.0;
            const Rgb back = Background(x, y);
            Rgb c{p[0] / 255.0 * alpha + back.r * (1 - alpha), p[1] / 255.0 * alpha + back.g * (1 - alpha),
                  p[2] / 255.0 * alpha + back.b * (1 - alpha)};
            const double gx = x + 0.5 - kGlassX, gy = y + 0.5 - kGlassY;
            if (strength > 0 && gx * gx + gy * gy < kGlassRadius * kGlassRadius) {
                double mist = 0;
                for (int k = 0; k < 5; ++k) {
                    const double dx = x + 0.5 - wispX[k], dy = y + 0.5 - wispY[k];
                    const double w = 1.0 - (dx * dx + dy * dy) / (kWispRadius * kWispRadius);
                    if (w > 0) mist += w * w;
                }
                mist = std::min(1.0, mist) * strength * 0.8;
                c = {c.r + (0.85 - c.r) * mist, c.g + (0.55 - c.g) * mist, c.b + (1.0 - c.b) * mist};
            }
            const double dither = (kBayer[y % 4][x % 4] + 0.5) / 16.0;
            const int r = Level(c.r, kRedLevels, dither), g = Level(c.g, kGreenLevels, dither),
                      b = Level(c.b, kBlueLevels, dither);
            pixels[static_cast<std::size_t>(y) * kClipSize + x] = static_cast<std::uint8_t>((r << 5) | (g << 3) | b);
        }
    }
    return pixels;
}

// A chime: four bell partials, each a sine (by the oscillator recurrence)
// dying away, faded out at the very end.
std::vector<std::int16_t> Chime() {
    struct Partial {
        double twiceCos, sin, amplitude, decay;
    };
    // 880, 1318.51, 1760 and 2637.02 Hz at 11025 samples a second.
    constexpr Partial kPartials[] = {{1.7537104336714018, 0.4807545410165317, 0.50, 0.99975},
                                     {1.4614358070568174, 0.6826795335023946, 0.28, 0.99965},
                                     {1.0755002851679356, 0.8431042546155975, 0.16, 0.99955},
                                     {0.13579461814781124, 0.9976923150052438, 0.08, 0.9994}};
    const int count = kClipFrames * kClipSampleRate / kClipFramesPerSecond;
    std::vector<double> sum(static_cast<std::size_t>(count), 0.0);
    for (const Partial& partial : kPartials) {
        double before = 0, now = partial.sin, envelope = partial.amplitude;
        for (int n = 0; n < count; ++n) {
            const double value = n == 0 ? 0.0 : now;
            sum[static_cast<std::size_t>(n)] += value * envelope;
            envelope *= partial.decay;
            if (n > 0) {
                const double next = partial.twiceCos * now - before;
                before = now;
                now = next;
            }
        }
    }
    std::vector<std::int16_t> samples(static_cast<std::size_t>(count));
    constexpr int kFade = 400;
    for (int n = 0; n < count; ++n) {
        double value = sum[static_cast<std::size_t>(n)] * 26000.0;
        if (n >= count - kFade) value *= static_cast<double>(count - n) / kFade;
        samples[static_cast<std::size_t>(n)] = static_cast<std::int16_t>(std::clamp(std::floor(value + 0.5), -32768.0, 32767.0));
    }
    return samples;
}

}  // namespace

Clip MakeClip() {
    Clip clip;
    clip.palette = Palette();
    const Image ball = PaintBall(kClipSize);
    for (int frame = 0; frame < kClipFrames; ++frame) clip.frames.push_back(Frame(ball, frame));
    clip.sound = Chime();
    return clip;
}

}  // namespace orbuno::datagen
