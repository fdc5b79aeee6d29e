// The reader process: models and images are read by a fresh start of the
// calling program in a reader mode, never in the process that writes the
// output. Every program that calls ImportModel or TextureBitmap must let
// ServeAsReader look at its command line before anything else.
#pragma once

#include <cstdint>
#include <optional>

namespace convert {

// The reader's budgets, which grow with the bytes of all the files it has
// opened: memory (address space), processor time, and the wall-clock time
// after which the caller stops it, blocked or not.
struct TReaderBudget {
    std::uint64_t BaseMemory = std::uint64_t{1} << 30;
    std::uint64_t MemoryPerByte = 32;
    std::uint64_t BaseSeconds = 10;
    std::uint64_t SecondsPerMebibyte = 1;
};

// The bytes a file counts for: its size, but no more than the blocks it
// has on disk, so that a sparse file earns nothing for its holes.
std::uint64_t CountedBytes(std::uint64_t size, std::uint64_t allocatedBytes);

// Memory for files of this many counted bytes, at most physical (0 when
// not known) and without wrapping.
std::uint64_t MemoryBudget(const TReaderBudget& budget, std::uint64_t bytes, std::uint64_t physical);

// Processor seconds for files of this many counted bytes.
std::uint64_t TimeBudget(const TReaderBudget& budget, std::uint64_t bytes);

// The wall-clock seconds the caller waits: the processor time and a second
// more, so that a reader busy on one processor meets its processor limit
// first and is reported as such.
std::uint64_t DeadlineSeconds(const TReaderBudget& budget, std::uint64_t bytes);

// When the command line asks for the reader, serves the one request on
// standard input, answers on standard output, and gives the exit status
// for main to return; otherwise nothing, and main goes on.
std::optional<int> ServeAsReader(int argc, char** argv);

}  // namespace convert
