#include <algorithm>
#include <bit>
#include <thread>

#include "Workers.h"
#include "win32_api.h"

namespace convert {

std::size_t AvailableProcessors() {
    // The processors of this process's affinity, which may be fewer than
    // the machine has.
    DWORD_PTR process = 0, system = 0;
    if (::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) && process != 0)
        return static_cast<std::size_t>(std::popcount(static_cast<std::uint64_t>(process)));
    return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace convert
