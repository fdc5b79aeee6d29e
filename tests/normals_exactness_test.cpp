// FaceNormal's faster paths against the definition, bit for bit: on the
// ties where they could part from it, at the edges of the ranges, on
// random triangles of every kind, and for a mesh on the wide path and the
// one-face path alike.
#include <gtest/gtest.h>
#include <utility>
#include <vector>

#include "mesh/FaceNormalExtended.h"
#include "mesh/Mesh.h"
#include "normal_cases.h"

namespace {

using namespace normalcases;

TVector3 Defined(const Triangle& t) {
    TVector3 normal{};
    FaceNormalExtended(t[0], t[1], t[2], normal);
    return normal;
}

testing::AssertionResult AgreesWithDefinition(const Triangle& t) {
    TVector3 normal{};
    FaceNormal(t[0], t[1], t[2], normal);
    const TVector3 defined = Defined(t);
    if (SameBits(normal, defined)) return testing::AssertionSuccess();
    return testing::AssertionFailure() << Hex(t) << ": " << Hex(normal) << " instead of " << Hex(defined);
}

// What double arithmetic gives without the tests for ties.
TVector3 InDoubleAlone(const Triangle& t) {
    const TVector3 &A = t[0], &B = t[1], &C = t[2];
    const float ux = A[0] - B[0], uy = A[1] - B[1], uz = A[2] - B[2];
    const float vx = B[0] - C[0], vy = B[1] - C[1], vz = B[2] - C[2];
    const auto nx = static_cast<float>(double{uy} * vz - double{uz} * vy);
    const auto ny = static_cast<float>(double{uz} * vx - double{ux} * vz);
    const auto nz = static_cast<float>(double{ux} * vy - double{uy} * vx);
    const auto len = static_cast<float>(std::sqrt(double{nx} * nx + double{ny} * ny + double{nz} * nz));
    return {nx / len, ny / len, nz / len};
}

TEST(FaceNormal, TieClassesPartFromDoubleArithmeticAlone) {
    // Else they would test nothing: an exact tie rounds alike at 53 and at
    // 64 bits, the other classes do not.
    for (const Triangle& t : {kComponentTie, kRootTie, kSubnormalTie})
        EXPECT_FALSE(SameBits(InDoubleAlone(t), Defined(t))) << Hex(t);
}

TEST(FaceNormal, AgreesWithTheDefinitionOnTiesAndEdges) {
    RandomPoints random;
    for (const Triangle& t : TiesAndEdges(20000, random)) ASSERT_TRUE(AgreesWithDefinition(t));
}

TEST(FaceNormal, AgreesWithTheDefinitionOnRandomTriangles) {
    RandomPoints random;
    for (const PointKind kind : kAllKinds) {
        SCOPED_TRACE(KindName(kind));
        for (int i = 0; i < 50000 && !HasFailure(); ++i) EXPECT_TRUE(AgreesWithDefinition(random.RandomTriangle(kind)));
    }
}

// A mesh of faceCount separate triangles of random points of the given
// kinds, with the special ones at the given faces.
TGLMesh1 RandomMesh(const std::vector<PointKind>& kinds, std::size_t faceCount,
                    const std::vector<std::pair<std::size_t, Triangle>>& special) {
    RandomPoints random;
    TGLMesh1 mesh;
    for (std::size_t i = 0; i < 3 * faceCount; ++i) mesh.Vertices.push_back({random(kinds[i / 3 % kinds.size()]), {}});
    for (const auto& [face, triangle] : special)
        for (std::size_t k = 0; k < 3; ++k) mesh.Vertices[3 * face + k].Position = triangle[k];
    for (std::size_t i = 0; i < faceCount; ++i) {
        const auto first = static_cast<std::uint16_t>(3 * i);
        mesh.Faces.push_back({{first, static_cast<std::uint16_t>(first + 1), static_cast<std::uint16_t>(first + 2)}, {}});
    }
    return mesh;
}

// The wide path, where the processor has one, tests the coordinates once
// for the mesh where they are all of ordinary magnitudes, and each face
// otherwise; the one-face path takes every face. The definition's bits on
// every path, in every lane, and for the faces left over at the end.
TEST(ComputeFaceNormals, AgreesWithTheDefinitionOnEveryPath) {
    const std::vector<std::pair<std::size_t, Triangle>> ordinary{
        {0, kComponentTie}, {1, kRootTie}, {14, kComponentTie}, {15, kRootTie}, {20002, kRootTie}};
    std::vector<std::pair<std::size_t, Triangle>> extreme = ordinary;
    extreme.insert(extreme.end(), {{2, kSubnormalTie}, {13, kSubnormalTie}});
    for (const Triangle& t : EdgeTriangles()) extreme.emplace_back(16 + extreme.size(), t);
    const std::vector<PointKind> ordinaryKinds{PointKind::Decimal, PointKind::Grid};
    const std::vector<PointKind> allKinds(std::begin(kAllKinds), std::end(kAllKinds));
    for (const bool wide : {true, false}) {
        const WidePath path(wide);
        for (const auto& [kinds, special] : {std::pair{ordinaryKinds, ordinary}, std::pair{allKinds, extreme}}) {
            TGLMesh1 mesh = RandomMesh(kinds, 20003, special);
            mesh.ComputeFaceNormals();
            for (std::size_t i = 0; i < mesh.Faces.size(); ++i) {
                const TMeshFace& face = mesh.Faces[i];
                const Triangle t{mesh.Vertices[face.Corners[0]].Position, mesh.Vertices[face.Corners[1]].Position,
                                 mesh.Vertices[face.Corners[2]].Position};
                ASSERT_TRUE(SameBits(face.Normal, Defined(t)))
                    << "face " << i << " of " << kinds.size() << " kinds, wide path " << (wide ? "on" : "off");
            }
        }
    }
}

}  // namespace
