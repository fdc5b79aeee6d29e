/*
 * Wraps Windows file handles and turns system codes into words for the converter. A descriptor
 * owns one handle and closes it when it is destroyed or assigned over; the read and write loops
 * borrow a handle and repeat partial transfers until the whole buffer is done. Error numbers
 * become short phrases and exception statuses a number with a name where one is known. Failure is
 * reported by return value, so a caller wanting the reason must ask for the last error before
 * another system call replaces it.
 */
#include "Descriptor.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "SystemText.h"

namespace convert {

namespace {

// ReadFile and WriteFile count in 32 bits.
DWORD Chunk(std::size_t size) { return static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30)); }

}  // namespace

TDescriptor& TDescriptor::operator=(TDescriptor&& other) noexcept {
    // Without this check, self-assignment would close the handle.
    if (this != &other) {
        if (fd_ != kNoFile) ::CloseHandle(ToHandle(fd_));
        // Leaves the source holding kNoFile, so its destructor does not close the handle a second
        // time.
        fd_ = std::exchange(other.fd_, kNoFile);
    }
    return *this;
}

TDescriptor::~TDescriptor() {
    if (fd_ != kNoFile) ::CloseHandle(ToHandle(fd_));
}

// A count below size means the input ended first, and 0 that nothing was left. A failure gives
// nullopt even if earlier rounds had already read something.
std::optional<std::size_t> ReadUpTo(TNativeFile fd, void* data, std::size_t size) {
    char* const start = static_cast<char*>(data);
    std::size_t done = 0;
    while (done < size) {
        DWORD got = 0;
        if (!::ReadFile(ToHandle(fd), start + done, Chunk(size - done), &got, nullptr)) {
            // The writer of a pipe has closed its end: the pipe's end of file.
            if (::GetLastError() == ERROR_BROKEN_PIPE) break;
            return std::nullopt;
        }
        if (got == 0) break;
        done += got;
    }
    return done;
}

bool WriteAll(TNativeFile fd, std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD written = 0;
        // Zero bytes written counts as failure, since the loop would otherwise repeat without
        // progress.
        if (!::WriteFile(ToHandle(fd), bytes.data(), Chunk(bytes.size()), &written, nullptr) || written == 0)
            return false;
        bytes.remove_prefix(written);
    }
    return true;
}

std::string LastSystemError() { return LastError(); }

TNativeFile StandardInput() { return FromHandle(::GetStdHandle(STD_INPUT_HANDLE)); }
TNativeFile StandardOutput() { return FromHandle(::GetStdHandle(STD_OUTPUT_HANDLE)); }

// Common errors get the words strerror uses on Linux, so messages read alike on both systems;
// several codes may share one phrase.
std::string SystemError(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
        return "No such file or directory";
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return "Permission denied";
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return "Cannot allocate memory";
    case ERROR_FILENAME_EXCED_RANGE:
        return "File name too long";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return "No space left on device";
    case ERROR_WRITE_PROTECT:
        return "Read-only file system";
    default:
        break;
    }
    wchar_t* text = nullptr;
    // The system allocates this text, hence the LocalFree once it is copied. Inserts stay
    // unexpanded because no arguments are passed for them.
    const DWORD length =
        ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                         nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string words = length ? platform::Narrow({text, length}) : std::string();
    ::LocalFree(text);
    // Our lines end where we say: no full stop or line break of its own.
    while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == '.' || words.back() == ' '))
        words.pop_back();
    return words.empty() ? "system error " + std::to_string(error) : words;
}

std::wstring OwnProgram() {
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
        if (length == 0) return {};
        // A length equal to the buffer's means the name was cut off, so the buffer doubles, 260 to
        // 520 and on, until the name fits.
        if (length < name.size()) return name.substr(0, length);
        name.resize(name.size() * 2);
    }
}

// The top two bits set mark an NTSTATUS error: 0xC0000005 passes, an ordinary exit code of 1 does
// not.
bool IsException(DWORD status) { return status >= 0xC0000000; }

std::string ExceptionText(DWORD status) {
    char number[16];
    std::snprintf(number, sizeof number, "0x%08lX", static_cast<unsigned long>(status));
    const char* name = nullptr;
    switch (status) {
    case 0xC0000005: name = "access violation"; break;
    case 0xC000001D: name = "illegal instruction"; break;
    case 0xC0000094: name = "integer division by zero"; break;
    case 0xC00000FD: name = "stack overflow"; break;
    case 0xC0000409: name = "stack buffer overrun"; break;
    default: break;
    }
    // For example "exception 0xC0000005, access violation"; an unlisted status gives the number
    // alone.
    return std::string("exception ") + number + (name ? std::string(", ") + name : std::string());
}

}  // namespace convert
