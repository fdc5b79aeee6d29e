// Feeds arbitrary bytes to the STL reader: binary when the length fits the
// facet count, ASCII otherwise.
#include "own_reader_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::ReadAndCheck(convert::ReadStl, data, size);
    return 0;
}
