// The definition evaluated in integers, for processors whose long double
// is not the x87 format: every product, sum and root rounded to a 64-bit
// significand, ties to even, then to a single, exactly as the x87 unit
// rounds them, and every NaN the one x86-64 gives.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "mesh/FaceNormalExtended.h"

namespace {

using Bits128 = unsigned __int128;

// A number of the x87 format: ±significand × 2^exponent with the
// significand's top bit set, or 0 with a sign; an infinity; or a NaN with
// its 64 significand bits as the x87 unit holds them. Every number met
// here lies between 2^-300 and 2^258, far inside the format's range, so
// its overflow and its own subnormals need no handling.
struct Extended {
    enum class Kind : std::uint8_t { Number, Infinity, NaN };
    Kind kind = Kind::Number;
    bool negative = false;
    int exponent = 0;
    std::uint64_t significand = 0;
};

constexpr std::uint64_t kTopBit = std::uint64_t{1} << 63;
constexpr std::uint64_t kQuietBit = std::uint64_t{1} << 62;
// What x86 gives for an invalid operation: the negative quiet NaN of
// least significand, x87 and SSE alike.
constexpr Extended kIndefinite{Extended::Kind::NaN, true, 0, kTopBit | kQuietBit};
constexpr std::uint32_t kSingleIndefinite = 0xffc00000;

bool IsZero(const Extended& x) { return x.kind == Extended::Kind::Number && x.significand == 0; }

Extended Zero(bool negative) { return {Extended::Kind::Number, negative, 0, 0}; }

Extended Infinity(bool negative) { return {Extended::Kind::Infinity, negative, 0, 0}; }

int LeadingZeros(Bits128 x) {
    const auto high = static_cast<std::uint64_t>(x >> 64);
    return high != 0 ? std::countl_zero(high) : 64 + std::countl_zero(static_cast<std::uint64_t>(x));
}

// ±value × 2^exponent rounded to a 64-bit significand, ties to even.
// Bit 0 of value may stand for nonzero bits cut off below it (a sticky
// bit): the caller then gives more than 65 bits, so that bit 0 lies below
// the halfway bit and only tells a rest of exactly one half from more.
Extended Round(bool negative, Bits128 value, int exponent) {
    if (value == 0) return Zero(negative);
    const int shift = LeadingZeros(value);
    value <<= shift;
    std::uint64_t significand = static_cast<std::uint64_t>(value >> 64);
    const auto rest = static_cast<std::uint64_t>(value);
    exponent += 64 - shift;
    if (rest > kTopBit || (rest == kTopBit && (significand & 1) != 0)) {
        if (++significand == 0) {
            significand = kTopBit;
            ++exponent;
        }
    }
    return {Extended::Kind::Number, negative, exponent, significand};
}

Extended Quiet(Extended nan) {
    nan.significand |= kQuietBit;
    return nan;
}

// The x87 unit's NaN from an operation with a NaN operand: of two NaNs the
// one with the larger significand, of two equal ones the positive. (Its
// operands here are always quiet: they come from SSE differences, which
// quiet a NaN, or from the x87 unit itself.)
Extended PropagatedNaN(const Extended& a, const Extended& b) {
    if (a.kind != Extended::Kind::NaN) return Quiet(b);
    if (b.kind != Extended::Kind::NaN) return Quiet(a);
    const Extended qa = Quiet(a), qb = Quiet(b);
    if (qa.significand != qb.significand) return qa.significand > qb.significand ? qa : qb;
    return qa.negative ? qb : qa;
}

bool EitherNaN(const Extended& a, const Extended& b) {
    return a.kind == Extended::Kind::NaN || b.kind == Extended::Kind::NaN;
}

Extended FromSingle(float x) {
    const auto bits = std::bit_cast<std::uint32_t>(x);
    const bool negative = (bits >> 31) != 0;
    const int field = static_cast<int>((bits >> 23) & 0xff);
    const std::uint32_t fraction = bits & 0x7fffff;
    if (field == 0xff) {
        if (fraction == 0) return Infinity(negative);
        return {Extended::Kind::NaN, negative, 0, kTopBit | std::uint64_t{fraction} << 40};
    }
    if (field == 0) return Round(negative, fraction, -149);
    return Round(negative, fraction | 0x800000, field - 150);
}

// The bits of a nonzero |x| as a single, rounded to nearest with ties to
// even, gradually underflowing below 2^-126 and overflowing to infinity.
std::uint32_t SingleMagnitude(const Extended& x) {
    const int highest = x.exponent + 63;  // the exponent of its top bit
    // The exponent of the single's last bit, and how many of the
    // significand's bits lie below it (at least 40).
    const int last = std::max(highest - 23, -149);
    const int cut = last - x.exponent;
    if (cut > 64) return 0;  // below half the least subnormal
    const Bits128 significand = x.significand;
    auto kept = static_cast<std::uint64_t>(significand >> cut);
    const Bits128 rest = significand & ((Bits128{1} << cut) - 1);
    const Bits128 half = Bits128{1} << (cut - 1);
    if (rest > half || (rest == half && (kept & 1) != 0)) ++kept;
    // Exponent field and fraction at once: a kept 2^24 carries into the
    // exponent, and at the least exponent a kept value below 2^23 is the
    // subnormal it stands for.
    const std::uint64_t bits = (static_cast<std::uint64_t>(last + 149) << 23) + kept;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(bits, 0x7f800000));
}

