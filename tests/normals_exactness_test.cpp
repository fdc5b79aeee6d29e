// The normal's fast evaluation against its definition at extended
// precision, bit for bit, including the ties where the two can part.
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <utility>
#include <vector>

#include "mesh/Mesh.h"

namespace {

using Extended = long double;

TVector3 Defined(const TVector3& A, const TVector3& B, const TVector3& C) {
    const float ux = A[0] - B[0], uy = A[1] - B[1], uz = A[2] - B[2];
    const float vx = B[0] - C[0], vy = B[1] - C[1], vz = B[2] - C[2];
    const float nx = static_cast<float>(Extended{uy} * vz - Extended{uz} * vy);
    const float ny = static_cast<float>(Extended{uz} * vx - Extended{ux} * vz);
    const float nz = static_cast<float>(Extended{ux} * vy - Extended{uy} * vx);
    float len = static_cast<float>(std::sqrt(Extended{nx} * nx + Extended{ny} * ny + Extended{nz} * nz));
    if (len == 0.0f) len = 1.0f;
    return {static_cast<float>(Extended{nx} / len), static_cast<float>(Extended{ny} / len),
            static_cast<float>(Extended{nz} / len)};
}

bool SameBits(const TVector3& a, const TVector3& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void ExpectDefined(const TVector3& A, const TVector3& B, const TVector3& C) {
    TVector3 normal{};
    FaceNormal(A, B, C, normal);
    const TVector3 defined = Defined(A, B, C);
    EXPECT_TRUE(SameBits(normal, defined))
        << "(" << A[0] << " " << A[1] << " " << A[2] << ") (" << B[0] << " " << B[1] << " " << B[2] << ") ("
        << C[0] << " " << C[1] << " " << C[2] << "): " << normal[0] << " " << normal[1] << " " << normal[2]
        << " instead of " << defined[0] << " " << defined[1] << " " << defined[2];
}

TEST(FaceNormal, TiesDecidedAsAtExtendedPrecision) {
    // nx = 4097 * 4097 + 2^-30 lies just above a point halfway between two
    // singles; rounded first to 53 bits it would fall on it and tie to even.
    const float tiny = std::ldexp(1.0f, -15);
    const TVector3 A{1, 4097, tiny}, B{0, 0, 0}, C{0, tiny, -4097};
    const double nxInDouble = 4097.0 * 4097.0 + std::ldexp(1.0, -30);
    ASSERT_NE(static_cast<float>(nxInDouble), static_cast<float>(Extended{4097} * 4097 + std::ldexp(1.0L, -30)))
        << "the case must tell the two roundings apart";
    ExpectDefined(A, B, C);
    ExpectDefined(C, B, A);
    // Exact ties (integers past 2^24) and values beyond the range of singles.
    ExpectDefined({0, 4097, 0}, {0, 0, 0}, {0, 0, -4097});
    ExpectDefined({0, 0, 0}, {3e19f, 0, 0}, {0, 3e19f, 0});
    ExpectDefined({0, 0, 0}, {1e-30f, 0, 0}, {0, 1e-30f, 0});
    ExpectDefined({0, 0, 0}, {INFINITY, 0, 0}, {0, 1, 0});
    ExpectDefined({0, 0, 0}, {NAN, 0, 0}, {0, 1, 0});
}

// Decimals as files give them, small dyadic grids full of exact ties, and
// raw bit patterns of every magnitude.
class RandomPoints {
public:
    TVector3 operator()(int kind) {
        TVector3 p{};
        for (float& c : p) {
            if (kind == 0) c = std::round(decimal(random) * 1e6f) / 1e6f;
            else if (kind == 1) c = std::ldexp(static_cast<float>(grid(random)), grid(random) / 8);
            else c = std::ldexp(std::bit_cast<float>((bits(random) & 0x807fffffu) | 0x3f800000u), scale(random) / 2);
        }
        return p;
    }

private:
    std::mt19937 random{1234};
    std::uniform_real_distribution<float> decimal{-5, 5};
    std::uniform_int_distribution<int> grid{-64, 64}, scale{-140, 130};
    std::uniform_int_distribution<std::uint32_t> bits;
};

TEST(FaceNormal, AgreesWithExtendedPrecisionOnRandomTriangles) {
    RandomPoints point;
    for (int i = 0; i < 300000; ++i) {
        const int kind = i % 3;
        ExpectDefined(point(kind), point(kind), point(kind));
        if (HasFailure()) return;
    }
}

using Triangle = std::array<TVector3, 3>;

// Triangles where double arithmetic alone would part from the definition.
// A component on a tie only after rounding to 53 bits, as above.
const Triangle kComponentTie{{{1, 4097, 0x1p-15f}, {0, 0, 0}, {0, 0x1p-15f, -4097}}};
// A root on a tie after rounding to 53 bits: the sum of squares is
// 1024 m^2 + 1 for a midpoint m between two singles.
const Triangle kRootTie{{{1, 0, -536941568.0f}, {0, 0, 0}, {0, -1, 185376}}};
// A component of 5 * 2^-150 + 2^-205, just above a midpoint between two
// subnormal singles, which 53 bits put on it.
const Triangle kSubnormalTie{{{1, 5 * 0x1p-75f, -0x1p-103f}, {0, 0, 0}, {0, -0x1p-102f, -0x1p-75f}}};

// A mesh of faceCount separate triangles of random points of the given
// kinds, with the special ones at the given faces.
TGLMesh1 RandomMesh(int kinds, std::size_t faceCount, const std::vector<std::pair<std::size_t, Triangle>>& special) {
    RandomPoints point;
    TGLMesh1 mesh;
    for (std::size_t i = 0; i < 3 * faceCount; ++i)
        mesh.Vertices.push_back({point(static_cast<int>(i / 3 % static_cast<std::size_t>(kinds))), {}});
    for (const auto& [face, triangle] : special)
        for (std::size_t k = 0; k < 3; ++k) mesh.Vertices[3 * face + k].Position = triangle[k];
    for (std::size_t i = 0; i < faceCount; ++i) {
        const auto first = static_cast<std::uint16_t>(3 * i);
        mesh.Faces.push_back({{first, static_cast<std::uint16_t>(first + 1), static_cast<std::uint16_t>(first + 2)}, {}});
    }
    return mesh;
}

// A mesh's face normals are computed several at a time where the processor
// allows, with a lighter test where all coordinates are of ordinary
// magnitudes: the defined bits on every path, in every lane, and for the
// faces left over at the end.
TEST(ComputeFaceNormals, AgreesWithExtendedPrecisionOnEveryFace) {
    const std::vector<std::pair<std::size_t, Triangle>> ordinary{
        {0, kComponentTie}, {1, kRootTie}, {14, kComponentTie}, {15, kRootTie}, {20002, kRootTie}};
    std::vector<std::pair<std::size_t, Triangle>> extreme = ordinary;
    extreme.insert(extreme.end(), {{2, kSubnormalTie}, {13, kSubnormalTie}});
    for (const auto& [kinds, special] : {std::pair{2, ordinary}, std::pair{3, extreme}}) {
        TGLMesh1 mesh = RandomMesh(kinds, 20003, special);
        mesh.ComputeFaceNormals();
        for (std::size_t i = 0; i < mesh.Faces.size(); ++i) {
            const TMeshFace& face = mesh.Faces[i];
            const TVector3 defined = Defined(mesh.Vertices[face.Corners[0]].Position,
                                             mesh.Vertices[face.Corners[1]].Position,
                                             mesh.Vertices[face.Corners[2]].Position);
            ASSERT_TRUE(SameBits(face.Normal, defined)) << "face " << i << ", " << kinds << " kinds of points";
        }
    }
}

}  // namespace
