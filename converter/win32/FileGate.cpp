// The reader's gate and limits on Windows: handles checked after they are
// opened, and limits its caller sets on the reader's job.
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <io.h>

#include "ReaderFiles.h"
#include "ReaderSystem.h"
#include "SystemText.h"

namespace convert {

namespace {

TOpenRefusal NotRegular() { return {"is not a regular file", true}; }

// Why a name could not be opened. Looking at the name again only words
// the reason: nothing is opened from it.
TOpenRefusal OpenFailure(const std::wstring& path, DWORD error) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if ((error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return {"is a link to nothing", true};
    if (error == ERROR_CANT_RESOLVE_FILENAME) return {"is a link in a loop", true};
    // A pipe's name whose every instance is taken.
    if (error == ERROR_PIPE_BUSY) return NotRegular();
    return {SystemError(error)};
}

}  // namespace

std::variant<TOpenedFile, TOpenRefusal> OpenRegularFile(const std::string& path) {
    const std::wstring wide = platform::Widen(path);
    // Others may go on reading, writing and renaming it, as on POSIX.
    // Backup semantics open a folder too, so that it is named as one.
    TDescriptor file(FromHandle(::CreateFileW(wide.c_str(), GENERIC_READ,
                                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)));
    if (file.Get() == kNoFile) return OpenFailure(wide, ::GetLastError());
    const HANDLE handle = ToHandle(file.Get());
    // Devices (CON, NUL, COM1) and pipes are not files on a disk.
    if (::GetFileType(handle) != FILE_TYPE_DISK) return NotRegular();
    BY_HANDLE_FILE_INFORMATION info{};
    FILE_STANDARD_INFO standard{};
    if (!::GetFileInformationByHandle(handle, &info) ||
        !::GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard))
        return TOpenRefusal{LastError()};
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return TOpenRefusal{"is a folder", true, true};
    TOpenedFile opened;
    opened.File = std::move(file);
    opened.Size = static_cast<std::uint64_t>(standard.EndOfFile.QuadPart);
    opened.Counted = CountedBytes(opened.Size, static_cast<std::uint64_t>(standard.AllocationSize.QuadPart));
    opened.Device = info.dwVolumeSerialNumber;
    opened.Inode = std::uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow;
    return opened;
}

TMappedFile::TMappedFile(const TOpenedFile& file) {
    if (file.Size == 0 || file.Size > SIZE_MAX) return;
    // The view keeps the mapping, whose own handle can go at once.
    const TDescriptor mapping(
        FromHandle(::CreateFileMappingW(ToHandle(file.File.Get()), nullptr, PAGE_READONLY, 0, 0, nullptr)));
    if (mapping.Get() == kNoFile) return;
    const void* data = ::MapViewOfFile(ToHandle(mapping.Get()), FILE_MAP_READ, 0, 0, static_cast<SIZE_T>(file.Size));
    if (data == nullptr) return;
    data_ = static_cast<const char*>(data);
    size_ = static_cast<std::size_t>(file.Size);
}

TMappedFile::~TMappedFile() {
    if (data_) ::UnmapViewOfFile(data_);
}

// Both separators name folders on Windows.
std::size_t NameStart(const std::string& path) { return path.find_last_of("/\\") + 1; }

// Attributes of a link itself, not of what it leads to.
bool NameExists(const std::string& path) {
    return ::GetFileAttributesW(platform::Widen(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::FILE* OpenStream(TOpenedFile& file) {
    const int fd = ::_open_osfhandle(file.File.Get(), _O_RDONLY | _O_BINARY);
    if (fd < 0) return nullptr;
    file.File.Release();  // the descriptor's now
    std::FILE* stream = ::_fdopen(fd, "rb");
    if (!stream) ::_close(fd);
    return stream;
}

bool SeekStream(std::FILE* stream, std::int64_t offset, int whence) { return ::_fseeki64(stream, offset, whence) == 0; }

std::uint64_t StreamPosition(std::FILE* stream) { return static_cast<std::uint64_t>(::_ftelli64(stream)); }

std::uint64_t PhysicalMemory() {
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    return ::GlobalMemoryStatusEx(&status) ? status.ullTotalPhys : 0;
}

// The caller raises the job's limits to what the budget allows.
TLimitsInForce LimitReader(std::uint64_t memory, std::uint64_t seconds) { return {memory, seconds}; }

// The caller's go-ahead, one byte once the limits are raised: what the
// reader reads next is counted against them. A caller gone leaves nobody
// to read for.
void AwaitLimits() {
    char go = 0;
    if (ReadUpTo(StandardInput(), &go, 1) != 1) std::_Exit(1);
}

}  // namespace convert
