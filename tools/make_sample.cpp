// make_sample OUTDIR
//
// Writes the viewer's demo assets into OUTDIR:
//   man          closed, welded triangle mesh of a standing figure
//   textyr1.bmp  256x256 sphere map of a warm, polished metal
//   textyr2.bmp  256x256 sphere map of a photo studio
//
// Everything is computed procedurally and deterministically, so the assets
// can be rebuilt on any machine and compared byte for byte.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <numeric>
#include <string>
#include <unordered_map>
#include <vector>

#include "assets/SphereMaps.h"
#include "assets/Vec3.h"
#include "mesh/MeshWriter.h"

namespace {

using assets::cross;
using assets::dot;
using assets::length;
using assets::mul;
using assets::Vec3;

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "make_sample: %s\n", what.c_str());
    std::exit(EXIT_FAILURE);
}

// Used instead of assert(): these checks guard the shipped asset and must
// also run in release builds.
void require(bool ok, const std::string& what) {
    if (!ok) fail(what);
}

// ---------------------------------------------------------------------------
// Signed distance field of the figure.  Negative inside, positive outside.
// Model space: +Z up, +X is the direction the figure faces, Y is left/right.

// Polynomial smooth minimum; k is the width of the blend region.
double smin(double a, double b, double k) {
    double h = std::max(k - std::abs(a - b), 0.0) / k;
    return std::min(a, b) - h * h * k * 0.25;
}

double smax(double a, double b, double k) { return -smin(-a, -b, k); }

// Approximate (but well-behaved near the surface) ellipsoid distance.
double ellipsoid(Vec3 p, Vec3 c, Vec3 r) {
    Vec3 q = p - c;
    double k1 = length(q / mul(r, r));
    if (k1 == 0.0) return -std::min({r.x, r.y, r.z});
    double k0 = length(q / r);
    return k0 * (k0 - 1.0) / k1;
}

double sphere(Vec3 p, Vec3 c, double r) { return length(p - c) - r; }

// Capsule whose radius varies linearly from ra at a to rb at b.  Not an exact
// distance for strong tapers, but the limbs here taper gently.
double limb(Vec3 p, Vec3 a, Vec3 b, double ra, double rb) {
    Vec3 ab = b - a;
    double t = std::clamp(dot(p - a, ab) / dot(ab, ab), 0.0, 1.0);
    return length(p - (a + ab * t)) - (ra + (rb - ra) * t);
}

double head(Vec3 p) {
    double d = ellipsoid(p, {-0.03, 0, 3.50}, {0.45, 0.36, 0.50});       // cranium
    d = smin(d, ellipsoid(p, {0.10, 0, 3.22}, {0.30, 0.27, 0.28}), 0.15); // jaw
    d = smin(d, ellipsoid(p, {0.31, 0, 3.63}, {0.13, 0.27, 0.07}), 0.08); // brow
    d = smin(d, limb(p, {0.40, 0, 3.60}, {0.50, 0, 3.42}, 0.035, 0.065), 0.06); // nose
    d = smin(d, ellipsoid(p, {0.36, 0, 3.20}, {0.07, 0.13, 0.05}), 0.05);  // lips
    for (double s : {-1.0, 1.0}) {
        d = smax(d, -sphere(p, {0.44, s * 0.14, 3.54}, 0.075), 0.05);      // eye socket
        d = smin(d, ellipsoid(p, {-0.05, s * 0.36, 3.48}, {0.10, 0.05, 0.14}), 0.05); // ear
    }
    return d;
}

double torso(Vec3 p) {
    double d = ellipsoid(p, {0.0, 0, 2.00}, {0.50, 0.74, 0.66});           // chest
    d = smin(d, ellipsoid(p, {0.04, 0, 1.15}, {0.44, 0.60, 0.60}), 0.30);  // abdomen
    d = smin(d, ellipsoid(p, {0.0, 0, 0.35}, {0.46, 0.74, 0.48}), 0.30);   // pelvis
    d = smin(d, limb(p, {-0.05, -0.72, 2.50}, {-0.05, 0.72, 2.50}, 0.20, 0.20), 0.25); // shoulders
    d = smin(d, limb(p, {-0.04, 0, 2.65}, {0.0, 0, 3.20}, 0.22, 0.20), 0.15); // neck
    for (double s : {-1.0, 1.0}) {
        d = smin(d, ellipsoid(p, {0.22, s * 0.32, 2.02}, {0.30, 0.32, 0.22}), 0.10);  // pectoral
        d = smin(d, ellipsoid(p, {-0.18, s * 0.30, 0.15}, {0.34, 0.32, 0.34}), 0.15); // buttock
    }
    return d;
}

