// Cleaning, turning and fitting the mesh. Every turn here is a signed
// permutation of the axes, so positions keep their exact values.
#include <algorithm>
#include <cmath>
#include <limits>
#include <meshoptimizer.h>

#include "converter/Convert.h"

namespace convert {

namespace {

static_assert(sizeof(TTriangle) == 3 * sizeof(unsigned int), "meshoptimizer reads triangles as flat indices");
static_assert(sizeof(TPosition) == 3 * sizeof(float));

unsigned int* Indices(TTriangleMesh& mesh) { return reinterpret_cast<unsigned int*>(mesh.Triangles.data()); }

// a x b for two axis directions that differ in index.
TAxis Cross(TAxis a, TAxis b) {
    const int index = 3 - a.Index - b.Index;
    const bool cyclic = (a.Index + 1) % 3 == b.Index;
    return {index, a.Sign * b.Sign * (cyclic ? 1 : -1)};
}

bool HasExtension(const std::string& path, std::string_view extension) {
    std::string actual = std::filesystem::path(path).extension().string();
    std::transform(actual.begin(), actual.end(), actual.begin(), [](unsigned char c) { return std::tolower(c); });
    return actual == extension;
}

using TBox = std::array<std::array<double, 3>, 2>;  // lowest, highest

TBox BoundingBox(const TTriangleMesh& mesh) {
    TBox box{{{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
               std::numeric_limits<double>::infinity()},
              {-std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
               -std::numeric_limits<double>::infinity()}}};
    for (const TPosition& p : mesh.Positions)
        for (int i = 0; i < 3; ++i) {
            box[0][i] = std::min<double>(box[0][i], p[i]);
            box[1][i] = std::max<double>(box[1][i], p[i]);
        }
    return box;
}

using TVector = std::array<double, 3>;

TVector Minus(const TPosition& p, const TVector& origin) {
    return {p[0] - origin[0], p[1] - origin[1], p[2] - origin[2]};
}

TVector Minus(const TPosition& p, const TPosition& origin) {
    return Minus(p, TVector{origin[0], origin[1], origin[2]});
}

TVector Cross(const TVector& u, const TVector& v) {
    return {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
}

TVector Centre(const TBox& box) {
    return {(box[0][0] + box[1][0]) / 2, (box[0][1] + box[1][1]) / 2, (box[0][2] + box[1][2]) / 2};
}

// Six times the volume the triangles enclose, taken about the centre so
// that far-off models keep their precision: positive where faces point out.
double SignedVolume6(const TTriangleMesh& mesh, const TVector& centre) {
    double volume = 0;
    for (const TTriangle& t : mesh.Triangles) {
        const TVector a = Minus(mesh.Positions[t[0]], centre);
        const TVector bc = Cross(Minus(mesh.Positions[t[1]], centre), Minus(mesh.Positions[t[2]], centre));
        volume += a[0] * bc[0] + a[1] * bc[1] + a[2] * bc[2];
    }
    return volume;
}

}  // namespace

void DropUnusedVertices(TTriangleMesh& mesh) {
    const std::size_t used =
        meshopt_optimizeVertexFetch(mesh.Positions.data(), Indices(mesh), mesh.Triangles.size() * 3,
                                    mesh.Positions.data(), mesh.Positions.size(), sizeof(TPosition));
    mesh.Positions.resize(used);
}

std::optional<TAxis> ParseAxis(std::string_view text) {
    const bool negative = text.size() == 2 && text[0] == '-';
    if (negative) text.remove_prefix(1);
    if (text.size() != 1 || text[0] < 'x' || text[0] > 'z') return std::nullopt;
    return TAxis{text[0] - 'x', negative ? -1 : 1};
}

TFrame FrameForUp(TAxis up) {
    // The model's right side: +X, or +Y where X is up or down.
    const TAxis right = up.Index == 0 ? TAxis{1, 1} : TAxis{0, 1};
    return {up, Cross(right, up)};
}

TFrame ModelFrame(const std::string& path, const std::optional<TFrame>& declared, std::optional<TAxis> upOverride) {
    if (upOverride) return FrameForUp(*upOverride);
    if (declared) return *declared;
    return FrameForUp(HasExtension(path, ".stl") ? TAxis{2, 1} : TAxis{1, 1});
}

std::size_t DropDegenerateTriangles(TTriangleMesh& mesh) {
    const std::size_t before = mesh.Triangles.size();
    std::erase_if(mesh.Triangles, [](const TTriangle& t) { return t[0] == t[1] || t[1] == t[2] || t[2] == t[0]; });
    return before - mesh.Triangles.size();
}

bool AllFinite(const TTriangleMesh& mesh) {
    return std::all_of(mesh.Positions.begin(), mesh.Positions.end(), [](const TPosition& p) {
        return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
    });
}

void RotateToViewer(TTriangleMesh& mesh, TFrame frame) {
    // (front, right, up) is right-handed like (x, y, z), so this is a turn.
    const TAxis right = Cross(frame.Up, frame.Front);
    const std::array<TAxis, 3> source{frame.Front, right, frame.Up};
    for (TPosition& p : mesh.Positions) {
        const TPosition old = p;
        for (int i = 0; i < 3; ++i) p[i] = source[i].Sign < 0 ? -old[source[i].Index] : old[source[i].Index];
    }
}

void ReverseWinding(TTriangleMesh& mesh) {
    for (TTriangle& t : mesh.Triangles) std::swap(t[1], t[2]);
}

bool IsClosed(const TTriangleMesh& mesh) {
    std::vector<std::uint64_t> edges;
    edges.reserve(mesh.Triangles.size() * 3);
    for (const TTriangle& t : mesh.Triangles)
        for (int k = 0; k < 3; ++k) edges.push_back(std::uint64_t{t[k]} << 32 | t[(k + 1) % 3]);
    std::sort(edges.begin(), edges.end());
    if (std::adjacent_find(edges.begin(), edges.end()) != edges.end()) return false;
    return std::all_of(edges.begin(), edges.end(), [&](std::uint64_t edge) {
        return std::binary_search(edges.begin(), edges.end(), edge << 32 | edge >> 32);
    });
}

bool TurnRightSideOut(TTriangleMesh& mesh) {
    const TVector centre = Centre(BoundingBox(mesh));
    // The volume first: it is cheap, and most models have it positive.
    if (SignedVolume6(mesh, centre) >= 0 || !IsClosed(mesh)) return false;
    ReverseWinding(mesh);
    return true;
}

bool FaceFlatModelToViewer(TTriangleMesh& mesh) {
    if (mesh.Positions.empty()) return false;
    const TBox box = BoundingBox(mesh);
    std::array<double, 3> extent{};
    for (int i = 0; i < 3; ++i) extent[i] = box[1][i] - box[0][i];
    const int thin = static_cast<int>(std::min_element(extent.begin(), extent.end()) - extent.begin());
    const double largest = *std::max_element(extent.begin(), extent.end());
    if (!(extent[thin] < kFlatRatio * largest)) return false;

    // The side the faces show: the sum of their area vectors.
    double facing = 0;
    for (const TTriangle& t : mesh.Triangles) {
        const auto& a = mesh.Positions[t[0]];
        facing += Cross(Minus(mesh.Positions[t[1]], a), Minus(mesh.Positions[t[2]], a))[thin];
    }
    const TAxis front{thin, facing < 0 ? -1 : 1};
    if (front == TAxis{0, 1}) return false;
    // Up stays up where the front lies in the horizontal plane; a model
    // lying flat is stood up about the screen's horizontal axis.
    const TAxis up = thin == 2 ? TAxis{0, -front.Sign} : TAxis{2, 1};
    RotateToViewer(mesh, {up, front});
    return true;
}

void FitToView(TTriangleMesh& mesh, double radius) {
    if (mesh.Positions.empty()) return;
    const TVector centre = Centre(BoundingBox(mesh));
    double farthest = 0;
    for (const TPosition& p : mesh.Positions) {
        const TVector d = Minus(p, centre);
        farthest = std::max(farthest, d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    }
    farthest = std::sqrt(farthest);
    const double scale = farthest > 0 ? radius / farthest : 1.0;
    for (TPosition& p : mesh.Positions) {
        const TVector d = Minus(p, centre);
        p = {static_cast<float>(d[0] * scale), static_cast<float>(d[1] * scale), static_cast<float>(d[2] * scale)};
    }
}

}  // namespace convert
