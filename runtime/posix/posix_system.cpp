/*
 * Estimates the memory still to be had from the kernel's MemAvailable line, or from the count of
 * free pages where that line cannot be read.
 */
#include "runtime/system.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace platform {

std::uint64_t AvailablePhysicalMemory() {
    // MemAvailable counts reclaimable caches too, unlike _SC_AVPHYS_PAGES.
    if (std::FILE* info = std::fopen("/proc/meminfo", "r")) {
        char line[256];
        unsigned long long kib = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, info))
            found = std::sscanf(line, "MemAvailable: %llu kB", &kib) == 1;
        std::fclose(info);
        if (found) return kib * 1024;
    }
    const long pages = ::sysconf(_SC_AVPHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    // sysconf gives -1 for what it does not know; the result is then 0, which makes
    // FileDataMemoryLimit 0 too.
    return pages > 0 && pageSize > 0 ? static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize) : 0;
}

}  // namespace platform
