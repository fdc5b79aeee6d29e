// Feeds arbitrary bytes to the STL reader: binary when the length fits the
// facet count, ASCII otherwise.
#include "own_reader_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const convert::TBytes bytes(reinterpret_cast<const char*>(data), size);
    try {
        fuzzing::CheckReading(convert::ReadStl(bytes, 1), size);
    } catch (const convert::ETooLargeModel&) {
    }
    return 0;
}
