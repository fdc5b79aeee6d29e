#include "assets/SphereMaps.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <utility>
#include <vector>

#include "assets/Vec3.h"
#include "texture/BitmapWriter.h"

namespace assets {

namespace {

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

double smoothstep(double e0, double e1, double x) {
    double t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3.0 - 2.0 * t);
}

// Sphere maps.  A texel (s, t) shows the environment in the direction a
// mirror ball, seen head-on, reflects at that point.  Directions are in eye
// space: +Y up, +Z toward the viewer, so the image centre shows what is
// behind the camera and the rim shows what is behind the ball.

struct Rgb {
    double r = 0, g = 0, b = 0;
};
Rgb operator+(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
Rgb operator*(Rgb a, double s) { return {a.r * s, a.g * s, a.b * s}; }
Rgb lerp(Rgb a, Rgb b, double t) { return a * (1.0 - t) + b * t; }

double bump(double x, double centre, double width) {
    double u = (x - centre) / width;
    return std::exp(-u * u);
}

// Piecewise-linear colour ramp over [0, 1].
Rgb ramp(const std::vector<std::pair<double, Rgb>>& stops, double x) {
    if (x <= stops.front().first) return stops.front().second;
    for (std::size_t i = 1; i < stops.size(); ++i)
        if (x <= stops[i].first) {
            double t = (x - stops[i - 1].first) / (stops[i].first - stops[i - 1].first);
            return lerp(stops[i - 1].second, stops[i].second, t);
        }
    return stops.back().second;
}

// Polished gold: a blurred landscape (bright sky, glowing horizon, darker
// ground) reduced to soft horizontal bands, plus one strong light.
Rgb warmMetal(Vec3 r) {
    double e = r.y;
    double lum = 0.42 + 0.34 * smoothstep(-0.40, 0.70, e);
    lum += 0.30 * bump(e, 0.04, 0.07);   // horizon glow
    lum += 0.14 * bump(e, -0.38, 0.14);  // reflected band on the ground
    lum += 0.16 * bump(e, 0.45, 0.16);   // bright cloud layer
    lum -= 0.16 * bump(e, -0.10, 0.05);  // dark strip just below the horizon
    // Brighter towards front and back than to the sides; written without an
    // azimuth angle so there is no seam or pinch at the zenith.
    lum *= 0.93 + 0.07 * (r.z * r.z - r.x * r.x);

    static const std::vector<std::pair<double, Rgb>> gold = {
        {0.00, {0.12, 0.05, 0.02}},  // dark copper
        {0.30, {0.46, 0.24, 0.08}},
        {0.55, {0.80, 0.56, 0.22}},  // brass
        {0.80, {0.98, 0.82, 0.44}},  // gold
        {1.00, {1.00, 0.95, 0.76}},
    };
    Rgb c = ramp(gold, lum);

    // Key light up and to the left of the viewer.
    Vec3 light = normalize({-0.55, 0.65, 0.52});
    double cosL = std::max(0.0, dot(r, light));
    double glow = 0.55 * std::pow(cosL, 30.0) + 1.5 * std::pow(cosL, 400.0);
    return lerp(c, {1.0, 0.97, 0.86}, clamp01(glow));
}

// Soft-edged rectangle in (azimuth, elevation).
double panel(double az, double el, double az0, double el0, double halfW, double halfH, double soft) {
    double da = std::remainder(az - az0, 2.0 * std::numbers::pi);
    double inW = 1.0 - smoothstep(halfW - soft, halfW + soft, std::abs(da));
    double inH = 1.0 - smoothstep(halfH - soft, halfH + soft, std::abs(el - el0));
    return inW * inH;
}

// Photo studio: dark cool backdrop, lighter floor meeting it at the horizon,
// softboxes at front left and right, a strip light overhead and a window.
Rgb studio(Vec3 r) {
    double e = r.y;
    double az = std::atan2(r.x, r.z);
    double el = std::asin(std::clamp(e, -1.0, 1.0));

    Rgb backdrop = lerp(Rgb{0.30, 0.32, 0.36}, Rgb{0.17, 0.18, 0.21}, smoothstep(0.0, 0.9, e));
    backdrop = backdrop + Rgb{0.10, 0.10, 0.11} * bump(e, 0.04, 0.07);  // light spill on the wall
    Rgb floor = lerp(Rgb{0.66, 0.67, 0.69}, Rgb{0.52, 0.53, 0.56}, smoothstep(0.0, -0.8, e));
    Rgb c = lerp(floor, backdrop, smoothstep(-0.015, 0.015, e));

    double light = 0.0;
    light += 1.6 * panel(az, el, -0.75, 0.55, 0.32, 0.34, 0.07);  // key softbox
    light += 1.1 * panel(az, el, 0.95, 0.42, 0.26, 0.26, 0.07);   // fill softbox
    if (e > 0.05) {
        // Overhead strip, defined on the ceiling plane to avoid the pole.
        double cx = r.x / e, cz = r.z / e;
        double strip = (1.0 - smoothstep(0.14, 0.20, std::abs(cx))) *
                       (1.0 - smoothstep(0.80, 0.90, std::abs(cz - 0.2)));
        light += 1.4 * strip;
    }
    // Four-pane window behind the ball on the left.
    double win = panel(az, el, -2.35, 0.35, 0.30, 0.25, 0.02);
    double mullion = std::max(1.0 - smoothstep(0.0, 0.02, std::abs(std::remainder(az + 2.35, 2.0 * std::numbers::pi))),
                              1.0 - smoothstep(0.0, 0.02, std::abs(el - 0.35)));
    light += 1.2 * win * (1.0 - mullion);

    Rgb lamp{0.97, 0.99, 1.02};
    c = c + lamp * light;
    return {clamp01(c.r * 0.97), clamp01(c.g * 0.99), clamp01(c.b * 1.03)};
}

template <class Env>
std::string sphereMapBmp(Env env) {
    constexpr int kSize = 256;
    constexpr int kSub = 4;  // supersampling per axis

    std::vector<std::uint8_t> rgb;
    rgb.reserve(kSize * kSize * 3);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            Rgb sum;
            for (int sy = 0; sy < kSub; ++sy)
                for (int sx = 0; sx < kSub; ++sx) {
                    double u = 2.0 * (x + (sx + 0.5) / kSub) / kSize - 1.0;
                    double v = 2.0 * (y + (sy + 0.5) / kSub) / kSize - 1.0;
                    double rr = u * u + v * v;
                    if (rr > 1.0) {
                        // Past the rim, repeat the rim so filtering there is seamless.
                        double s = 1.0 / std::sqrt(rr);
                        u *= s;
                        v *= s;
                        rr = 1.0;
                    }
                    double nz = std::sqrt(std::max(0.0, 1.0 - rr));
                    Vec3 refl{2.0 * nz * u, 2.0 * nz * v, 2.0 * nz * nz - 1.0};
                    sum = sum + env(refl);
                }
            sum = sum * (1.0 / (kSub * kSub));
            auto byte = [](double c) { return static_cast<std::uint8_t>(std::lround(clamp01(c) * 255.0)); };
            rgb.push_back(byte(sum.r));
            rgb.push_back(byte(sum.g));
            rgb.push_back(byte(sum.b));
        }
    // Rows bottom-up, matching t = 0 at the bottom.
    return Bitmap24(kSize, kSize, rgb);
}

}  // namespace

std::string WarmMetalSphereMap() { return sphereMapBmp(warmMetal); }

std::string StudioSphereMap() { return sphereMapBmp(studio); }

}  // namespace assets
