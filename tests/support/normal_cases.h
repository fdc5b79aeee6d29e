// Triangles that tell evaluations of the face normal apart: random ones of
// every kind of coordinate, and those of the classes where a faster or a
// portable evaluation could part from the definition; and their bits. The
// normals' tests and the golden table's generator share them.
#pragma once

#include <array>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "FaceNormalsWide.h"
#include "mesh/Mesh.h"

namespace normalcases {

using Triangle = std::array<TVector3, 3>;

enum class PointKind {
    Decimal,       // as files give them: six decimals in [-5, 5]
    Grid,          // a small dyadic grid, full of exact ties
    AnyMagnitude,  // 24 random bits from 2^-70 to 2^65
    FewBits,       // few significant bits over a narrow span of exponents,
                   // so that sums round on ties and cut-off bits at 64 bits
    AnyBits,       // any bit pattern but a NaN: subnormals, huge values, infinities
    NaNs,          // quiet and signalling NaNs of either sign among other values
    Mixed,         // each coordinate of another kind, chosen at random
};

inline constexpr PointKind kAllKinds[] = {PointKind::Decimal, PointKind::Grid,    PointKind::AnyMagnitude,
                                          PointKind::FewBits, PointKind::AnyBits, PointKind::NaNs,
                                          PointKind::Mixed};

inline const char* KindName(PointKind kind) {
    constexpr const char* kNames[] = {"Decimal", "Grid", "AnyMagnitude", "FewBits", "AnyBits", "NaNs", "Mixed"};
    return kNames[static_cast<int>(kind)];
}

class RandomPoints {
public:
    explicit RandomPoints(std::uint32_t seed = 1234) : random_(seed) {}

    // One random call per statement: the order of the calls within an
    // expression would be the compiler's choice.
    float Coordinate(PointKind kind) {
        switch (kind) {
        case PointKind::Decimal:
            return std::round(Uniform(-5, 5) * 1e6f) / 1e6f;
        case PointKind::Grid: {
            const auto steps = static_cast<float>(Between(-64, 64));
            return std::ldexp(steps, Between(-64, 64) / 8);
        }
        case PointKind::AnyMagnitude: {
            const float significand = std::bit_cast<float>((Bits() & 0x807fffffu) | 0x3f800000u);
            return std::ldexp(significand, Between(-70, 65));
        }
        case PointKind::FewBits: {
            const auto significand = static_cast<float>(Bits() >> Between(8, 31) | 1);
            const float sign = Bits() & 1 ? -1.0f : 1.0f;
            return std::ldexp(sign * significand, Between(-24, 24));
        }
        case PointKind::AnyBits: {
            const float x = std::bit_cast<float>(Bits());
            return std::isnan(x) ? std::copysign(INFINITY, x) : x;
        }
        case PointKind::NaNs: {
            if (Between(0, 2) != 0) return Coordinate(PointKind::AnyBits);
            // A payload of a bit or of many, in the quiet bit's place or below it.
            std::uint32_t payload = Bits() >> Between(9, 31);
            if (Bits() & 1) payload |= 0x400000u;
            const std::uint32_t sign = Bits() & 0x80000000u;
            return std::bit_cast<float>(sign | 0x7f800000u | (payload == 0 ? 1u : payload));
        }
        case PointKind::Mixed:
            return Coordinate(static_cast<PointKind>(Between(0, static_cast<int>(PointKind::Mixed) - 1)));
        }
        return 0;
    }

    TVector3 operator()(PointKind kind) { return {Coordinate(kind), Coordinate(kind), Coordinate(kind)}; }

    Triangle RandomTriangle(PointKind kind) { return {(*this)(kind), (*this)(kind), (*this)(kind)}; }

    // A triangle whose nx is a product on a point halfway between two
    // singles less a term too small for 53 bits to keep but not for 64: a
    // double evaluation ties there, the definition rounds away from the
    // tie. Scaled by a random power of two within the normal range.
    Triangle ComponentTie() {
        // Two odd factors whose product is an odd number of 25 bits.
        const auto a = static_cast<float>(Between(1 << 11, (1 << 12) - 1) * 2 + 1);
        const float low = std::ceil(0x1p24f / a), high = std::floor(0x1p25f / a);
        auto b = static_cast<float>(Between(static_cast<int>(low), static_cast<int>(high)) | 1);
        if (a * static_cast<double>(b) >= 0x1p25) b -= 2;
        // From half a 64-bit unit of a b (a tie there too) to a little
        // less than half a 53-bit one.
        const auto units = static_cast<float>(Between(1, 255));
        const float tiny = std::ldexp(units, Between(-40, -38));
        const int scale = Between(-20, 20);
        // u = A - B, v = B - C with B = 0: nx = uy vz - uz vy = a b - tiny.
        Triangle t{{{0, a, -1}, {0, 0, 0}, {0, tiny, -b}}};
        for (TVector3& p : t)
            for (float& c : p) c = std::ldexp(c, scale);
        return t;
    }

private:
    std::uint32_t Bits() { return bits_(random_); }
    int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    float Uniform(float low, float high) { return std::uniform_real_distribution<float>(low, high)(random_); }

