// Process-wide services of the run time: floating-point control, memory,
// time.
#pragma once

#include <cstdint>

namespace platform {

// Sets up floating point as the x87 control word says, after clearing the
// pending exception flags: masked exceptions give infinities and NaNs
// instead of faults, and results round as its rounding field says. On x86
// the word goes to the x87 unit, and every SSE exception is masked too;
// elsewhere the processor's own controls get the same meaning, and the
// precision field, which they lack, is left to the code that needs extended
// precision.
void Set8087CW(std::uint16_t controlWord);

// Bytes of physical memory the process can still take without swapping or
// being killed for lack of memory.
std::uint64_t AvailablePhysicalMemory();

// What the arrays read from one file may take: half of what is available,
// so that a file that claims nearly all of it still leaves room for the
// window system, the GL driver's copy of a texture and other programs,
// instead of getting the process killed for lack of memory.
inline std::uint64_t FileDataMemoryLimit() { return AvailablePhysicalMemory() / 2; }

// Milliseconds since the system started, wrapping at 2^32.
std::uint32_t GetTickCount();

}  // namespace platform
