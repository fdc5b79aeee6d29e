#include "runtime/system.h"

#include <cstdint>

// The x87 control word carried over to the FPCR. That gives the program
// what the word gives it on x86: with every exception masked there and no
// trap enabled here, invalid operations, divisions by zero, overflows and
// underflows give NaNs, infinities, zeros and subnormals instead of faults;
// both round to nearest, ties to even; and neither flushes subnormals,
// since the FPCR's flush-to-zero bit is cleared as SSE's is clear. The
// word's precision field has no counterpart: doubles and singles round to
// their own widths on both processors, and the normals' extended precision
// comes from their own evaluation. Default-NaN mode stays off, so that a
// NaN operand passes through an operation as it does on x86, instead of
// turning into ARM's default NaN, whose sign differs from x86's.

namespace platform {

namespace {

// FPCR fields.
constexpr std::uint64_t kRoundingMode = std::uint64_t{3} << 22;
constexpr std::uint64_t kFlushToZero = std::uint64_t{1} << 24;
constexpr std::uint64_t kDefaultNaN = std::uint64_t{1} << 25;
constexpr std::uint64_t kFlushHalvesToZero = std::uint64_t{1} << 19;
// The alternate handling of later cores (FIZ, AH, NEP): off, as on cores
// without it.
constexpr std::uint64_t kAlternateHandling = 0x7;

// The x87 mask bits (invalid, denormal, zero divide, overflow, underflow,
// precision) and the FPCR trap enables of the same exceptions.
constexpr struct {
    std::uint16_t mask;
    std::uint64_t trap;
} kExceptions[] = {{1 << 0, 1 << 8}, {1 << 1, 1 << 15}, {1 << 2, 1 << 9},
                   {1 << 3, 1 << 10}, {1 << 4, 1 << 11}, {1 << 5, 1 << 12}};

// The FPCR rounding modes for the x87 rounding field's values: nearest,
// down, up, toward zero.
constexpr std::uint64_t kRoundingModes[] = {0, std::uint64_t{2} << 22, std::uint64_t{1} << 22,
                                            std::uint64_t{3} << 22};

// The FPSR's cumulative exception flags.
constexpr std::uint64_t kExceptionFlags = 0x9f;

}  // namespace

void Set8087CW(std::uint16_t controlWord) {
    std::uint64_t status = 0, control = 0;
    asm volatile("mrs %0, fpsr" : "=r"(status));
    asm volatile("msr fpsr, %0" : : "r"(status & ~kExceptionFlags));
    asm volatile("mrs %0, fpcr" : "=r"(control));
    control &= ~(kRoundingMode | kFlushToZero | kDefaultNaN | kFlushHalvesToZero | kAlternateHandling);
    for (const auto& exception : kExceptions) {
        if ((controlWord & exception.mask) == 0) control |= exception.trap;
        else control &= ~exception.trap;
    }
    control |= kRoundingModes[(controlWord >> 10) & 3];
    asm volatile("msr fpcr, %0" : : "r"(control));
}

}  // namespace platform
