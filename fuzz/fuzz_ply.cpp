// Feeds arbitrary bytes to the PLY reader, whose header's counts and list
// sizes must never be trusted beyond what the bytes hold.
#include "own_reader_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const convert::TBytes bytes(reinterpret_cast<const char*>(data), size);
    try {
        fuzzing::CheckReading(convert::ReadPly(bytes, 1), size);
    } catch (const convert::ETooLargeModel&) {
    }
    return 0;
}
