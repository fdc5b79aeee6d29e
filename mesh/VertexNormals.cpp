// The vertex normals: the average of the normals of the faces around each
// vertex.
#include <algorithm>
#include <bit>
#include <new>
#include <vector>

#include "mesh/Mesh.h"
#include "runtime/errors.h"

namespace {

// What x86 makes of 0 / 0, its negative "indefinite" NaN. ARM makes a
// positive one, so the vertex normals that divide 0 by 0 are given this
// one explicitly.
const float kIndefinite = std::bit_cast<float>(0xffc00000u);

// A vertex's normal sum and its use count, in one register so that each
// corner costs one addition. The three sums are the very additions of the
// in-place loop of ComputeVertexNormals, in the same order; the count, a
// single, is exact while below 2^24.
using TNormalSum = float __attribute__((vector_size(16)));
constexpr std::size_t kMaxSummedFaces = ((std::size_t{1} << 24) - 1) / 3;

// The vertex normals from sums kept apart from the vertex records, at most
// 1 MiB of them: one aligned addition per corner instead of three and a
// count. False, with nothing done, where there is no memory for the sums.
bool SumVertexNormals(std::vector<TMeshVertex>& vertices, const std::vector<TMeshFace>& faces) {
    std::vector<TNormalSum> sums;
    try {
        sums.assign(std::min(vertices.size(), kNamedVertices), TNormalSum{});
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (const TMeshFace& face : faces) {
        const TNormalSum normal{face.Normal[0], face.Normal[1], face.Normal[2], 1.0f};
        for (const std::uint16_t corner : face.Corners) sums[corner] += normal;
    }
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        const TNormalSum sum = i < sums.size() ? sums[i] : TNormalSum{};
        if (sum[3] == 0.0f) {
            // An unused vertex, whose normal is never drawn: 0 / 0.
            vertices[i].Normal = {kIndefinite, kIndefinite, kIndefinite};
            continue;
        }
        const TNormalSum average = sum / TNormalSum{sum[3], sum[3], sum[3], sum[3]};
        vertices[i].Normal = {average[0], average[1], average[2]};
    }
    return true;
}

}  // namespace

void TGLMesh1::ComputeVertexNormals() {
    if (Faces.size() <= kMaxSummedFaces && SumVertexNormals(Vertices, Faces)) return;
    // In place, counting in UseCounts: for more faces than a single counts
    // exactly, or where there was no memory for the sums.
    platform::AllocateOrFail([&] { UseCounts.assign(Vertices.size(), 0); });
    for (TMeshVertex& vertex : Vertices) vertex.Normal = {0.0f, 0.0f, 0.0f};
    for (const TMeshFace& face : Faces) {
        // A copy, which the stores below cannot alias: the compiler would
        // otherwise load the face normal again after each of them.
        const TVector3 faceNormal = face.Normal;
        for (const std::uint16_t corner : face.Corners) {
            TVector3& normal = Vertices[corner].Normal;
            normal[0] += faceNormal[0];
            normal[1] += faceNormal[1];
            normal[2] += faceNormal[2];
            ++UseCounts[corner];
        }
    }
    for (std::size_t i = 0; i < Vertices.size(); ++i) {
        // An unused vertex, whose normal is never drawn, divides 0 by 0.
        const auto count = static_cast<float>(UseCounts[i]);
        for (float& component : Vertices[i].Normal) component = count == 0.0f ? kIndefinite : component / count;
        UseCounts[i] = 0;
    }
}
