// Running independent pieces of work side by side on the machine's
// processors. Results go to slots of their own, so what the threads make
// never depends on how many there are.
#pragma once

#include <cstddef>
#include <functional>

namespace convert {

// The processors this process may run on, at least 1: the stages that
// work side by side use this many threads unless told otherwise. What they
// make never depends on the number.
std::size_t AvailableProcessors();

// Calls work(i) once for every i below count, on up to workers threads,
// the calling one among them, and returns when all calls have ended. An
// exception from a call stops the handing out of further work and is
// thrown again here.
void ForEachIndex(std::size_t count, std::size_t workers, const std::function<void(std::size_t)>& work);

// Zeroes size bytes at data on up to workers threads, each a piece of
// its own. Fresh memory that is then filled by one thread, as from a pipe,
// or in scattered order by many, finds its pages already there: faulted
// in side by side, and by contiguous pieces rather than by every thread
// everywhere, whose faults then wait on each other's page-table locks.
void ClearSideBySide(void* data, std::size_t size, std::size_t workers);

}  // namespace convert
