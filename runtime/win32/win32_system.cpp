#include "runtime/system.h"

#include <algorithm>

#include "win32_api.h"

namespace platform {

std::uint64_t AvailablePhysicalMemory() {
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (!::GlobalMemoryStatusEx(&status)) return 0;
    // A 32-bit process runs out of address space before memory.
    return std::min<std::uint64_t>(status.ullAvailPhys, status.ullAvailVirtual);
}

}  // namespace platform
