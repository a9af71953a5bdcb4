#include "ball_painter.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

// The picture is shaded analytically at many sample points per pixel. Only
// +, -, *, / and sqrt are used: they are exact in IEEE arithmetic, so the
// pixels do not depend on the maths library of the machine that draws them.

namespace orbuno::datagen {
namespace {

struct Vec3 {
    double x = 0, y = 0, z = 0;
};

Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 operator*(Vec3 a, double k) { return {a.x * k, a.y * k, a.z * k}; }
double Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 Normalize(Vec3 a) { return a * (1.0 / std::sqrt(Dot(a, a))); }
Vec3 Mix(Vec3 a, Vec3 b, double t) { return a + (b - a) * t; }

double Clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

double Power(double base, int exponent) {
    double result = 1.0;
    for (int i = 0; i < exponent; ++i) result *= base;
    return result;
}

double SmoothStep(double edge0, double edge1, double v) {
    const double t = Clamp01((v - edge0) / (edge1 - edge0));
    return t * t * (3.0 - 2.0 * t);
}

// A colour with premultiplied alpha.
struct Paint {
    Vec3 rgb;
    double alpha = 0;
};

Paint Opaque(Vec3 rgb) { return {rgb, 1.0}; }
Paint Translucent(Vec3 rgb, double alpha) { return {rgb * alpha, alpha}; }
Paint Over(Paint top, Paint below) { return {top.rgb + below.rgb * (1.0 - top.alpha), top.alpha + below.alpha * (1.0 - top.alpha)}; }

// The scene in unit coordinates: x to the right, y downwards, both 0 to 1.
constexpr Vec3 kBallCentre{0.5, 0.42, 0.0};
constexpr double kBallRadius = 0.355;
constexpr double kGlowWidth = 0.1;
constexpr double kStandTop = 0.72;
constexpr double kStandBottom = 0.95;
constexpr double kStandNeck = 0.17;   // half width at the top
constexpr double kStandFlare = 0.17;  // extra half width at the bottom

const Vec3 kKeyLight = Normalize({-0.5, -0.7, 0.8});
const Vec3 kKeyHalfway = Normalize(kKeyLight + Vec3{0, 0, 1});
const Vec3 kBackHalfway = Normalize(Normalize({0.6, 0.7, 0.5}) + Vec3{0, 0, 1});

Paint Glow(double x, double y) {
    const double dx = x - kBallCentre.x;
    const double dy = y - kBallCentre.y;
    const double outside = std::sqrt(dx * dx + dy * dy) - kBallRadius;
    const double t = Clamp01(1.0 - outside / kGlowWidth);
    return Translucent({0.62, 0.42, 1.0}, 0.5 * t * t);
}

Paint Stand(double x, double y) {
    if (y < kStandTop || y > kStandBottom) return {};
    const double t = (y - kStandTop) / (kStandBottom - kStandTop);
    const double halfWidth = kStandNeck + kStandFlare * t * t;
    const double s = (x - 0.5) / halfWidth;
    if (s * s >= 1.0) return {};
    // Shaded as a turned (round) piece of brass lit from the left.
    const double nz = std::sqrt(1.0 - s * s);
    const double lambert = std::max(0.0, -0.55 * s + 0.83 * nz);
    const double shine = Power(lambert, 16);
    const double ballShadow = 0.5 + 0.5 * SmoothStep(0.0, 0.45, t);
    const double foot = t > 0.85 ? 0.7 : 1.0;
    const Vec3 brass{0.85, 0.60, 0.26};
    const Vec3 lit = brass * ((0.25 + 0.75 * lambert) * ballShadow * foot) + Vec3{1.0, 0.92, 0.7} * (0.45 * shine);
    return Opaque(lit);
}

Vec3 GlassShade(Vec3 n) {
    const double diffuse = std::max(0.0, Dot(n, kKeyLight));
    Vec3 colour = Mix({0.02, 0.02, 0.14}, {0.32, 0.12, 0.62}, diffuse * diffuse);
    // A light deep inside the ball, below its middle.
    const double cx = n.x - 0.05;
    const double cy = n.y - 0.35;
    const double core = Clamp01(1.0 - std::sqrt(cx * cx + cy * cy) / 0.7);
    colour = colour + Vec3{0.55, 0.20, 0.75} * (0.45 * core * core);
    // Glassy light along the rim, the sharp highlight and a faint reflection.
    colour = colour + Vec3{0.30, 0.55, 1.0} * (0.9 * Power(1.0 - n.z, 3));
    const double key = std::max(0.0, Dot(n, kKeyHalfway));
    colour = colour + Vec3{1, 1, 1} * (Power(key, 48) + 0.18 * Power(key, 6));
    colour = colour + Vec3{0.6, 0.7, 1.0} * (0.35 * Power(std::max(0.0, Dot(n, kBackHalfway)), 24));
    return {Clamp01(colour.x), Clamp01(colour.y), Clamp01(colour.z)};
}

Paint Ball(double x, double y) {
    const double nx = (x - kBallCentre.x) / kBallRadius;
    const double ny = (y - kBallCentre.y) / kBallRadius;
    const double r2 = nx * nx + ny * ny;
    if (r2 >= 1.0) return {};
    return Opaque(GlassShade({nx, ny, std::sqrt(1.0 - r2)}));
}

Paint Scene(double x, double y) { return Over(Ball(x, y), Over(Stand(x, y), Glow(x, y))); }

constexpr int kSamplesPerAxis = 8;

// Averages the scene over a regular grid of sample points inside the pixel.
Paint PixelPaint(int px, int py, int size) {
    Paint sum;
    for (int sy = 0; sy < kSamplesPerAxis; ++sy) {
        for (int sx = 0; sx < kSamplesPerAxis; ++sx) {
            const double x = (px + (sx + 0.5) / kSamplesPerAxis) / size;
            const double y = (py + (sy + 0.5) / kSamplesPerAxis) / size;
            const Paint p = Scene(x, y);
            sum.rgb = sum.rgb + p.rgb;
            sum.alpha += p.alpha;
        }
    }
    constexpr double kSamples = kSamplesPerAxis * kSamplesPerAxis;
    return {sum.rgb * (1.0 / kSamples), sum.alpha / kSamples};
}

std::uint8_t ToByte(double v) { return static_cast<std::uint8_t>(std::lround(Clamp01(v) * 255.0)); }

}  // namespace

Image PaintBall(int size) {
    Image image{size, std::vector<std::uint8_t>(static_cast<std::size_t>(size) * size * 4)};
    auto out = image.rgba.begin();
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            const Paint p = PixelPaint(px, py, size);
            const std::uint8_t alpha = ToByte(p.alpha);
            const Vec3 straight = alpha == 0 ? Vec3{} : p.rgb * (1.0 / p.alpha);
            *out++ = ToByte(straight.x);
            *out++ = ToByte(straight.y);
            *out++ = ToByte(straight.z);
            *out++ = alpha;
        }
    }
    return image;
}

}  // namespace orbuno::datagen