double arm(Vec3 p, double s) {
    Vec3 shoulder{-0.03, s * 0.90, 2.50};
    Vec3 elbow{-0.10, s * 1.08, 1.05};
    Vec3 wrist{0.0, s * 1.20, -0.10};
    double d = ellipsoid(p, {-0.02, s * 0.88, 2.42}, {0.26, 0.24, 0.30}); // deltoid
    d = smin(d, limb(p, shoulder, elbow, 0.21, 0.16), 0.10);
    d = smin(d, limb(p, elbow, wrist, 0.16, 0.11), 0.08);
    d = smin(d, ellipsoid(p, {-0.07, s * 1.10, 0.70}, {0.17, 0.15, 0.35}), 0.10); // forearm muscle
    // Palm faces the thigh; the hand is a mitten with the thumb forward.
    double h = ellipsoid(p, {0.02, s * 1.23, -0.38}, {0.19, 0.075, 0.26});
    h = smin(h, ellipsoid(p, {0.04, s * 1.25, -0.70}, {0.16, 0.065, 0.25}), 0.08);
    h = smin(h, limb(p, {0.12, s * 1.18, -0.22}, {0.24, s * 1.16, -0.50}, 0.06, 0.05), 0.05);
    return smin(d, h, 0.08);
}

double leg(Vec3 p, double s) {
    Vec3 hip{0.0, s * 0.42, 0.10};
    Vec3 knee{0.05, s * 0.38, -1.75};
    Vec3 ankle{-0.05, s * 0.37, -3.62};
    double d = limb(p, hip, knee, 0.34, 0.22);
    d = smin(d, ellipsoid(p, {0.06, s * 0.42, -0.60}, {0.30, 0.29, 0.75}), 0.15); // thigh muscle
    d = smin(d, sphere(p, {0.10, s * 0.38, -1.75}, 0.20), 0.10);                   // knee cap
    d = smin(d, limb(p, knee, ankle, 0.20, 0.13), 0.10);
    d = smin(d, ellipsoid(p, {-0.08, s * 0.38, -2.35}, {0.21, 0.20, 0.50}), 0.12); // calf
    d = smin(d, sphere(p, ankle, 0.15), 0.06);
    double foot = sphere(p, {-0.12, s * 0.37, -3.84}, 0.18);                      // heel
    foot = smin(foot, ellipsoid(p, {0.30, s * 0.38, -3.84}, {0.60, 0.19, 0.20}), 0.10);
    foot = smin(foot, ellipsoid(p, {0.70, s * 0.39, -3.90}, {0.25, 0.20, 0.11}), 0.08); // toes
    return smin(d, foot, 0.15);
}

constexpr double kSoleZ = -4.0;

double figure(Vec3 p) {
    double d = smin(torso(p), head(p), 0.10);
    for (double s : {-1.0, 1.0}) {
        d = smin(d, arm(p, s), 0.10);
        d = smin(d, leg(p, s), 0.15);
    }
    // Flat soles so the figure stands on the z = -4 plane.
    return smax(d, kSoleZ - p.z, 0.03);
}

// ---------------------------------------------------------------------------
// Polygonisation by marching tetrahedra on a regular grid.

struct Mesh {
    std::vector<Vec3> pos;
    std::vector<std::array<std::uint32_t, 3>> tri;
};

struct Grid {
    Vec3 origin;
    double step;
    int nx, ny, nz;  // number of samples along each axis
    std::vector<double> value;

    std::size_t index(int i, int j, int k) const {
        return static_cast<std::size_t>(i) +
               static_cast<std::size_t>(nx) *
                   (static_cast<std::size_t>(j) + static_cast<std::size_t>(ny) * static_cast<std::size_t>(k));
    }
    Vec3 point(std::size_t idx) const {
        auto i = static_cast<double>(idx % static_cast<std::size_t>(nx));
        auto j = static_cast<double>((idx / static_cast<std::size_t>(nx)) % static_cast<std::size_t>(ny));
        auto k = static_cast<double>(idx / (static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny)));
        return origin + Vec3{i, j, k} * step;
    }
};

