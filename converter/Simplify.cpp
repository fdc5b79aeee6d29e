// Simplifying a mesh until its vertices fit the corners' 16 bits.
#include <algorithm>
#include <cmath>
#include <meshoptimizer.h>

#include "Simplify.h"

#include "SimplifyParts.h"

namespace convert {

namespace {

// Each pass starts again from the full mesh with another target; the
// count of vertices kept follows the target closely, so a few suffice.
constexpr int kMaxPasses = 12;
// Aims a little below the limit, as the vertices kept vary with the target.
constexpr double kHeadroom = 0.97;
// The regular simplifier stops short of its target where borders and
// topology allow no further collapse; this far short, it has stalled.
constexpr double kStalled = 1.1;
// Passes go on until the vertices kept come this close to the limit.
constexpr double kCloseEnough = 0.9;

std::size_t UsedVertices(const std::vector<unsigned int>& indices, std::size_t count, std::size_t vertexCount) {
    std::vector<bool> used(vertexCount);
    std::size_t distinct = 0;
    for (std::size_t i = 0; i < count; ++i)
        if (!used[indices[i]]) {
            used[indices[i]] = true;
            ++distinct;
        }
    return distinct;
}

std::size_t WholeTriangles(double indexCount) {
    return std::max<std::size_t>(3, static_cast<std::size_t>(indexCount) / 3 * 3);
}

double Extent(const TTriangleMesh& mesh) {
    return meshopt_simplifyScale(reinterpret_cast<const float*>(mesh.Positions.data()), mesh.Positions.size(),
                                 sizeof(TPosition));
}

// Passes over the whole mesh, each with a target between those that kept
// too few and too many vertices, until one keeps at most maxVertices and
// not far fewer; the best of them becomes the mesh's triangles. The error
// it made, in the model's units.
double SimplifyByPasses(TTriangleMesh& mesh, std::size_t maxVertices, const std::string& file,
                        const TProgress& progress, bool& sloppy) {
    const auto* indices = reinterpret_cast<const unsigned int*>(mesh.Triangles.data());
    const std::size_t indexCount = mesh.Triangles.size() * 3;
    const auto* positions = reinterpret_cast<const float*>(mesh.Positions.data());
    const std::size_t vertexCount = mesh.Positions.size();
    std::vector<unsigned int> kept(indexCount), best;
    std::size_t target = TargetIndexCount(indexCount, kHeadroom * maxVertices / vertexCount);
    // Targets known to keep too little and too many vertices: the next one
    // lies between them.
    std::size_t tooFew = 0, tooMany = indexCount;
    std::size_t bestUsed = 0;
    float bestError = 0;
    for (int pass = 0; pass < kMaxPasses && bestUsed < kCloseEnough * maxVertices; ++pass) {
        if (progress) progress("simplifying", -1);
        float error = 0;
        const std::size_t keptCount =
            sloppy ? meshopt_simplifySloppy(kept.data(), indices, indexCount, positions, vertexCount,
                                            sizeof(TPosition), target, kAnyError, &error)
                   : meshopt_simplify(kept.data(), indices, indexCount, positions, vertexCount, sizeof(TPosition),
                                      target, kAnyError, meshopt_SimplifyLockBorder, &error);
        const std::size_t used = UsedVertices(kept, keptCount, vertexCount);
        if (keptCount > 0 && used <= maxVertices && used > bestUsed) {
            best.assign(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(keptCount));
            bestUsed = used;
            bestError = error;
        }
        if (!sloppy && used > maxVertices && keptCount > target * kStalled) {
            sloppy = true;
            continue;
        }
        (used <= maxVertices ? tooFew : tooMany) = target;
        std::size_t next =
            used == 0 ? 2 * target : WholeTriangles(static_cast<double>(target) * kHeadroom * maxVertices / used);
        if (next <= tooFew || next >= tooMany) next = WholeTriangles((tooFew + tooMany) / 2.0);
        // The simplifier asserts, ending the program, when asked for more
        // than it has.
        target = std::min(next, indexCount);
    }
    if (best.empty())
        throw EConvertError(file, "cannot simplify the model to " + std::to_string(maxVertices) + " vertices");

    const double error = bestError * Extent(mesh);
    mesh.Triangles.resize(best.size() / 3);
    std::copy(best.begin(), best.end(), reinterpret_cast<unsigned int*>(mesh.Triangles.data()));
    DropDegenerateTriangles(mesh);
    DropUnusedVertices(mesh);
    return error;
}

}  // namespace

std::size_t TargetIndexCount(std::size_t indexCount, double share) {
    return std::min(indexCount, WholeTriangles(static_cast<double>(indexCount) * share));
}

std::optional<TSimplifyReport> SimplifyToFit(TTriangleMesh& mesh, std::size_t maxVertices, const std::string& file,
                                             const TProgress& progress, const TSimplifyPlan& plan) {
    if (mesh.Positions.size() <= maxVertices) return std::nullopt;
    TSimplifyReport report;
    report.VerticesBefore = mesh.Positions.size();
    report.TrianglesBefore = mesh.Triangles.size();
    const double extent = Extent(mesh);

    // The parts take a large mesh to about the limit at a fraction of the
    // cost, side by side; the passes over the whole, now much smaller,
    // mesh finish the work where it still has too many vertices. The
    // errors of the two add up at most.
    double error = 0;
    if (mesh.Triangles.size() >= plan.PartsFrom &&
        mesh.Triangles.size() / std::max<std::size_t>(plan.TrianglesPerPart, 1) >= 2) {
        if (progress) progress("simplifying", -1);
        error = SimplifyInParts(mesh, plan.TrianglesPerPart, static_cast<std::size_t>(kHeadroom * maxVertices),
                                plan.Workers);
    }
    if (mesh.Positions.size() > maxVertices) error += SimplifyByPasses(mesh, maxVertices, file, progress, report.Sloppy);
    if (mesh.Triangles.empty())
        throw EConvertError(file, "simplifying to " + std::to_string(maxVertices) + " vertices leaves no triangles");
    report.RelativeError = extent > 0 ? error / extent : 0;
    report.VerticesAfter = mesh.Positions.size();
    report.TrianglesAfter = mesh.Triangles.size();
    return report;
}

}  // namespace convert
