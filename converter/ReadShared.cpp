// What our readers share: the choice of reader, the numbers, the caps and
// the cutting of faces into triangles.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include "OwnReaders.h"

namespace convert {

namespace {

bool EndsWithNoCase(std::string_view text, std::string_view ending) {
    return text.size() >= ending.size() &&
           std::equal(ending.begin(), ending.end(), text.end() - static_cast<std::ptrdiff_t>(ending.size()),
                      [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

template <typename T>
std::optional<T> ParseReal(std::string_view text) {
    // assimp takes a leading plus, which from_chars does not.
    if (text.size() > 1 && text[0] == '+' && text[1] != '-' && text[1] != '+') text.remove_prefix(1);
    T value{};
    const char* const textEnd = text.data() + text.size();
    const auto [end, error] = std::from_chars(text.data(), textEnd, value, std::chars_format::general);
    // Out of range (beyond the largest or below the smallest float) is
    // an error of from_chars; infinities and NaN are refused here.
    if (error != std::errc{} || end != textEnd || !std::isfinite(value)) return std::nullopt;
    return value;
}

TPosition Minus(const TPosition& a, const TPosition& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

float Dot(const TPosition& a, const TPosition& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// In single precision and in the order assimp's vectors compute it, so that
// a quad is cut where assimp cuts it even when its corner is all but flat.
TPosition Normalized(const TPosition& v) {
    const float length = std::sqrt(Dot(v, v));
    if (length == 0) return v;
    const float inverse = 1.0f / length;
    return {v[0] * inverse, v[1] * inverse, v[2] * inverse};
}

// The corner of a quad where it is concave, at most one; 0 where none is.
int ConcaveCorner(const std::array<TPosition, 4>& p) {
    constexpr float kPi = 3.1415926538f;  // assimp's own value
    for (int i = 0; i < 4; ++i) {
        const TPosition left = Normalized(Minus(p[(i + 3) % 4], p[i]));
        const TPosition diagonal = Normalized(Minus(p[(i + 2) % 4], p[i]));
        const TPosition right = Normalized(Minus(p[(i + 1) % 4], p[i]));
        const float angle = std::acos(Dot(left, diagonal)) + std::acos(Dot(right, diagonal));
        if (angle > kPi) return i;
    }
    return 0;
}

}  // namespace

TOwnReader OwnReaderFor(std::string_view path) {
    if (EndsWithNoCase(path, ".stl")) return ReadStl;
    if (EndsWithNoCase(path, ".ply")) return ReadPly;
    if (EndsWithNoCase(path, ".obj")) return ReadObj;
    return nullptr;
}

ETooLargeModel::ETooLargeModel()
    : std::runtime_error("the model has more than " + std::to_string(kMaxImportedTriangles) +
                         " triangles or vertices once its instances are placed") {}

void CheckCaps(std::size_t vertices, std::size_t triangles) {
    if (vertices > kMaxImportedVertices || triangles > kMaxImportedTriangles) throw ETooLargeModel();
}

std::optional<float> ParseFloat(std::string_view text) { return ParseReal<float>(text); }

std::optional<double> ParseDouble(std::string_view text) { return ParseReal<double>(text); }

bool TFaceSplitter::Add(std::span<const std::uint32_t> corners, TTriangles& out) {
    if (corners.size() > kMaxPolygonCorners) return false;
    if (corners.size() < 3) return true;
    // Each face's corners are vertices of their own in assimp's mesh of an
    // OBJ file, so no triangle's first corner is the one before it.
    if (!lastAcrossFaces_) lastFirst_ = UINT32_MAX;
    out_ = &out;
    if (corners.size() == 3) Emit(corners, {0, 1, 2});
    else if (corners.size() == 4) CutQuad(corners);
    else return CutPolygon(corners);
    return true;
}

void TFaceSplitter::Emit(std::span<const std::uint32_t> corners, std::array<std::uint32_t, 3> places) {
    // Compared as assimp's vertices: shared ones by index, a face's own by
    // their place in it.
    const auto identity = [&](std::uint32_t place) { return lastAcrossFaces_ ? corners[place] : place; };
    if (identity(places[0]) == lastFirst_) places = {places[2], places[0], places[1]};
    lastFirst_ = identity(places[0]);
    out_->push_back({corners[places[0]], corners[places[1]], corners[places[2]]});
}

void TFaceSplitter::CutQuad(std::span<const std::uint32_t> corners) {
    const std::array<TPosition, 4> p{positions_[corners[0]], positions_[corners[1]], positions_[corners[2]],
                                     positions_[corners[3]]};
    const auto s = static_cast<std::uint32_t>(ConcaveCorner(p));
    const auto at = [&](std::uint32_t k) { return (s + k) % 4; };
    const auto identity = [&](std::uint32_t place) { return lastAcrossFaces_ ? corners[place] : place; };
    std::array<std::uint32_t, 3> first{at(0), at(1), at(2)}, second{at(0), at(2), at(3)};
    if (identity(first[0]) == lastFirst_) {
        // Fanned from the opposite corner instead, which cuts the same
        // diagonal.
        first = {first[2], first[0], first[1]};
        second = {second[1], second[2], second[0]};
    }
    lastFirst_ = identity(first[0]);
    for (const auto& places : {first, second})
        out_->push_back({corners[places[0]], corners[places[1]], corners[places[2]]});
}

bool TFaceSplitter::CutPolygon(std::span<const std::uint32_t> corners) {
    const std::size_t n = corners.size();
    // Newell's normal, summed in single precision in assimp's order.
    float normal[3] = {0, 0, 0};
    for (std::size_t i = 0; i < n; ++i) {
        const TPosition &low = positions_[corners[i]], &at = positions_[corners[(i + 1) % n]],
                        &high = positions_[corners[(i + 2) % n]];
        normal[2] += at[0] * (high[1] - low[1]);
        normal[0] += at[1] * (high[2] - low[2]);
        normal[1] += at[2] * (high[0] - low[0]);
    }
    // Projected along the largest coordinate of the normal, turned so that
    // the polygon runs counter-clockwise.
    const float ax = std::fabs(normal[0]), ay = std::fabs(normal[1]), az = std::fabs(normal[2]);
    int u = 0, v = 1;
    float facing = normal[2];
    if (ax > ay) {
        if (ax > az) u = 1, v = 2, facing = normal[0];
    } else if (ay > az) {
        u = 2, v = 0, facing = normal[1];
    }
    if (facing < 0) std::swap(u, v);
    std::vector<std::array<float, 2>> q(n);
    for (std::size_t i = 0; i < n; ++i) q[i] = {positions_[corners[i]][u], positions_[corners[i]][v]};

    const auto area = [](const std::array<float, 2>& a, const std::array<float, 2>& b, const std::array<float, 2>& c) {
        return 0.5 * (a[0] * (static_cast<double>(c[1]) - b[1]) + b[0] * (static_cast<double>(a[1]) - c[1]) +
                      c[0] * (static_cast<double>(b[1]) - a[1]));
    };
    // Barycentric, the dot products in single precision as assimp's.
    const auto inside = [](const std::array<float, 2>& a, const std::array<float, 2>& b, const std::array<float, 2>& c,
                           const std::array<float, 2>& p) {
        const float v0[2] = {b[0] - a[0], b[1] - a[1]}, v1[2] = {c[0] - a[0], c[1] - a[1]},
                    v2[2] = {p[0] - a[0], p[1] - a[1]};
        const double d00 = v0[0] * v0[0] + v0[1] * v0[1], d01 = v0[0] * v1[0] + v0[1] * v1[1],
                     d02 = v0[0] * v2[0] + v0[1] * v2[1], d11 = v1[0] * v1[0] + v1[1] * v1[1],
                     d12 = v1[0] * v2[0] + v1[1] * v2[1];
        const double denominator = d00 * d11 - d01 * d01;
        if (denominator == 0.0) return false;
        const double inverse = 1.0 / denominator;
        const double s = (d11 * d02 - d01 * d12) * inverse, t = (d00 * d12 - d01 * d02) * inverse;
        return s > 0 && t > 0 && s + t < 1;
    };

    std::vector<bool> cut(n, false);
    const auto following = [&](std::size_t place) {
        do place = place + 1 == n ? 0 : place + 1;
        while (cut[place]);
        return place;
    };
    std::size_t left = n, previous = n - 1, ear = 0, next = 0, testsLeft = kEarTestsPerCornerSquared * n * n;
    while (left > 3) {
        // The next ear from where the last one was: a convex corner whose
        // triangle holds no other corner. Two rounds without one end the
        // cutting, the rest of the polygon left out, as assimp does.
        int rounds = 0;
        bool found = false;
        for (ear = next;; previous = ear, ear = next) {
            next = following(ear);
            if (next < ear && ++rounds == 2) break;
            const auto &a = q[previous], &b = q[ear], &c = q[next];
            if (area(a, b, c) > 0) continue;
            if (testsLeft < n) return false;
            testsLeft -= n;
            bool empty = true;
            for (std::size_t k = 0; k < n && empty; ++k)
                if (q[k] != a && q[k] != b && q[k] != c && inside(a, b, c, q[k])) empty = false;
            if (empty) {
                found = true;
                break;
            }
        }
        if (!found) return true;
        Emit(corners, {static_cast<std::uint32_t>(previous), static_cast<std::uint32_t>(ear),
                       static_cast<std::uint32_t>(next)});
        cut[ear] = true;
        --left;
    }
    std::array<std::uint32_t, 3> last{};
    for (std::uint32_t place = 0, k = 0; k < 3; ++place)
        if (!cut[place]) last[k++] = place;
    Emit(corners, last);
    return true;
}

std::vector<std::string_view> SplitAtLines(std::string_view text, std::size_t pieces) {
    std::vector<std::string_view> parts;
    pieces = std::max<std::size_t>(pieces, 1);
    std::size_t begin = 0;
    for (std::size_t k = 1; k <= pieces && begin < text.size(); ++k) {
        std::size_t end = k == pieces ? text.size() : std::max(begin, text.size() / pieces * k);
        if (end < text.size()) {
            end = text.find('\n', end);
            end = end == std::string_view::npos ? text.size() : end + 1;
        }
        parts.push_back(text.substr(begin, end - begin));
        begin = end;
    }
    return parts;
}

}  // namespace convert
