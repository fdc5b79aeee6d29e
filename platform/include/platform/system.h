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

}  // namespace platform