    std::mt19937 random_;
    std::uniform_int_distribution<std::uint32_t> bits_;
};

// Classes where double arithmetic alone would part from the definition.
// A component on a tie only after rounding to 53 bits, as above.
inline constexpr Triangle kComponentTie{{{1, 4097, 0x1p-15f}, {0, 0, 0}, {0, 0x1p-15f, -4097}}};
// A component on an exact tie: 4097^2, an integer past 2^24.
inline constexpr Triangle kExactTie{{{0, 4097, 0}, {0, 0, 0}, {0, 0, -4097}}};
// A root on a tie after rounding to 53 bits: the sum of squares is
// 1024 m^2 + 1 for a midpoint m between two singles.
inline constexpr Triangle kRootTie{{{1, 0, -536941568.0f}, {0, 0, 0}, {0, -1, 185376}}};
// A component of 5 * 2^-150 + 2^-205, just above a midpoint between two
// subnormal singles, which 53 bits put on it.
inline constexpr Triangle kSubnormalTie{{{1, 5 * 0x1p-75f, -0x1p-103f}, {0, 0, 0}, {0, -0x1p-102f, -0x1p-75f}}};

inline constexpr Triangle kTieClasses[] = {kComponentTie, kExactTie, kRootTie, kSubnormalTie};

// Each tie class with its corners in both orders, its axes turned so that
// the tie falls on each component in turn, and scaled by powers of two up
// to the edges of the range of singles and beyond them.
inline std::vector<Triangle> TieTriangles() {
    std::vector<Triangle> triangles;
    for (const Triangle& base : kTieClasses)
        for (const int scale : {0, -80, -40, 17, 40, 52})
            for (int turn = 0; turn < 3; ++turn)
                for (const bool reversed : {false, true}) {
                    Triangle t{};
                    for (int corner = 0; corner < 3; ++corner)
                        for (int axis = 0; axis < 3; ++axis)
                            t[corner][(axis + turn) % 3] = std::ldexp(base[reversed ? 2 - corner : corner][axis], scale);
                    triangles.push_back(t);
                }
    return triangles;
}

// The edges of the ranges: zeros of either sign, subnormals, the largest
// singles, infinities, NaNs made by the differences and given as input.
inline std::vector<Triangle> EdgeTriangles() {
    const float inf = INFINITY, nan = std::bit_cast<float>(0x7fc00000u), max = FLT_MAX;
    const float negativeNaN = std::bit_cast<float>(0xffc12345u), signalling = std::bit_cast<float>(0x7f800123u);
    const float payload = std::bit_cast<float>(0x7fc00001u), negativePayload = std::bit_cast<float>(0xffc00001u);
    return {
        {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}},
        {{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
        {{{-0.0f, -0.0f, -0.0f}, {0, 0, 0}, {-0.0f, 0, -0.0f}}},
        {{{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}},
        // Products beyond the largest single, and below the least.
        {{{0, 0, 0}, {3e19f, 0, 0}, {0, 3e19f, 0}}},
        {{{0, 0, 0}, {1e-30f, 0, 0}, {0, 1e-30f, 0}}},
        {{{0, 0, 0}, {0x1p-149f, 0, 0}, {0, 0x1p-149f, 0}}},
        // A sum of squares just below 2^48, its 64-bit significand all ones.
        {{{0x1.8a9b06p-2f, 0, 16777215}, {0, 0, 0}, {0, -1, 15031.82421875f}}},
        // A root beyond the largest single: the length is infinite.
        {{{0x1.8p64f, 0, 0}, {0, 0, 0}, {0, -0x1p63f, -0x1p63f}}},
        // Differences beyond the largest single.
        {{{max, 0, 0}, {-max, 0, 0}, {0, max, 0}}},
        // Quotients that are subnormal, exact and rounded.
        {{{1, 0, 0}, {0, 0, 0}, {0, -0x1p-140f, -1}}},
        {{{1, 0, 0}, {0, 0, 0}, {0, -5 * 0x1p-140f, -3}}},
        // Infinities, and the NaN of inf - inf.
        {{{0, 0, 0}, {inf, 0, 0}, {0, 1, 0}}},
        {{{-inf, 1, 2}, {3, inf, 4}, {5, 6, -inf}}},
        {{{inf, 0, 0}, {inf, 1, 0}, {0, 0, 1}}},
        // NaNs given as coordinates.
        {{{0, 0, 0}, {nan, 0, 0}, {0, 1, 0}}},
        {{{negativeNaN, 0, 0}, {0, nan, 0}, {0, 1, inf}}},
        {{{signalling, 1, 0}, {nan, 0, 0}, {0, 1, 0}}},
        {{{1, 2, 3}, {negativeNaN, signalling, 4}, {5, 6, 7}}},
        // Two NaNs that differ in their sign alone meet in a product.
        {{{payload, 1, 0}, {0, 0, 0}, {0, negativePayload, 1}}},
    };
}

// The tie triangles, the edges, and that many random component ties.
inline std::vector<Triangle> TiesAndEdges(int componentTies, RandomPoints& random) {
    std::vector<Triangle> triangles = TieTriangles();
    const std::vector<Triangle> edges = EdgeTriangles();
    triangles.insert(triangles.end(), edges.begin(), edges.end());
    for (int i = 0; i < componentTies; ++i) triangles.push_back(random.ComponentTie());
    return triangles;
}

// The wide path of ComputeFaceNormals on or off while it lives.
class WidePath {
public:
    explicit WidePath(bool use) { UseWideFaceNormals(use); }
    ~WidePath() { UseWideFaceNormals(true); }
    WidePath(const WidePath&) = delete;
    WidePath& operator=(const WidePath&) = delete;
};

inline bool SameBits(const TVector3& a, const TVector3& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The bits of the three singles, as hex words.
inline std::string Hex(const TVector3& v) {
    char text[32];
    std::snprintf(text, sizeof text, "%08x %08x %08x", std::bit_cast<unsigned>(v[0]), std::bit_cast<unsigned>(v[1]),
                  std::bit_cast<unsigned>(v[2]));
    return text;
}

inline std::string Hex(const Triangle& t) { return Hex(t[0]) + " " + Hex(t[1]) + " " + Hex(t[2]); }

}  // namespace normalcases
