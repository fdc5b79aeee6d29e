// Process-wide services of the run time: floating-point control, memory.
#pragma once

#include <cstdint>

namespace platform {

// Sets the x87 control word after clearing pending exception flags, and
// masks every SSE exception as well, so faults become infinities and NaNs.
void Set8087CW(std::uint16_t controlWord);

// Bytes of physical memory the process can still take without swapping or
// being killed for lack of memory.
std::uint64_t AvailablePhysicalMemory();

// What the arrays read from one file may take: half of what is available,
// so that a file that claims nearly all of it still leaves room for the
// window system, the GL driver's copy of a texture and other programs,
// instead of getting the process killed for lack of memory.
inline std::uint64_t FileDataMemoryLimit() { return AvailablePhysicalMemory() / 2; }

}  // namespace platform
