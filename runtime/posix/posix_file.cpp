// File reading on POSIX systems.
#include "runtime/files.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

int InOutErrorFromErrno(int error) {
    switch (error) {
    case ENOENT: return ioerr::FileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return ioerr::PathNotFound;
    case EMFILE:
    case ENFILE: return ioerr::TooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR: return ioerr::AccessDenied;
    case ENOSPC:
    case EDQUOT: return ioerr::DiskFull;
    default: return error;
    }
}

}  // namespace

TFileSource::TFileSource(const std::string& name) {
    // Non-blocking so that opening a FIFO cannot hang; only regular files
    // are read at all, so a directory or device fails like a locked file.
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) throw EInOutError(InOutErrorFromErrno(errno));
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        throw EInOutError(ioerr::AccessDenied);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    handle_ = fd;
    size_ = static_cast<std::uint64_t>(info.st_size);
}

TFileSource::~TFileSource() { ::close(static_cast<int>(handle_)); }

std::size_t TFileSource::Read(std::byte* dst, std::size_t n) {
    for (;;) {
        const ssize_t got = ::read(static_cast<int>(handle_), dst, n);
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno != EINTR) throw EInOutError(InOutErrorFromErrno(errno));
    }
}

}  // namespace platform
