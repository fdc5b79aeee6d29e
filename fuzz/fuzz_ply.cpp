// Feeds arbitrary bytes to the PLY reader, whose header's counts and list
// sizes must never be trusted beyond what the bytes hold.
#include "own_reader_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::ReadAndCheck(convert::ReadPly, data, size);
    return 0;
}
