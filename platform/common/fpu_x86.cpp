/*
 * Sets the calling thread's x87 and SSE floating-point control state.
 */
#include "platform/system.h"

#include <immintrin.h>

namespace platform {

void Set8087CW(std::uint16_t controlWord) {
    // Flags go first: one left pending could fault once unmasked.
    asm volatile("fnclex\n\tfldcw %0" : : "m"(controlWord));
    constexpr unsigned kAllExceptionMasks = 0x1F80;
    constexpr unsigned kExceptionFlags = 0x3F;
    _mm_setcsr((_mm_getcsr() | kAllExceptionMasks) & ~kExceptionFlags);
}

}  // namespace platform