float ToSingle(const Extended& x) {
    std::uint32_t bits = x.negative ? 0x80000000u : 0;
    if (x.kind == Extended::Kind::NaN) bits |= 0x7f800000 | static_cast<std::uint32_t>(x.significand >> 40 & 0x7fffff);
    else if (x.kind == Extended::Kind::Infinity) bits |= 0x7f800000;
    else if (x.significand != 0) bits |= SingleMagnitude(x);
    return std::bit_cast<float>(bits);
}

Extended Multiply(const Extended& a, const Extended& b) {
    if (EitherNaN(a, b)) return PropagatedNaN(a, b);
    const bool negative = a.negative != b.negative;
    if (a.kind == Extended::Kind::Infinity || b.kind == Extended::Kind::Infinity)
        return IsZero(a) || IsZero(b) ? kIndefinite : Infinity(negative);
    return Round(negative, Bits128{a.significand} * b.significand, a.exponent + b.exponent);
}

Extended Add(const Extended& a, const Extended& b) {
    if (EitherNaN(a, b)) return PropagatedNaN(a, b);
    const bool aInfinite = a.kind == Extended::Kind::Infinity, bInfinite = b.kind == Extended::Kind::Infinity;
    if (aInfinite && bInfinite) return a.negative == b.negative ? a : kIndefinite;
    if (aInfinite || bInfinite) return aInfinite ? a : b;
    if (IsZero(a) || IsZero(b)) return !IsZero(a) ? a : !IsZero(b) ? b : Zero(a.negative && b.negative);
    const bool aLarger = a.exponent > b.exponent || (a.exponent == b.exponent && a.significand >= b.significand);
    const Extended& large = aLarger ? a : b;
    const Extended& small = aLarger ? b : a;
    // The larger significand at bits 126 to 63, leaving room for a carry
    // and 63 bits below it; the smaller one aligned to it, what is shifted
    // out kept as a sticky bit.
    const Bits128 top = Bits128{large.significand} << 63;
    Bits128 aligned = Bits128{small.significand} << 63;
    const int distance = large.exponent - small.exponent;
    if (distance >= 128) {
        aligned = 1;
    } else if (distance > 0) {
        const bool lost = (aligned & ((Bits128{1} << distance) - 1)) != 0;
        aligned = aligned >> distance | Bits128{lost};
    }
    if (large.negative == small.negative) return Round(large.negative, top + aligned, large.exponent - 63);
    // An exact cancellation gives +0, as it does when rounding to nearest.
    if (top == aligned) return Zero(false);
    return Round(large.negative, top - aligned, large.exponent - 63);
}

