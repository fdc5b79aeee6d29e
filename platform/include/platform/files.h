// Reading of files the way the program's run time library does it: errors
// carry a description, text files are read number by number, byte files in
// blocks. The readers work over a TByteSource so that tests and fuzzers can
// feed them from memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <new>
#include <span>
#include <string>

namespace platform {

// Root of every error the program reports to the user.
class Exception : public std::exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}
    const std::string& Message() const noexcept { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

// In/out error numbers, as the run time library numbers them.
namespace ioerr {
inline constexpr int FileNotFound = 2;
inline constexpr int PathNotFound = 3;
inline constexpr int TooManyOpenFiles = 4;
inline constexpr int AccessDenied = 5;
inline constexpr int ReadBeyondEnd = 100;
inline constexpr int DiskFull = 101;
inline constexpr int InvalidInput = 106;
}  // namespace ioerr

// "File not found", "I/O error 42", ...
std::string InOutErrorDescription(int code);

class EInOutError : public Exception {
public:
    explicit EInOutError(int code) : Exception(InOutErrorDescription(code)), ErrorCode(code) {}
    EInOutError(int code, std::string message) : Exception(std::move(message)), ErrorCode(code) {}
    int ErrorCode;
};

class EOutOfMemory : public Exception {
public:
    EOutOfMemory() : Exception("Out of memory") {}
};

// Runs an allocation and returns what it returns; one the system refuses
// raises "Out of memory" like a count found too large beforehand.
template <class Allocation>
decltype(auto) AllocateOrFail(Allocation&& allocate) {
    try {
        return allocate();
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory();
    }
}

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

// Reads a text record by record: numbers, then a skip to the next line.
// A malformed number is not thrown at once: it reads as 0, the rest of the
// record reads as 0 too, and ReadLn raises it once the line has been skipped.
// A Ctrl+Z (code 26) ends the text wherever it stands.
class TTextReader {
public:
    explicit TTextReader(TByteSource& source);
    ~TTextReader();
    TTextReader(const TTextReader&) = delete;
    TTextReader& operator=(const TTextReader&) = delete;

    // Read a number: skip codes <= 32, take at most 32 codes > 32 as a signed
    // decimal integer. 0 at the end of the text.
    std::int32_t ReadInteger();
    // Same with at most 64 codes, as a decimal real rounded once to 32 bits.
    float ReadSingle();
    // Skip to the next line: discard up to and including the next line feed,
    // then raise the error a read of this record left pending.
    void ReadLn();
    bool Eof();
    // True once the text holds nothing more and no error is pending: from
    // then on every number reads 0 and every line skip does nothing, without
    // an error, so a caller can account for any further records at once.
    bool Exhausted();
    // At most this many characters are left in the text: those buffered and
    // those the source still has to hand over, by its size.
    std::uint64_t CharactersLeftAtMost() const;

private:
    template <class Number>
    Number ReadNumber(bool (*readShort)(char*&, Number&), bool (*parse)(std::string_view, Number&),
                      std::size_t limit);
    bool SkipBlanks();
    std::string_view TakeToken(std::size_t limit);
    void Refill();

    TByteSource& source_;
    std::unique_ptr<char[]> buffer_;
    char* pos_;
    char* end_;
    bool sourceDone_ = false;
    std::uint64_t fetched_ = 0;  // bytes taken from the source so far
    int pending_ = 0;
};

// Parses a whole token; false when it does not have the decimal form.
bool ParseInteger(std::string_view text, std::int32_t& value);
bool ParseSingle(std::string_view text, float& value);

}  // namespace platform
