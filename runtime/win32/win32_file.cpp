// File reading on Windows.
#include "runtime/files.h"

#include <algorithm>

#include "win32_api.h"
#include "win32_text.h"

namespace platform {

namespace {

int InOutErrorFromSystem(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND: return ioerr::FileNotFound;
    case ERROR_PATH_NOT_FOUND: return ioerr::PathNotFound;
    case ERROR_TOO_MANY_OPEN_FILES: return ioerr::TooManyOpenFiles;
    case ERROR_ACCESS_DENIED: return ioerr::AccessDenied;
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL: return ioerr::DiskFull;
    default: return static_cast<int>(error);
    }
}

::HANDLE Handle(std::intptr_t handle) { return reinterpret_cast<::HANDLE>(handle); }

}  // namespace

TFileSource::TFileSource(const std::string& name) {
    // Opening a directory fails here with ERROR_ACCESS_DENIED, as wanted.
    const ::HANDLE file = ::CreateFileW(Widen(name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw EInOutError(InOutErrorFromSystem(::GetLastError()));
    // Only files on disk: a pipe or a console could block a read forever.
    LARGE_INTEGER size{};
    if (::GetFileType(file) != FILE_TYPE_DISK || !::GetFileSizeEx(file, &size) || size.QuadPart < 0) {
        ::CloseHandle(file);
        throw EInOutError(ioerr::AccessDenied);
    }
    handle_ = reinterpret_cast<std::intptr_t>(file);
    size_ = static_cast<std::uint64_t>(size.QuadPart);
}

TFileSource::~TFileSource() { ::CloseHandle(Handle(handle_)); }

std::size_t TFileSource::Read(std::byte* dst, std::size_t n) {
    // One call reads at most a DWORD's worth; callers loop for the rest.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(n, DWORD{1} << 30));
    DWORD got = 0;
    if (!::ReadFile(Handle(handle_), dst, chunk, &got, nullptr)) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_HANDLE_EOF) return 0;
        throw EInOutError(InOutErrorFromSystem(error));
    }
    return got;
}

}  // namespace platform
