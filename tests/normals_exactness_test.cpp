// The normal's fast evaluation against its definition at extended
// precision, bit for bit, including the ties where the two can part.
#include <bit>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <random>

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

TEST(FaceNormal, AgreesWithExtendedPrecisionOnRandomTriangles) {
    std::mt19937 random(1234);
    // Decimals as files give them, small dyadic grids full of exact ties,
    // and raw bit patterns of every magnitude.
    std::uniform_real_distribution<float> decimal(-5, 5);
    std::uniform_int_distribution<int> grid(-64, 64), scale(-140, 130);
    std::uniform_int_distribution<std::uint32_t> bits;
    const auto point = [&](int kind) {
        TVector3 p{};
        for (float& c : p) {
            if (kind == 0) c = std::round(decimal(random) * 1e6f) / 1e6f;
            else if (kind == 1) c = std::ldexp(static_cast<float>(grid(random)), grid(random) / 8);
            else c = std::ldexp(std::bit_cast<float>((bits(random) & 0x807fffffu) | 0x3f800000u), scale(random) / 2);
        }
        return p;
    };
    for (int i = 0; i < 300000; ++i) {
        const int kind = i % 3;
        ExpectDefined(point(kind), point(kind), point(kind));
        if (HasFailure()) return;
    }
}

}  // namespace
