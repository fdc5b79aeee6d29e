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

}  // namespace convert