Grid sampleField(Vec3 lo, Vec3 hi, double step) {
    Grid g;
    g.origin = lo;
    g.step = step;
    g.nx = static_cast<int>(std::ceil((hi.x - lo.x) / step)) + 1;
    g.ny = static_cast<int>(std::ceil((hi.y - lo.y) / step)) + 1;
    g.nz = static_cast<int>(std::ceil((hi.z - lo.z) / step)) + 1;
    g.value.resize(static_cast<std::size_t>(g.nx) * static_cast<std::size_t>(g.ny) *
                   static_cast<std::size_t>(g.nz));
    // Samples lying (almost) on the surface would give zero-length edge cuts
    // and therefore slivers or zero-area triangles; push them slightly out.
    // The surface moves by at most this amount, far below the grid step.
    const double nudge = 0.1 * step;
    for (int k = 0; k < g.nz; ++k)
        for (int j = 0; j < g.ny; ++j)
            for (int i = 0; i < g.nx; ++i) {
                std::size_t idx = g.index(i, j, k);
                double v = figure(g.point(idx));
                if (std::abs(v) < nudge) v = v < 0 ? -nudge : nudge;
                g.value[idx] = v;
            }
    return g;
}

// Where the surface crosses the grid edge a-b.  Starts from the linear
// interpolation of the samples and refines it on the true field with a few
// regula falsi steps: the field is not linear between samples, and the error
// of a plain interpolation shows up as ripples in reflections.  The point
// stays on the edge and away from its ends, so topology and triangle shape
// are unaffected.
Vec3 edgeCrossing(const Grid& g, std::size_t a, std::size_t b) {
    double fa = g.value[a], fb = g.value[b];
    double ta = 0.0, tb = 1.0;
    double t = fa / (fa - fb);
    Vec3 pa = g.point(a), pb = g.point(b);
    for (int iter = 0; iter < 6; ++iter) {
        double f = figure(pa + (pb - pa) * t);
        if ((f < 0) == (fa < 0)) {
            ta = t;
            fa = f;
        } else {
            tb = t;
            fb = f;
        }
        if (fa == fb) break;
        t = ta + (tb - ta) * fa / (fa - fb);
    }
    return pa + (pb - pa) * std::clamp(t, 0.02, 0.98);
}

