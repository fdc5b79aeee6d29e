// File descriptors: an owner that closes them, and reads and writes that
// go on until all the bytes have passed.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

namespace convert {

// An open descriptor, closed with its owner.
class TDescriptor {
public:
    TDescriptor() = default;
    explicit TDescriptor(int fd) : fd_(fd) {}
    TDescriptor(TDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    TDescriptor& operator=(TDescriptor&& other) noexcept;
    ~TDescriptor();
    int Get() const { return fd_; }
    int Release() { return std::exchange(fd_, -1); }

private:
    int fd_ = -1;
};

// Reads until size bytes have come or the file has ended: how many came,
// or nothing on an error, which errno tells.
std::optional<std::size_t> ReadUpTo(int fd, void* data, std::size_t size);

// Writes every byte; false on an error, which errno tells.
bool WriteAll(int fd, std::string_view bytes);

}  // namespace convert