Extended Subtract(const Extended& a, Extended b) {
    // The NaN rules look at the operand as it is, before its sign changes.
    if (EitherNaN(a, b)) return PropagatedNaN(a, b);
    b.negative = !b.negative;
    return Add(a, b);
}

// floor(√n) for n in [2^126, 2^128 - 2^64], a significand shifted left by
// 63 or 64 bits.
std::uint64_t IntegerSquareRoot(Bits128 n) {
    // A double's root, within 2^12 of the true one, kept below 2^64 where
    // it rounds up to it.
    const double estimate = std::min(std::sqrt(static_cast<double>(n)), 0x1.fffffffffffffp63);
    const auto start = static_cast<std::uint64_t>(estimate);
    // A Newton step never falls below floor(√n), from so near overshoots it
    // by at most 1, and stays below 2^64 for n of this range.
    auto root = static_cast<std::uint64_t>((start + n / start) / 2);
    if (Bits128{root} * root > n) --root;
    return root;
}

// The root of a sum of squares, which is never below +0.
Extended SquareRoot(const Extended& a) {
    if (a.kind == Extended::Kind::NaN) return Quiet(a);
    if (IsZero(a) || a.kind == Extended::Kind::Infinity) return a;
    // A radicand of 127 or 128 bits and an even exponent, so that the
    // integer root has exactly 64 bits.
    const int shift = (a.exponent & 1) != 0 ? 63 : 64;
    const Bits128 radicand = Bits128{a.significand} << shift;
    const std::uint64_t root = IntegerSquareRoot(radicand);
    // A root is never halfway between two integers, so it rounds up exactly
    // when radicand > (root + 1/2)^2, that is when the remainder exceeds root.
    const bool up = radicand - Bits128{root} * root > root;
    return Round(false, Bits128{root} + up, (a.exponent - shift) / 2);
}

// The NaN of an SSE operation on a and b: the first NaN operand, quieted,
// or the negative default NaN of an invalid operation, where ARM would
// give a positive one.
float SingleNaN(float a, float b) {
    for (const float operand : {a, b})
        if (std::isnan(operand)) return std::bit_cast<float>(std::bit_cast<std::uint32_t>(operand) | 0x400000);
    return std::bit_cast<float>(kSingleIndefinite);
}

float SingleDifference(float a, float b) {
    const float difference = a - b;
    return std::isnan(difference) ? SingleNaN(a, b) : difference;
}

// The definition's quotients are single divisions, as on x86 (see there).
float SingleQuotient(float a, float b) {
    const float quotient = a / b;
    return std::isnan(quotient) ? SingleNaN(a, b) : quotient;
}

// One component of the cross product, a b - c d, as a single.
float CrossTerm(const Extended& a, const Extended& b, const Extended& c, const Extended& d) {
    return ToSingle(Subtract(Multiply(a, b), Multiply(c, d)));
}

}  // namespace

// All of it in one body: the steps are small, and their calls and returns
// cost more than the steps themselves, most of all under an emulator,
// where every return is a lookup of the code to go on with.
[[gnu::flatten]] void FaceNormalSoft(const TVector3& A, const TVector3& B, const TVector3& C, TVector3& normal) {
    const Extended ux = FromSingle(SingleDifference(A[0], B[0])), uy = FromSingle(SingleDifference(A[1], B[1])),
                   uz = FromSingle(SingleDifference(A[2], B[2]));
    const Extended vx = FromSingle(SingleDifference(B[0], C[0])), vy = FromSingle(SingleDifference(B[1], C[1])),
                   vz = FromSingle(SingleDifference(B[2], C[2]));
    const float nx = CrossTerm(uy, vz, uz, vy), ny = CrossTerm(uz, vx, ux, vz), nz = CrossTerm(ux, vy, uy, vx);
    const Extended ex = FromSingle(nx), ey = FromSingle(ny), ez = FromSingle(nz);
    float len = ToSingle(SquareRoot(Add(Add(Multiply(ex, ex), Multiply(ey, ey)), Multiply(ez, ez))));
    if (len == 0.0f) len = 1.0f;
    normal = {SingleQuotient(nx, len), SingleQuotient(ny, len), SingleQuotient(nz, len)};
}
