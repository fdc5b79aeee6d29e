/*
 * Gives in/out error numbers their texts and builds reads of an exact length on a source's partial
 * ones: BlockRead loops over the virtual Read, which TMemorySource answers from a span it does not
 * own.
 */
#include "runtime/files.h"

#include <algorithm>
#include <cstring>

namespace platform {

std::string InOutErrorDescription(int code) {
    switch (code) {
    case ioerr::FileNotFound: return "File not found";
    case ioerr::PathNotFound: return "Invalid filename";
    case ioerr::TooManyOpenFiles: return "Too many open files";
    case ioerr::AccessDenied: return "File access denied";
    case ioerr::ReadBeyondEnd: return "Read beyond end of file";
    case ioerr::DiskFull: return "Disk full";
    case ioerr::InvalidInput: return "Invalid numeric input";
    default: return "I/O error " + std::to_string(code);
    }
}

void TByteSource::BlockRead(std::byte* dst, std::size_t n) {
    while (n > 0) {
        const std::size_t got = Read(dst, n);
        // Bytes already read stay in dst, and the source stays at its end.
        if (got == 0) throw EInOutError(ioerr::ReadBeyondEnd);
        dst += got;
        n -= got;
    }
}

std::size_t TMemorySource::Read(std::byte* dst, std::size_t n) {
    // pos_ never exceeds the size, so the subtraction cannot wrap.
    const std::size_t got = std::min(n, data_.size() - pos_);
    if (got > 0) std::memcpy(dst, data_.data() + pos_, got);
    pos_ += got;
    return got;
}

}  // namespace platform
