#include "runtime/system.h"

#include <immintrin.h>

namespace platform {

void Set8087CW(std::uint16_t controlWord) {
    asm volatile("fnclex\n\tfldcw %0" : : "m"(controlWord));
    // SSE, which computes the singles and doubles, gets the same exception
    // masks and rounding, which its control register holds in the same
    // order, and neither flushes nor treats subnormals as zero, as the x87
    // unit does not.
    constexpr unsigned kMasks = 0x3F << 7, kRounding = 3 << 13, kFlushToZero = 1 << 15, kSubnormalsAreZero = 1 << 6;
    constexpr unsigned kExceptionFlags = 0x3F;
    const unsigned keep = _mm_getcsr() & ~(kMasks | kRounding | kFlushToZero | kSubnormalsAreZero | kExceptionFlags);
    _mm_setcsr(keep | (controlWord & 0x3Fu) << 7 | (controlWord >> 10 & 3u) << 13);
}

}  // namespace platform
