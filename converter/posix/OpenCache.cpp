// The --open cache on POSIX: under the base directory rules' cache, mode
// 0700, an flock on its lock file.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "OpenCache.h"
#include "OpenCacheSystem.h"
#include "converter/Convert.h"

namespace convert {

namespace fs = std::filesystem;

namespace {

// Takes the reason from errno, so call it straight after the failing call.
[[noreturn]] void Fail(const fs::path& path, const std::string& what) {
    throw EConvertError(path.string(), what + ": " + std::strerror(errno));
}

}  // namespace

fs::path UserCacheRoot() { return CacheRoot(std::getenv("XDG_CACHE_HOME"), std::getenv("HOME")); }

void MakePrivateFolder(const fs::path& root) {
    std::error_code error;
    // An error here is not reported: mkdir below fails too when the parent is missing.
    fs::create_directories(root.parent_path(), error);
    if (::mkdir(root.c_str(), 0700) != 0 && errno != EEXIST) Fail(root, "cannot make the cache folder");
    struct stat status {};
    // mkdir lets an existing name through, so what stands there is checked here. lstat does not
    // follow a link, so even a link to a folder is refused.
    if (::lstat(root.c_str(), &status) != 0) Fail(root, "cannot read the cache folder");
    if (!S_ISDIR(status.st_mode)) throw EConvertError(root.string(), "the cache folder is not a folder");
    if (status.st_uid != ::geteuid()) throw EConvertError(root.string(), "the cache folder belongs to another user");
    if ((status.st_mode & 07777) != 0700 && ::chmod(root.c_str(), 0700) != 0)
        Fail(root, "cannot make the cache folder private");
}

// Waits until the lock is free. It is held while the returned descriptor stays open, so the caller
// must keep that for as long as it needs the lock.
TDescriptor LockFile(const fs::path& lock) {
    TDescriptor file(::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (file.Get() < 0) Fail(lock, "cannot open the cache's lock");
    while (::flock(static_cast<int>(file.Get()), LOCK_EX) != 0)
        if (errno != EINTR) Fail(lock, "cannot lock the cache");
    return file;
}

fs::path MakeFreshFolder(const fs::path& root, std::string_view prefix) {
    std::string pattern = (root / (std::string(prefix) + "XXXXXX")).string();
    // mkdtemp replaces the six X's in pattern itself, which then holds the new folder's path.
    if (::mkdtemp(pattern.data()) == nullptr) Fail(root, "cannot make a folder in the cache");
    return pattern;
}

// The rename shows the filled folder under its final name in one step; it fails where a folder
// with content already has that name.
void StoreFolder(const fs::path& fresh, const fs::path& folder) {
    if (::rename(fresh.c_str(), folder.c_str()) != 0) Fail(folder, "cannot store the converted model");
}

// Null times set access and modification time to now; a failure is ignored.
void MarkUsed(const fs::path& folder) { ::utimensat(AT_FDCWD, folder.c_str(), nullptr, 0); }

}  // namespace convert
