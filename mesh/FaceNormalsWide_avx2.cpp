#include "FaceNormalsWide.h"

#include <bit>
#include <cstdint>
#include <immintrin.h>

// Only these functions use AVX2; the entry checks for it first.
#define WIDE __attribute__((target("avx2")))

// FaceNormal's double-precision path eight faces at a time, one face per
// float lane: the same IEEE operations on the same operands in the same
// order give each lane the bits that path gives, and the same tie tests
// hand the lanes it cannot vouch for to FaceNormal itself.
//
// Instead of FaceNormal's range tests of each result, a test of the
// inputs: when every coordinate difference is 0 or of a magnitude in
// [2^-40, 2^63], the products are exact multiples of 2^-126 of at most
// 2^126, so every cross-product component, its root of squares and their
// singles lie in the normal range of singles, or are exactly 0. Only ties
// remain to be caught. Where every coordinate of the mesh is 0 or of a
// magnitude in [2^-40, 2^62), every difference is such a one, and the test
// is made once for the mesh instead of once per face.

namespace {

static_assert(sizeof(TMeshVertex) == 24 && offsetof(TMeshVertex, Position) == 0);

constexpr std::size_t kLanes = 8;

// The doubles of float lanes 0-3 and of lanes 4-7.
struct Doubles {
    __m256d low, high;
};

struct Columns {
    __m256 x, y, z;
};

WIDE Doubles Widen(__m256 v) {
    return {_mm256_cvtps_pd(_mm256_castps256_ps128(v)), _mm256_cvtps_pd(_mm256_extractf128_ps(v, 1))};
}

WIDE __m256 Narrow(Doubles d) { return _mm256_set_m128(_mm256_cvtpd_ps(d.high), _mm256_cvtpd_ps(d.low)); }

// a * b - c * d, the products exact in double and the difference rounded once.
WIDE Doubles CrossTerm(__m256 a, __m256 b, __m256 c, __m256 d) {
    const Doubles wa = Widen(a), wb = Widen(b), wc = Widen(c), wd = Widen(d);
    return {_mm256_sub_pd(_mm256_mul_pd(wa.low, wb.low), _mm256_mul_pd(wc.low, wd.low)),
            _mm256_sub_pd(_mm256_mul_pd(wa.high, wb.high), _mm256_mul_pd(wc.high, wd.high))};
}

// The root of x^2 + y^2 + z^2, summed from the left as FaceNormal does.
WIDE __m256d Root(__m256d x, __m256d y, __m256d z) {
    return _mm256_sqrt_pd(_mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(x, x), _mm256_mul_pd(y, y)), _mm256_mul_pd(z, z)));
}

WIDE Doubles Length(__m256 x, __m256 y, __m256 z) {
    const Doubles wx = Widen(x), wy = Widen(y), wz = Widen(z);
    return {Root(wx.low, wy.low, wz.low), Root(wx.high, wy.high, wz.high)};
}

constexpr auto kTie = static_cast<std::int64_t>(kTieBits);

WIDE __m256i ExtraBits(__m256d value) {
    return _mm256_and_si256(_mm256_castpd_si256(value), _mm256_set1_epi64x((std::int64_t{1} << kExtraBits) - 1));
}

// All ones in the lanes where one of the three components lies on a tie.
WIDE __m256i Ties(__m256d x, __m256d y, __m256d z) {
    const __m256i tie = _mm256_set1_epi64x(kTie);
    return _mm256_or_si256(
        _mm256_or_si256(_mm256_cmpeq_epi64(ExtraBits(x), tie), _mm256_cmpeq_epi64(ExtraBits(y), tie)),
        _mm256_cmpeq_epi64(ExtraBits(z), tie));
}

// All ones in the lanes of a root within the margin of a tie.
WIDE __m256i NearTies(__m256d root) {
    constexpr auto kMargin = static_cast<std::int64_t>(kRootTieMargin);
    const __m256i extra = ExtraBits(root);
    return _mm256_and_si256(_mm256_cmpgt_epi64(extra, _mm256_set1_epi64x(kTie - kMargin - 1)),
                            _mm256_cmpgt_epi64(_mm256_set1_epi64x(kTie + kMargin + 1), extra));
}

// The bits of |x| for single lanes: their unsigned order is that of the
// magnitudes, with NaN above infinity.
WIDE __m256i MagnitudeBits(__m256 x) { return _mm256_and_si256(_mm256_castps_si256(x), _mm256_set1_epi32(0x7fffffff)); }

