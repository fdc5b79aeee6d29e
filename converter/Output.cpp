// Writing the outputs so that no run leaves a half-written file behind.
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "converter/Convert.h"

namespace convert {

namespace {

// The temporary files that exist, for the signal handler: fixed storage,
// since a handler may neither allocate nor take locks. A slot is filled
// before the count admits it.
constexpr std::size_t kMaxTemporaries = 8;
char gTemporaries[kMaxTemporaries][PATH_MAX];
std::atomic<std::size_t> gTemporaryCount{0};
static_assert(std::atomic<std::size_t>::is_always_lock_free);

void RemoveTemporaries() {
    const std::size_t count = gTemporaryCount.exchange(0);
    for (std::size_t i = 0; i < count; ++i) ::unlink(gTemporaries[i]);
}

extern "C" void OnInterrupt(int signal) {
    RemoveTemporaries();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

std::string SystemError() { return std::strerror(errno); }

// The permissions a newly created file gets: mkstemp makes it private.
mode_t NewFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

bool WriteAll(int fd, const std::string& bytes) {
    const char* at = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, at, left);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        at += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

class TTemporaries {
public:
    ~TTemporaries() { RemoveTemporaries(); }

    // A new file beside target, named so that nobody can guess it, holding
    // bytes on disk.
    void Write(const std::filesystem::path& target, const std::string& bytes) {
        std::string name = ".";
        name += target.filename().string();
        name += ".XXXXXX";
        std::string pattern = (target.parent_path() / name).string();
        const std::size_t slot = gTemporaryCount.load();
        if (slot >= kMaxTemporaries || pattern.size() >= PATH_MAX)
            throw EConvertError(target.string(), "path too long for a temporary file");
        const int fd = ::mkstemp(pattern.data());
        if (fd < 0) throw EConvertError(target.string(), "cannot create a temporary file: " + SystemError());
        std::memcpy(gTemporaries[slot], pattern.c_str(), pattern.size() + 1);
        gTemporaryCount.store(slot + 1);
        names_.push_back(pattern);
        const bool written = WriteAll(fd, bytes) && ::fchmod(fd, NewFileMode()) == 0 && ::fsync(fd) == 0;
        const std::string error = SystemError();
        if (::close(fd) != 0 || !written) throw EConvertError(target.string(), "cannot write: " + error);
    }

    const std::string& Name(std::size_t i) const { return names_[i]; }

    // Once renamed, the names are the outputs' own.
    void Release() { gTemporaryCount.store(0); }

private:
    std::vector<std::string> names_;
};

void SyncFolder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

void RemoveTemporaryFilesOnInterrupt() {
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

void WriteFilesAtomically(const std::filesystem::path& folder, const std::vector<TOutputFile>& files) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) throw EConvertError(folder.string(), "cannot create the folder: " + error.message());

    TTemporaries temporaries;
    for (const TOutputFile& file : files) temporaries.Write(folder / file.Name, file.Bytes);
    std::string replaced;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::filesystem::path target = folder / files[i].Name;
        if (::rename(temporaries.Name(i).c_str(), target.c_str()) != 0) {
            std::string reason = "cannot replace: " + SystemError();
            if (!replaced.empty()) reason += " (already replaced:" + replaced + ")";
            throw EConvertError(target.string(), reason);
        }
        replaced += " " + files[i].Name;
    }
    temporaries.Release();
    SyncFolder(folder);
}

}  // namespace convert
