/*
 * Gives each open descriptor one owner that closes it, and moves whole buffers through read and
 * write, which may transfer less than asked or be interrupted by a signal. LastSystemError reads
 * errno, so ask it right after the failure.
 */
#include "Descriptor.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace convert {

TDescriptor& TDescriptor::operator=(TDescriptor&& other) noexcept {
    // Without this check, self-assignment would close the descriptor and keep its dead number.
    if (this != &other) {
        if (fd_ >= 0) ::close(static_cast<int>(fd_));
        fd_ = std::exchange(other.fd_, kNoFile);
    }
    return *this;
}

TDescriptor::~TDescriptor() {
    if (fd_ >= 0) ::close(static_cast<int>(fd_));
}

std::optional<std::size_t> ReadUpTo(TNativeFile fd, void* data, std::size_t size) {
    char* const start = static_cast<char*>(data);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::read(static_cast<int>(fd), start + done, size - done);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        // End of input is no failure: with size 10, reads of 4 and then 0 return 4.
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

bool WriteAll(TNativeFile fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(static_cast<int>(fd), bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        // Earlier rounds may already have written part of bytes.
        if (written <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

std::string LastSystemError() { return std::strerror(errno); }

TNativeFile StandardInput() { return STDIN_FILENO; }
TNativeFile StandardOutput() { return STDOUT_FILENO; }

}  // namespace convert
