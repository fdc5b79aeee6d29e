#include <algorithm>
#include <sched.h>
#include <thread>

#include "Workers.h"

namespace convert {

std::size_t AvailableProcessors() {
    // The processors this process may run on, which taskset or a container
    // may make fewer than the machine has.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace convert