// The greatest and least magnitude in each lane of the singles added. The
// least is kept less one, so that 0 wraps to the greatest and passes.
struct Extremes {
    __m256i greatest, least;

    WIDE Extremes() : greatest(_mm256_setzero_si256()), least(_mm256_set1_epi32(-1)) {}

    WIDE void Add(__m256 x) {
        const __m256i bits = MagnitudeBits(x);
        greatest = _mm256_max_epu32(greatest, bits);
        least = _mm256_min_epu32(least, _mm256_sub_epi32(bits, _mm256_set1_epi32(1)));
    }

    // The lanes where every single added was 0 or of a magnitude in
    // [2^-40, top).
    WIDE unsigned Within(float top) const {
        const __m256i bottom = _mm256_set1_epi32(std::bit_cast<std::int32_t>(0x1p-40f) - 1);
        const __m256i belowTop = _mm256_cmpgt_epi32(_mm256_set1_epi32(std::bit_cast<std::int32_t>(top)), greatest);
        const __m256i aboveBottom = _mm256_cmpeq_epi32(_mm256_max_epu32(least, bottom), least);
        return static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_and_si256(belowTop, aboveBottom))));
    }
};

// Whether every position coordinate is 0 or of a magnitude in [2^-40, 2^62),
// so that every coordinate difference passes the test of the faces.
WIDE bool CoordinatesInRange(const TMeshVertex* vertices, std::size_t count) {
    // Four vertices are 24 floats in three registers; the normals' lanes
    // are set to 1, which passes.
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 positions[3] = {_mm256_castsi256_ps(_mm256_setr_epi32(-1, -1, -1, 0, 0, 0, -1, -1)),
                                 _mm256_castsi256_ps(_mm256_setr_epi32(-1, 0, 0, 0, -1, -1, -1, 0)),
                                 _mm256_castsi256_ps(_mm256_setr_epi32(0, 0, -1, -1, -1, 0, 0, 0))};
    Extremes extremes;
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const auto* floats = reinterpret_cast<const float*>(vertices + i);
        for (int r = 0; r < 3; ++r) extremes.Add(_mm256_blendv_ps(one, _mm256_loadu_ps(floats + 8 * r), positions[r]));
    }
    for (; i < count; ++i) {
        const TVector3& p = vertices[i].Position;
        extremes.Add(_mm256_setr_ps(p[0], p[1], p[2], 1, 1, 1, 1, 1));
    }
    return extremes.Within(0x1p62f) == 0xffu;
}

// The positions of one corner of eight faces as x, y and z columns. Each
// load takes 16 bytes of a vertex: its position and the float after it.
WIDE Columns CornerColumns(const TMeshVertex* vertices, const TMeshFace* faces, int corner) {
    __m256 rows[4];
    for (int j = 0; j < 4; ++j)
        rows[j] = _mm256_loadu2_m128(vertices[faces[j + 4].Corners[corner]].Position.data(),
                                     vertices[faces[j].Corners[corner]].Position.data());
    const __m256 xy01 = _mm256_unpacklo_ps(rows[0], rows[1]), xy23 = _mm256_unpacklo_ps(rows[2], rows[3]);
    const __m256 z01 = _mm256_unpackhi_ps(rows[0], rows[1]), z23 = _mm256_unpackhi_ps(rows[2], rows[3]);
    return {_mm256_shuffle_ps(xy01, xy23, _MM_SHUFFLE(1, 0, 1, 0)),
            _mm256_shuffle_ps(xy01, xy23, _MM_SHUFFLE(3, 2, 3, 2)),
            _mm256_shuffle_ps(z01, z23, _MM_SHUFFLE(1, 0, 1, 0))};
}

void StoreNormal(TVector3& normal, __m128 xyz) {
    _mm_storel_pi(reinterpret_cast<__m64*>(normal.data()), xyz);
    _mm_store_ss(&normal[2], _mm_movehl_ps(xyz, xyz));
}

