// make_icon OUTDIR
//
// Writes the program's icon into OUTDIR as a hicolor theme tree:
//   hicolor/NxN/apps/spinview.png   for each size in kPngSizes
//   hicolor/scalable/apps/spinview.svg
//
// The icon is a flat-shaded, lit low-poly ball on a dark tile with an arrow
// turning around it: what the viewer shows, and that it spins. It is built
// once as a list of shapes in a 256-unit square; the PNGs are that list
// painted by Qt and the SVG is the same list written as text, so the two
// cannot drift apart.

#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QPolygonF>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "assets/Vec3.h"

namespace {

constexpr double kDesignSize = 256;
constexpr std::array kPngSizes{16, 22, 24, 32, 48, 64, 128, 256, 512};

// The tile behind the ball: a rounded square filled top to bottom.
constexpr double kTileInset = 8;
constexpr double kTileRadius = 44;
const QColor kTileTop(0x2c, 0x3e, 0x66);
const QColor kTileBottom(0x0d, 0x13, 0x26);

struct Shape {
    QPolygonF points;   // design units, y down
    QColor colour;
    bool filled;        // a filled polygon, else an open stroked line
    double strokeWidth; // for lines; for polygons the seam cover below
};

// Neighbouring faces drawn with antialiasing leave a faint seam of the tile
// between them; a hairline of each face's own colour covers it.
constexpr double kSeamCover = 0.8;

using assets::cross;
using assets::dot;
using assets::normalize;
using assets::Vec3;

struct Ball {
    std::vector<Vec3> vertices;
    std::vector<std::array<int, 3>> faces; // counter-clockwise seen from outside
};

Ball icosahedron() {
    const double t = (1 + std::sqrt(5.0)) / 2;
    Ball b;
    for (Vec3 v : {Vec3{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0}, {0, -1, t}, {0, 1, t},
                   {0, -1, -t}, {0, 1, -t}, {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}})
        b.vertices.push_back(normalize(v));
    b.faces = {{0, 11, 5}, {0, 5, 1}, {0, 1, 7}, {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
               {11, 10, 2}, {10, 7, 6}, {7, 1, 8}, {3, 9, 4}, {3, 4, 2}, {3, 2, 6}, {3, 6, 8},
               {3, 8, 9}, {4, 9, 5}, {2, 4, 11}, {6, 2, 10}, {8, 6, 7}, {9, 8, 1}};
    return b;
}

// Splits every face into four, the new corners pushed out onto the sphere.
Ball subdivide(const Ball& in) {
    Ball out{in.vertices, {}};
    std::map<std::pair<int, int>, int> midpoints;
    auto midpoint = [&](int a, int b) {
        auto key = std::minmax(a, b);
        auto [it, added] = midpoints.try_emplace(key, static_cast<int>(out.vertices.size()));
        if (added) out.vertices.push_back(normalize(out.vertices[a] + out.vertices[b]));
        return it->second;
    };
    for (auto [a, b, c] : in.faces) {
        int ab = midpoint(a, b), bc = midpoint(b, c), ca = midpoint(c, a);
        out.faces.insert(out.faces.end(), {{a, ab, ca}, {b, bc, ab}, {c, ca, bc}, {ab, bc, ca}});
    }
    return out;
}

// Turns the ball a little so that its faces do not line up with the tile.
Vec3 turn(Vec3 v) {
    const double yaw = 0.45, pitch = 0.35;
    Vec3 a{v.x * std::cos(yaw) + v.z * std::sin(yaw), v.y, -v.x * std::sin(yaw) + v.z * std::cos(yaw)};
    return {a.x, a.y * std::cos(pitch) - a.z * std::sin(pitch), a.y * std::sin(pitch) + a.z * std::cos(pitch)};
}

// The faces that face the viewer (+z), each lit by one light from the upper
// left like the viewer's default material: grey, brighter where it faces it.
void addBall(std::vector<Shape>& shapes, Vec3 centre, double radius) {
    const Ball ball = subdivide(icosahedron());
    const Vec3 light = normalize({-0.5, 0.6, 0.8}); // y up here
    for (auto face : ball.faces) {
        std::array<Vec3, 3> p;
        for (int k = 0; k < 3; ++k) p[k] = turn(ball.vertices[face[k]]);
        Vec3 n = normalize(cross(p[1] - p[0], p[2] - p[0]));
        if (n.z <= 0) continue;
        double diffuse = std::max(0.0, dot(n, light));
        double specular = std::pow(std::max(0.0, dot(normalize(light + Vec3{0, 0, 1}), n)), 24);
        auto channel = [&](double base) {
            return std::clamp(static_cast<int>(std::lround(255 * (base * (0.18 + 0.82 * diffuse) + 0.55 * specular))), 0, 255);
        };
        Shape s{{}, QColor(channel(0.80), channel(0.82), channel(0.88)), true, kSeamCover};
        for (Vec3 v : p) s.points << QPointF(centre.x + radius * v.x, centre.y - radius * v.y);
        shapes.push_back(s);
    }
}

// An arc under the ball, ending in an arrowhead: the turn a drag gives.
void addArrow(std::vector<Shape>& shapes) {
    const QColor orange(0xf5, 0xa6, 0x23);
    const double cx = 128, cy = 132, rx = 100, ry = 34, width = 14;
    const double from = 0.15 * std::numbers::pi, to = 0.80 * std::numbers::pi;
    Shape arc{{}, orange, false, width};
    const int steps = 24;
    for (int i = 0; i <= steps; ++i) {
        double a = from + (to - from) * i / steps;
        arc.points << QPointF(cx + rx * std::cos(a), cy + ry * std::sin(a));
    }
    shapes.push_back(arc);
    // The head points along the arc's direction at its end.
    QPointF tip(cx + rx * std::cos(to + 0.16), cy + ry * std::sin(to + 0.16));
    QPointF end = arc.points.back();
    QPointF along = tip - end;
    along /= std::hypot(along.x(), along.y());
    QPointF across(-along.y(), along.x());
    const double half = 17;
    shapes.push_back({QPolygonF{} << tip + along * 6 << end + across * half << end - across * half, orange, true,
                      kSeamCover});
}

std::vector<Shape> iconShapes() {
    std::vector<Shape> shapes;
    addBall(shapes, {128, 112, 0}, 80);
    addArrow(shapes);
    return shapes;
}

QPen strokeOf(const Shape& s) {
    QPen pen(s.colour, s.strokeWidth);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

QImage paintPng(const std::vector<Shape>& shapes, int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / kDesignSize, size / kDesignSize);
    QLinearGradient tile(0, kTileInset, 0, kDesignSize - kTileInset);
    tile.setColorAt(0, kTileTop);
    tile.setColorAt(1, kTileBottom);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tile);
    const double side = kDesignSize - 2 * kTileInset;
    painter.drawRoundedRect(QRectF(kTileInset, kTileInset, side, side), kTileRadius, kTileRadius);
    for (const Shape& s : shapes) {
        painter.setPen(strokeOf(s));
        if (s.filled) {
            painter.setBrush(s.colour);
            painter.drawPolygon(s.points);
        } else {
            painter.setBrush(Qt::NoBrush);
            painter.drawPolyline(s.points);
        }
    }
    painter.end();
    return image;
}

std::string svgPoints(const QPolygonF& points) {
    std::string text;
    char buffer[64];
    for (QPointF p : points) {
        std::snprintf(buffer, sizeof buffer, "%s%.2f,%.2f", text.empty() ? "" : " ", p.x(), p.y());
        text += buffer;
    }
    return text;
}

std::string svgText(const std::vector<Shape>& shapes) {
    const double side = kDesignSize - 2 * kTileInset;
    char buffer[512];
    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    std::snprintf(buffer, sizeof buffer,
                  "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%g\" height=\"%g\" viewBox=\"0 0 %g %g\">\n"
                  "  <defs>\n"
                  "    <linearGradient id=\"tile\" gradientUnits=\"userSpaceOnUse\" x1=\"0\" y1=\"%g\" x2=\"0\" y2=\"%g\">\n"
                  "      <stop offset=\"0\" stop-color=\"%s\"/>\n"
                  "      <stop offset=\"1\" stop-color=\"%s\"/>\n"
                  "    </linearGradient>\n"
                  "  </defs>\n"
                  "  <rect x=\"%g\" y=\"%g\" width=\"%g\" height=\"%g\" rx=\"%g\" fill=\"url(#tile)\"/>\n",
                  kDesignSize, kDesignSize, kDesignSize, kDesignSize, kTileInset, kDesignSize - kTileInset, qPrintable(kTileTop.name()),
                  qPrintable(kTileBottom.name()), kTileInset, kTileInset, side, side, kTileRadius);
    svg += buffer;
    for (const Shape& s : shapes) {
        std::string colour = s.colour.name().toStdString();
        std::snprintf(buffer, sizeof buffer,
                      " fill=\"%s\" stroke=\"%s\" stroke-width=\"%g\" stroke-linejoin=\"round\" stroke-linecap=\"round\"/>\n",
                      s.filled ? colour.c_str() : "none", colour.c_str(), s.strokeWidth);
        svg += std::string(s.filled ? "  <polygon" : "  <polyline") + " points=\"" + svgPoints(s.points) + "\"" + buffer;
    }
    svg += "</svg>\n";
    return svg;
}

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "make_icon: %s\n", what.c_str());
    std::exit(EXIT_FAILURE);
}

std::filesystem::path appsDir(const std::filesystem::path& out, const std::string& size) {
    std::filesystem::path dir = out / "hicolor" / size / "apps";
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (error) fail("cannot create " + dir.string() + ": " + error.message());
    return dir;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_icon OUTDIR\n");
        return 2;
    }
    const std::filesystem::path out = argv[1];
    const std::vector<Shape> shapes = iconShapes();
    for (int size : kPngSizes) {
        std::string name = std::to_string(size) + "x" + std::to_string(size);
        std::filesystem::path file = appsDir(out, name) / "spinview.png";
        if (!paintPng(shapes, size).save(QString::fromStdString(file.string()), "PNG"))
            fail("cannot write " + file.string());
    }
    std::filesystem::path file = appsDir(out, "scalable") / "spinview.svg";
    std::ofstream svg(file, std::ios::binary);
    svg << svgText(shapes);
    svg.close();
    if (!svg) fail("cannot write " + file.string());
    return 0;
}
