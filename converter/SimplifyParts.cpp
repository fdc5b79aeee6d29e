// What simplifying in parts guarantees. A part's triangles that touch a
// vertex a later part also uses stay as they are; the others, its inner
// triangles, are simplified as a mesh of their own with their border
// locked, and meshoptimizer neither removes a locked vertex nor loses a
// border edge. So every vertex on a cut stays, and along every cut the
// triangles of one side stay whole: the parts meet edge to edge as before.
// Locking the cut alone is not enough: the parts on both sides of it may
// then each fold a triangle over the same three vertices of the cut, and
// the edge between two of them ends up in four triangles.
#include "SimplifyParts.h"

#include <algorithm>
#include <limits>
#include <meshoptimizer.h>
#include <span>
#include <tuple>

#include "Workers.h"

namespace convert {

namespace {

constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
// Fewer triangles than this are not worth another thread.
constexpr std::size_t kSerialTriangles = 1 << 16;

struct TCentre {
    std::array<float, 3> At;
    std::uint32_t Triangle;
};

std::vector<TCentre> Centres(const TTriangleMesh& mesh, std::size_t workers) {
    std::vector<TCentre> centres(mesh.Triangles.size());
    const std::size_t shares = std::clamp<std::size_t>(workers, 1, centres.size() / kSerialTriangles + 1);
    ForEachIndex(shares, shares, [&](std::size_t share) {
        for (std::size_t t = centres.size() * share / shares; t < centres.size() * (share + 1) / shares; ++t) {
            const TTriangle& triangle = mesh.Triangles[t];
            for (int i = 0; i < 3; ++i)
                centres[t].At[i] = static_cast<float>((double{mesh.Positions[triangle[0]][i]} +
                                                       mesh.Positions[triangle[1]][i] +
                                                       mesh.Positions[triangle[2]][i]) /
                                                      3);
            centres[t].Triangle = static_cast<std::uint32_t>(t);
        }
    });
    return centres;
}

int LongestSide(std::span<const TCentre> centres) {
    std::array<float, 3> lowest = centres.front().At, highest = centres.front().At;
    for (const TCentre& centre : centres)
        for (int i = 0; i < 3; ++i) {
            lowest[i] = std::min(lowest[i], centre.At[i]);
            highest[i] = std::max(highest[i], centre.At[i]);
        }
    int longest = 0;
    for (int i = 1; i < 3; ++i)
        if (double{highest[i]} - lowest[i] > double{highest[longest]} - lowest[longest]) longest = i;
    return longest;
}

// Gives the triangles of centres the parts first ... first + parts - 1:
// each cut goes across the longest side of their box, with as many
// triangles on either side as parts. Ties go by the triangle's number, so
// the parts depend on nothing but the mesh; the two sides of a cut are
// split side by side, each in a range of its own.
void Split(std::span<TCentre> centres, std::uint32_t first, std::size_t parts, std::vector<std::uint32_t>& partOf,
           std::size_t workers) {
    if (parts == 1 || centres.empty()) {
        for (const TCentre& centre : centres) partOf[centre.Triangle] = first;
        return;
    }
    const int side = LongestSide(centres);
    const std::size_t before = parts / 2;
    const std::size_t cut = centres.size() * before / parts;
    std::nth_element(centres.begin(), centres.begin() + static_cast<std::ptrdiff_t>(cut), centres.end(),
                     [side](const TCentre& a, const TCentre& b) {
                         return std::tie(a.At[side], a.Triangle) < std::tie(b.At[side], b.Triangle);
                     });
    const std::size_t beforeWorkers = std::max<std::size_t>(workers / 2, 1);
    const bool apart = workers > 1 && centres.size() > kSerialTriangles;
    ForEachIndex(2, apart ? 2 : 1, [&](std::size_t half) {
        if (half == 0)
            Split(centres.first(cut), first, before, partOf, beforeWorkers);
        else
            Split(centres.subspan(cut), first + static_cast<std::uint32_t>(before), parts - before, partOf,
                  std::max<std::size_t>(workers - beforeWorkers, 1));
    });
}

std::vector<std::uint32_t> Partition(const TTriangleMesh& mesh, std::size_t parts, std::size_t workers) {
    std::vector<TCentre> centres = Centres(mesh, workers);
    std::vector<std::uint32_t> partOf(mesh.Triangles.size());
    Split(centres, 0, parts, partOf, workers);
    return partOf;
}

struct TPartResult {
    std::vector<TTriangle> Triangles;
    double Error = 0;  // in the model's units
};

// Simplifies a part's inner triangles as a mesh of their own, so that the
// work grows with the part and not with the whole. localIndex holds kNone
// for every vertex of them; no two parts' inner triangles share a vertex,
// so each part writes entries of its own.
TPartResult SimplifyInner(const TTriangleMesh& mesh, std::span<const std::uint32_t> triangles, double share,
                          std::vector<std::uint32_t>& localIndex) {
    TPartResult result;
    if (triangles.empty()) return result;
    std::vector<std::uint32_t> meshVertex;
    std::vector<TPosition> positions;
    std::vector<unsigned int> indices;
    indices.reserve(3 * triangles.size());
    for (const std::uint32_t t : triangles)
        for (const std::uint32_t vertex : mesh.Triangles[t]) {
            if (localIndex[vertex] == kNone) {
                localIndex[vertex] = static_cast<std::uint32_t>(meshVertex.size());
                meshVertex.push_back(vertex);
                positions.push_back(mesh.Positions[vertex]);
            }
            indices.push_back(localIndex[vertex]);
        }

    const auto* coordinates = reinterpret_cast<const float*>(positions.data());
    std::vector<unsigned int> kept(indices.size());
    float error = 0;
    kept.resize(meshopt_simplify(kept.data(), indices.data(), indices.size(), coordinates, positions.size(),
                                 sizeof(TPosition), TargetIndexCount(indices.size(), share), kAnyError,
                                 meshopt_SimplifyLockBorder, &error));
    result.Error = double{error} * meshopt_simplifyScale(coordinates, positions.size(), sizeof(TPosition));
    result.Triangles.reserve(kept.size() / 3);
    for (std::size_t i = 0; i < kept.size(); i += 3)
        result.Triangles.push_back({meshVertex[kept[i]], meshVertex[kept[i + 1]], meshVertex[kept[i + 2]]});
    return result;
}

}  // namespace

double SimplifyInParts(TTriangleMesh& mesh, std::size_t parts, double share, std::size_t workers) {
    const std::vector<std::uint32_t> partOf = Partition(mesh, parts, workers);
    std::vector<std::uint32_t> lastPart(mesh.Positions.size(), 0);
    for (std::size_t t = 0; t < mesh.Triangles.size(); ++t)
        for (const std::uint32_t vertex : mesh.Triangles[t]) lastPart[vertex] = std::max(lastPart[vertex], partOf[t]);

    TTriangles kept;
    std::vector<std::vector<std::uint32_t>> inner(parts);
    for (std::size_t t = 0; t < mesh.Triangles.size(); ++t) {
        const TTriangle& triangle = mesh.Triangles[t];
        const bool onCut = std::any_of(triangle.begin(), triangle.end(),
                                       [&](std::uint32_t vertex) { return lastPart[vertex] > partOf[t]; });
        if (onCut)
            kept.push_back(triangle);
        else
            inner[partOf[t]].push_back(static_cast<std::uint32_t>(t));
    }

    std::vector<std::uint32_t> localIndex(mesh.Positions.size(), kNone);
    std::vector<TPartResult> results(parts);
    ForEachIndex(parts, workers,
                 [&](std::size_t part) { results[part] = SimplifyInner(mesh, inner[part], share, localIndex); });

    double error = 0;
    for (const TPartResult& result : results) {
        kept.insert(kept.end(), result.Triangles.begin(), result.Triangles.end());
        error = std::max(error, result.Error);
    }
    mesh.Triangles = std::move(kept);
    DropUnusedVertices(mesh);
    return error;
}

}  // namespace convert