// The columns turned back into one (x, y, z) row per face.
WIDE void StoreNormals(TMeshFace* faces, __m256 x, __m256 y, __m256 z) {
    const __m256 xy01 = _mm256_unpacklo_ps(x, y), xy23 = _mm256_unpackhi_ps(x, y);
    const __m256 z01 = _mm256_unpacklo_ps(z, z), z23 = _mm256_unpackhi_ps(z, z);
    const __m256 rows[4] = {_mm256_shuffle_ps(xy01, z01, _MM_SHUFFLE(1, 0, 1, 0)),
                            _mm256_shuffle_ps(xy01, z01, _MM_SHUFFLE(3, 2, 3, 2)),
                            _mm256_shuffle_ps(xy23, z23, _MM_SHUFFLE(1, 0, 1, 0)),
                            _mm256_shuffle_ps(xy23, z23, _MM_SHUFFLE(3, 2, 3, 2))};
    for (int j = 0; j < 4; ++j) {
        StoreNormal(faces[j].Normal, _mm256_castps256_ps128(rows[j]));
        StoreNormal(faces[j + 4].Normal, _mm256_extractf128_ps(rows[j], 1));
    }
}

WIDE unsigned LaneBits(__m256i low, __m256i high) {
    return static_cast<unsigned>(_mm256_movemask_pd(_mm256_castsi256_pd(low)) |
                                 _mm256_movemask_pd(_mm256_castsi256_pd(high)) << 4);
}

template <bool kTestDifferences>
WIDE void EightFaceNormals(const TMeshVertex* vertices, TMeshFace* faces) {
    const Columns A = CornerColumns(vertices, faces, 0), B = CornerColumns(vertices, faces, 1),
                  C = CornerColumns(vertices, faces, 2);
    const __m256 ux = _mm256_sub_ps(A.x, B.x), uy = _mm256_sub_ps(A.y, B.y), uz = _mm256_sub_ps(A.z, B.z);
    const __m256 vx = _mm256_sub_ps(B.x, C.x), vy = _mm256_sub_ps(B.y, C.y), vz = _mm256_sub_ps(B.z, C.z);
    unsigned inRange = 0xffu;
    if (kTestDifferences) {
        Extremes extremes;
        for (const __m256 difference : {ux, uy, uz, vx, vy, vz}) extremes.Add(difference);
        inRange = extremes.Within(0x1p63f);
    }
    const Doubles dx = CrossTerm(uy, vz, uz, vy), dy = CrossTerm(uz, vx, ux, vz), dz = CrossTerm(ux, vy, uy, vx);
    const __m256 nx = Narrow(dx), ny = Narrow(dy), nz = Narrow(dz);
    const Doubles root = Length(nx, ny, nz);
    const __m256 rounded = Narrow(root);
    const __m256 len = _mm256_blendv_ps(rounded, _mm256_set1_ps(1.0f),
                                        _mm256_cmp_ps(rounded, _mm256_setzero_ps(), _CMP_EQ_OQ));
    StoreNormals(faces, _mm256_div_ps(nx, len), _mm256_div_ps(ny, len), _mm256_div_ps(nz, len));

    const unsigned redo = (~inRange & 0xffu) |
                          LaneBits(_mm256_or_si256(Ties(dx.low, dy.low, dz.low), NearTies(root.low)),
                                   _mm256_or_si256(Ties(dx.high, dy.high, dz.high), NearTies(root.high)));
    for (unsigned lanes = redo; lanes != 0; lanes &= lanes - 1) {
        TMeshFace& face = faces[std::countr_zero(lanes)];
        FaceNormal(vertices[face.Corners[0]].Position, vertices[face.Corners[1]].Position,
                   vertices[face.Corners[2]].Position, face.Normal);
    }
}

template <bool kTestDifferences>
WIDE void FaceNormalsInSteps(const TMeshVertex* vertices, TMeshFace* faces, std::size_t steps) {
    for (std::size_t i = 0; i < steps; ++i) EightFaceNormals<kTestDifferences>(vertices, faces + i * kLanes);
}

}  // namespace

std::size_t ComputeFaceNormalsWide(const TMeshVertex* vertices, std::size_t vertexCount, TMeshFace* faces,
                                   std::size_t faceCount) {
    const std::size_t steps = faceCount / kLanes;
    // Not even a scan of the vertices for fewer faces than one step takes.
    if (steps == 0 || !__builtin_cpu_supports("avx2")) return 0;
    if (CoordinatesInRange(vertices, vertexCount))
        FaceNormalsInSteps<false>(vertices, faces, steps);
    else
        FaceNormalsInSteps<true>(vertices, faces, steps);
    return steps * kLanes;
}