Mesh polygonise(const Grid& g) {
    // Every boundary sample must be outside, otherwise the surface would be
    // cut open by the grid boundary.
    for (int k = 0; k < g.nz; ++k)
        for (int j = 0; j < g.ny; ++j)
            for (int i = 0; i < g.nx; ++i) {
                bool boundary = i == 0 || j == 0 || k == 0 || i == g.nx - 1 || j == g.ny - 1 ||
                                k == g.nz - 1;
                if (boundary) require(g.value[g.index(i, j, k)] > 0, "figure touches the grid boundary");
            }

    // Six tetrahedra around the cube's main diagonal (corner 0 to corner 7).
    // Corner bit 0 = +x, bit 1 = +y, bit 2 = +z.  Neighbouring cubes split
    // their shared faces along the same diagonal, so the pieces fit together.
    static constexpr int kTets[6][4] = {{0, 1, 3, 7}, {0, 1, 5, 7}, {0, 2, 3, 7},
                                        {0, 2, 6, 7}, {0, 4, 5, 7}, {0, 4, 6, 7}};

    Mesh mesh;
    // One vertex per crossed grid edge: all triangles around that point share it.
    std::unordered_map<std::uint64_t, std::uint32_t> edgeVertex;
    edgeVertex.reserve(1 << 17);

    auto vertexOn = [&](std::size_t a, std::size_t b) -> std::uint32_t {
        if (a > b) std::swap(a, b);
        std::uint64_t key = (static_cast<std::uint64_t>(a) << 32) | static_cast<std::uint64_t>(b);
        auto [it, inserted] = edgeVertex.try_emplace(key, static_cast<std::uint32_t>(mesh.pos.size()));
        if (inserted) mesh.pos.push_back(edgeCrossing(g, a, b));
        return it->second;
    };

    // Emit triangle (a, b, c), flipped if needed so that its normal has a
    // positive component along `outward`.  Within a tetrahedron the cut plane
    // strictly separates inside from outside corners, so the test is robust.
    auto emit = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c, Vec3 outward) {
        Vec3 n = cross(mesh.pos[b] - mesh.pos[a], mesh.pos[c] - mesh.pos[a]);
        if (dot(n, outward) < 0) std::swap(b, c);
        mesh.tri.push_back({a, b, c});
    };

    for (int k = 0; k + 1 < g.nz; ++k)
        for (int j = 0; j + 1 < g.ny; ++j)
            for (int i = 0; i + 1 < g.nx; ++i) {
                std::size_t corner[8];
                bool anyIn = false, anyOut = false;
                for (int c = 0; c < 8; ++c) {
                    corner[c] = g.index(i + (c & 1), j + ((c >> 1) & 1), k + ((c >> 2) & 1));
                    (g.value[corner[c]] < 0 ? anyIn : anyOut) = true;
                }
                if (!anyIn || !anyOut) continue;

                for (const auto& tet : kTets) {
                    std::size_t in[4], out[4];
                    int nin = 0, nout = 0;
                    for (int c : tet) {
                        std::size_t idx = corner[c];
                        if (g.value[idx] < 0)
                            in[nin++] = idx;
                        else
                            out[nout++] = idx;
                    }
                    if (nin == 0 || nout == 0) continue;
                    if (nin == 1 || nout == 1) {
                        // One corner is cut off by a single triangle.
                        bool lonelyInside = nin == 1;
                        std::size_t lone = lonelyInside ? in[0] : out[0];
                        const std::size_t* others = lonelyInside ? out : in;
                        std::uint32_t v0 = vertexOn(lone, others[0]);
                        std::uint32_t v1 = vertexOn(lone, others[1]);
                        std::uint32_t v2 = vertexOn(lone, others[2]);
                        Vec3 away = g.point(others[0]) - g.point(lone);
                        emit(v0, v1, v2, lonelyInside ? away : away * -1.0);
                    } else {
                        // Two inside, two outside: a quad, split along its
                        // shorter diagonal for better-shaped triangles.
                        std::uint32_t ac = vertexOn(in[0], out[0]);
                        std::uint32_t ad = vertexOn(in[0], out[1]);
                        std::uint32_t bd = vertexOn(in[1], out[1]);
                        std::uint32_t bc = vertexOn(in[1], out[0]);
                        Vec3 outward = g.point(out[0]) - g.point(in[0]);
                        double d1 = length(mesh.pos[ac] - mesh.pos[bd]);
                        double d2 = length(mesh.pos[ad] - mesh.pos[bc]);
                        if (d1 <= d2) {
                            emit(ac, ad, bd, outward);
                            emit(ac, bd, bc, outward);
                        } else {
                            emit(ad, bd, bc, outward);
                            emit(ad, bc, ac, outward);
                        }
                    }
                }
            }
    return mesh;
}

// ---------------------------------------------------------------------------
// Mesh checks.  The viewer relies on these properties for culling and
// smooth shading, so a generator change that breaks them must fail loudly.

struct MeshReport {
    double volume = 0;
    double minArea = 0;
    Vec3 lo, hi;
    long euler = 0;
};

