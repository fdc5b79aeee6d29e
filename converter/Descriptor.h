// Open files and pipes: an owner that closes them, and reads and writes
// that go on until all the bytes have passed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace convert {

// The system's number for an open file: a descriptor, or a handle's value;
// kNoFile for none.
using TNativeFile = std::intptr_t;
inline constexpr TNativeFile kNoFile = -1;

// An open file, closed with its owner.
class TDescriptor {
public:
    TDescriptor() = default;
    explicit TDescriptor(TNativeFile fd) : fd_(fd) {}
    TDescriptor(TDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, kNoFile)) {}
    TDescriptor& operator=(TDescriptor&& other) noexcept;
    ~TDescriptor();
    TNativeFile Get() const { return fd_; }
    TNativeFile Release() { return std::exchange(fd_, kNoFile); }

private:
    TNativeFile fd_ = kNoFile;
};

// Reads until size bytes have come or the file has ended: how many came,
// or nothing on an error, which the system's last error tells.
std::optional<std::size_t> ReadUpTo(TNativeFile fd, void* data, std::size_t size);

// Writes every byte; false on an error, which the system's last error tells.
bool WriteAll(TNativeFile fd, std::string_view bytes);

// The words of the system's last error.
std::string LastSystemError();

// This process's standard input and output.
TNativeFile StandardInput();
TNativeFile StandardOutput();

}  // namespace convert
