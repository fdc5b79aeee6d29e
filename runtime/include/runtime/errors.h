// The errors of the run time: each carries the description the user is
// shown, and in/out errors also their number.
#pragma once

#include <exception>
#include <new>
#include <string>
#include <utility>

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

// In/out error numbers: these have descriptions of their own, any other
// shows as "I/O error N".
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

}  // namespace platform