MeshReport verify(const Mesh& m) {
    const std::size_t nv = m.pos.size();
    require(nv <= 65536, "too many vertices for 16-bit indices: " + std::to_string(nv));
    require(m.tri.size() >= 20000, "too few triangles: " + std::to_string(m.tri.size()));

    // Closed and consistently oriented: each directed edge occurs exactly
    // once and its reverse occurs exactly once.
    std::unordered_map<std::uint64_t, int> directed;
    directed.reserve(m.tri.size() * 4);
    auto key = [](std::uint32_t a, std::uint32_t b) {
        return (static_cast<std::uint64_t>(a) << 32) | b;
    };
    for (const auto& t : m.tri)
        for (int e = 0; e < 3; ++e) {
            std::uint32_t a = t[e], b = t[(e + 1) % 3];
            require(a != b, "triangle with repeated vertex");
            require(++directed[key(a, b)] == 1, "edge used twice in the same direction");
        }
    for (const auto& [k, count] : directed) {
        std::uint32_t a = static_cast<std::uint32_t>(k >> 32), b = static_cast<std::uint32_t>(k);
        require(directed.count(key(b, a)) == 1, "open edge");
    }

    // Every vertex referenced, all triangles in one connected piece.
    std::vector<std::uint32_t> parent(nv);
    std::iota(parent.begin(), parent.end(), 0u);
    auto root = [&](std::uint32_t v) {
        while (parent[v] != v) v = parent[v] = parent[parent[v]];
        return v;
    };
    std::vector<bool> used(nv, false);
    for (const auto& t : m.tri)
        for (int e = 0; e < 3; ++e) {
            used[t[e]] = true;
            parent[root(t[e])] = root(t[(e + 1) % 3]);
        }
    require(std::all_of(used.begin(), used.end(), [](bool u) { return u; }), "unreferenced vertex");
    std::size_t pieces = 0;
    for (std::uint32_t v = 0; v < nv; ++v) pieces += root(v) == v;
    require(pieces == 1, "mesh falls apart into " + std::to_string(pieces) + " pieces");

    // Welded: no two vertices at the same position.
    std::vector<Vec3> sorted = m.pos;
    auto less = [](Vec3 a, Vec3 b) {
        return a.x != b.x ? a.x < b.x : a.y != b.y ? a.y < b.y : a.z < b.z;
    };
    std::sort(sorted.begin(), sorted.end(), less);
    for (std::size_t i = 1; i < sorted.size(); ++i)
        require(less(sorted[i - 1], sorted[i]), "two vertices share a position");

    MeshReport r;
    r.minArea = std::numeric_limits<double>::infinity();
    for (const auto& t : m.tri) {
        Vec3 a = m.pos[t[0]], b = m.pos[t[1]], c = m.pos[t[2]];
        r.volume += dot(a, cross(b, c)) / 6.0;
        r.minArea = std::min(r.minArea, 0.5 * length(cross(b - a, c - a)));
    }
    require(r.volume > 0, "surface is inside out");
    require(r.minArea > 1e-9, "degenerate triangle");

    r.lo = r.hi = m.pos[0];
    for (Vec3 p : m.pos) {
        r.lo = {std::min(r.lo.x, p.x), std::min(r.lo.y, p.y), std::min(r.lo.z, p.z)};
        r.hi = {std::max(r.hi.x, p.x), std::max(r.hi.y, p.y), std::max(r.hi.z, p.z)};
    }
    r.euler = static_cast<long>(nv) - static_cast<long>(directed.size() / 2) +
              static_cast<long>(m.tri.size());
    return r;
}

// ---------------------------------------------------------------------------
// Output

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    f.close();
    require(f.good(), "cannot write " + path.string());
}

// The positions as the file holds them: on a grid of 1e-6, the geometry
// the sample has always had, then rounded to singles as the viewer reads
// them. The checks run on exactly these.
std::vector<std::array<float, 3>> quantise(Mesh& m) {
    std::vector<std::array<float, 3>> singles;
    singles.reserve(m.pos.size());
    auto single = [](double v) {
        // + 0.0f turns -0 into 0, which the grid cannot tell apart.
        return static_cast<float>(std::round(v * 1e6) / 1e6) + 0.0f;
    };
    for (Vec3& p : m.pos) {
        singles.push_back({single(p.x), single(p.y), single(p.z)});
        p = {singles.back()[0], singles.back()[1], singles.back()[2]};
    }
    return singles;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sample OUTDIR\n");
        return EXIT_FAILURE;
    }
    std::filesystem::path dir = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    require(!ec, "cannot create " + dir.string() + ": " + ec.message());

    // The grid step sets the triangle count: this one gives about 48k
    // vertices, inside the 16-bit index range, and still resolves the hands.
    constexpr double kStep = 0.056;
    Grid grid = sampleField({-0.75, -1.60, -4.12}, {1.10, 1.60, 4.12}, kStep);
    Mesh man = polygonise(grid);
    const std::vector<std::array<float, 3>> positions = quantise(man);
    MeshReport rep = verify(man);

    writeFile(dir / "man", MeshText(positions, man.tri));
    writeFile(dir / "textyr1.bmp", assets::WarmMetalSphereMap());
    writeFile(dir / "textyr2.bmp", assets::StudioSphereMap());

    std::printf("man: %zu vertices, %zu triangles, volume %.3f, euler %ld\n", man.pos.size(),
                man.tri.size(), rep.volume, rep.euler);
    std::printf("     bounds (%.3f %.3f %.3f) .. (%.3f %.3f %.3f), smallest triangle %.3g\n", rep.lo.x,
                rep.lo.y, rep.lo.z, rep.hi.x, rep.hi.y, rep.hi.z, rep.minArea);
    return EXIT_SUCCESS;
}
