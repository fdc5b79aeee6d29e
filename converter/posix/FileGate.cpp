// The reader's gate and limits on POSIX: descriptors checked after they
// are opened, and resource limits the reader sets itself.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ReaderFiles.h"
#include "ReaderSystem.h"

namespace convert {

namespace {

// The memory checker's shadow needs terabytes of address space, so its
// builds run without a memory limit.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
constexpr bool kAddressSanitizer = __has_feature(address_sanitizer);
#else
constexpr bool kAddressSanitizer = false;
#endif

TOpenRefusal NotRegular() { return {"is not a regular file", true}; }

// Why a name could not be opened. Looking at the name again only words
// the reason: nothing is opened from it.
TOpenRefusal OpenFailure(const std::string& path, int error) {
    struct stat link {};
    if (error == ENOENT && ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
        return {"is a link to nothing", true};
    if (error == ELOOP) return {"is a link in a loop", true};
    // Opening a socket fails with ENXIO.
    if (error == ENXIO) return NotRegular();
    return {std::strerror(error)};
}

// Sets the soft limit to wanted, or as near as the hard limit lets it,
// and gives what is in force.
std::uint64_t Limit(int resource, std::uint64_t wanted) {
    rlimit current{};
    if (::getrlimit(resource, &current) != 0) return wanted;
    const rlimit raised{std::min<rlim_t>(wanted, current.rlim_max), current.rlim_max};
    ::setrlimit(resource, &raised);
    ::getrlimit(resource, &current);
    return current.rlim_cur;
}

}  // namespace

std::variant<TOpenedFile, TOpenRefusal> OpenRegularFile(const std::string& path) {
    // Without O_NONBLOCK, opening a FIFO waits for a writer and some
    // devices for their line; a regular file reads the same either way.
    TDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.Get() < 0) return OpenFailure(path, errno);
    struct stat info {};
    if (::fstat(static_cast<int>(fd.Get()), &info) != 0) return TOpenRefusal{std::strerror(errno)};
    if (S_ISDIR(info.st_mode)) return TOpenRefusal{"is a folder", true, true};
    if (!S_ISREG(info.st_mode)) return NotRegular();
    TOpenedFile file;
    file.File = std::move(fd);
    file.Size = static_cast<std::uint64_t>(info.st_size);
    file.Counted = CountedBytes(file.Size, static_cast<std::uint64_t>(info.st_blocks) * 512);
    file.Device = info.st_dev;
    file.Inode = info.st_ino;
    return file;
}

std::size_t NameStart(const std::string& path) { return path.find_last_of('/') + 1; }

TMappedFile::TMappedFile(const TOpenedFile& file) {
    if (file.Size == 0 || file.Size > SIZE_MAX) return;
    // Faulted in where it is read: the readers go over it side by side,
    // where populating it here would read it all on one thread first.
    void* data = ::mmap(nullptr, static_cast<std::size_t>(file.Size), PROT_READ, MAP_PRIVATE,
                        static_cast<int>(file.File.Get()), 0);
    if (data == MAP_FAILED) return;
    data_ = static_cast<const char*>(data);
    size_ = static_cast<std::size_t>(file.Size);
}

TMappedFile::~TMappedFile() {
    if (data_) ::munmap(const_cast<char*>(data_), size_);
}

bool NameExists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

std::FILE* OpenStream(TOpenedFile& file) {
    std::FILE* stream = ::fdopen(static_cast<int>(file.File.Get()), "rb");
    if (stream) file.File.Release();
    return stream;
}

bool SeekStream(std::FILE* stream, std::int64_t offset, int whence) {
    return ::fseeko(stream, static_cast<off_t>(offset), whence) == 0;
}

std::uint64_t StreamPosition(std::FILE* stream) { return static_cast<std::uint64_t>(::ftello(stream)); }

std::uint64_t PhysicalMemory() {
    const long pages = ::sysconf(_SC_PHYS_PAGES), size = ::sysconf(_SC_PAGESIZE);
    return pages > 0 && size > 0 ? static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(size) : 0;
}

TLimitsInForce LimitReader(std::uint64_t memory, std::uint64_t seconds) {
    // Past the soft limit SIGXCPU ends the reader.
    return {kAddressSanitizer ? memory : Limit(RLIMIT_AS, memory), Limit(RLIMIT_CPU, seconds)};
}

void AwaitLimits() {}

}  // namespace convert
