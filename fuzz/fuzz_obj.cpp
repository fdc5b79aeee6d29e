// Feeds arbitrary text to the OBJ reader, whole and cut into pieces of a
// size the first byte picks, which must give the same mesh: the pieces'
// seams fall within lines' reach of each other's indices.
#include "own_reader_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t pieceSize = data[0] % 64 + 1;
    const convert::TBytes bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    try {
        const convert::TOwnReading whole = convert::ReadObjInPieces(bytes, 1, bytes.size() + 1);
        fuzzing::CheckReading(whole, bytes.size());
        fuzzing::Check(fuzzing::SameReading(whole, convert::ReadObjInPieces(bytes, 1, pieceSize)));
    } catch (const convert::ETooLargeModel&) {
    }
    return 0;
}
