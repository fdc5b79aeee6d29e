// Reading of files, over a TByteSource so that tests and fuzzers can feed
// the readers from memory. A file that cannot be opened or read raises an
// EInOutError carrying its number and description. A byte file is read in
// blocks, and a block the file cannot fill is "Read beyond end of file".
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "runtime/errors.h"

namespace platform {

// A stream of bytes with a known total size.
class TByteSource {
public:
    virtual ~TByteSource() = default;
    // Reads up to n bytes; returns 0 only at the end. Throws EInOutError.
    virtual std::size_t Read(std::byte* dst, std::size_t n) = 0;
    // Total size in bytes, as the file system reports it.
    virtual std::uint64_t Size() const = 0;
    // Reads exactly n bytes or throws "Read beyond end of file".
    void BlockRead(std::byte* dst, std::size_t n);
};

class TMemorySource final : public TByteSource {
public:
    explicit TMemorySource(std::span<const std::byte> data) : data_(data) {}
    explicit TMemorySource(std::string_view text)
        : data_(reinterpret_cast<const std::byte*>(text.data()), text.size()) {}
    std::size_t Read(std::byte* dst, std::size_t n) override;
    std::uint64_t Size() const override { return data_.size(); }

private:
    std::span<const std::byte> data_;
    std::size_t pos_ = 0;
};

// An existing regular file opened for reading only; others may read it
// meanwhile but not write it. Closed on destruction.
class TFileSource final : public TByteSource {
public:
    explicit TFileSource(const std::string& name);  // throws EInOutError
    ~TFileSource() override;
    TFileSource(const TFileSource&) = delete;
    TFileSource& operator=(const TFileSource&) = delete;
    std::size_t Read(std::byte* dst, std::size_t n) override;
    std::uint64_t Size() const override { return size_; }

private:
    std::intptr_t handle_;
    std::uint64_t size_ = 0;
};

}  // namespace platform
