// The reader's one way to open files, and the budgets that grow with them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "Descriptor.h"
#include "Reader.h"

namespace convert {

struct TOpenedFile {
    TDescriptor File;
    std::uint64_t Size = 0;
    std::uint64_t Counted = 0;  // see CountedBytes
    std::uint64_t Device = 0, Inode = 0;
};

struct TOpenRefusal {
    std::string Reason;    // "is not a regular file", or the system's error
    bool Refused = false;  // it is there, but not a regular file
    bool Folder = false;
};

// Opens a regular file for reading; anything else (a FIFO, a device, a
// socket, a folder, a link to nothing or in a loop) is refused with the
// reason. The open itself never waits, and what is checked is the
// descriptor opened, not the name, which may change in between.
std::variant<TOpenedFile, TOpenRefusal> OpenRegularFile(const std::string& path);

// Where the file's name starts in path: after its last folder separator.
std::size_t NameStart(const std::string& path);

// Whether the name leads anywhere, a link to nothing included; whether it
// may be read is for OpenRegularFile to say.
bool NameExists(const std::string& path);

// The C library's buffered reading of an opened file, which the stream
// then owns; nothing when it cannot be had. Offsets are 64 bits on every
// system.
std::FILE* OpenStream(TOpenedFile& file);
bool SeekStream(std::FILE* stream, std::int64_t offset, int whence);
std::uint64_t StreamPosition(std::FILE* stream);

// A regular file's bytes mapped into memory, unmapped with their owner:
// pages the system holds already are not copied. Empty where the system
// would not map the file. A file cut short while it is mapped ends the
// reader (SIGBUS, an in-page error), which its caller reports.
class TMappedFile {
public:
    explicit TMappedFile(const TOpenedFile& file);
    TMappedFile(const TMappedFile&) = delete;
    TMappedFile& operator=(const TMappedFile&) = delete;
    ~TMappedFile();
    std::string_view Bytes() const { return {data_, size_}; }
    explicit operator bool() const { return data_ != nullptr; }

private:
    const char* data_ = nullptr;
    std::size_t size_ = 0;
};

// The reader's own limits, raised as it opens files: each file counts
// once, however often it is opened, and the caller is told the new budget
// on the reply channel so that it moves its deadline.
class TReaderLimits {
public:
    TReaderLimits(const TReaderBudget& budget, TNativeFile replies);
    // Counts only, with no limit set and nobody told: a reading in the
    // calling process itself, as tests and benchmarks do.
    TReaderLimits() = default;
    void Count(const TOpenedFile& file);
    // The memory limit in force, which an inherited hard limit may hold
    // below the budget; what running out of memory reports.
    std::uint64_t Memory() const { return memory_; }
    bool HeldBelowBudget() const { return memory_ < wanted_; }

private:
    void Apply();

    TReaderBudget budget_;
    TNativeFile replies_ = kNoFile;
    std::uint64_t counted_ = 0;
    std::uint64_t memory_ = 0, wanted_ = 0;
    std::set<std::pair<std::uint64_t, std::uint64_t>> seen_;
};

}  // namespace convert
