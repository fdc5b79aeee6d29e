// The outputs' files on POSIX: mkstemp, an exchange of two names where
// the folder can, signals.
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Descriptor.h"
#include "Output.h"
#include "OutputSystem.h"

#include "converter/Convert.h"

namespace convert {

namespace {

constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP};

// The temporary files that exist, for the signal handler: fixed storage,
// since a handler may neither allocate nor take locks. A slot is filled
// before the count admits it.
char gTemporaries[kMaxTemporaries][PATH_MAX];
std::atomic<std::size_t> gTemporaryCount{0};
static_assert(std::atomic<std::size_t>::is_always_lock_free);

extern "C" void OnInterrupt(int signal) { Interrupted(signal); }

std::string SystemError() { return std::strerror(errno); }

// The permissions a newly created file gets: mkstemp makes it private.
mode_t NewFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

[[noreturn]] void Fail(const std::filesystem::path& target) {
    throw EConvertError(target.string(), "cannot replace: " + SystemError());
}

bool Exchange(const std::filesystem::path& from, const std::filesystem::path& to) {
    return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE) == 0;
}

// A second name for the old file, then the new one in its place: a reader
// sees one or the other throughout. Without hard links the old one moves
// aside first.
void PutBesideOld(TReplaceStep& step) {
    const char* const target = step.Target.c_str();
    struct stat old {};
    if (::lstat(target, &old) != 0) {
        if (errno != ENOENT) Fail(step.Target);
        step.How = TReplaceStep::Created;
        if (::rename(step.Temporary.c_str(), target) != 0) Fail(step.Target);
        return;
    }
    if (S_ISDIR(old.st_mode)) {
        errno = EISDIR;
        Fail(step.Target);
    }
    const bool linked = ::link(target, step.Aside.c_str()) == 0;
    if (!linked && ::rename(target, step.Aside.c_str()) != 0) Fail(step.Target);
    step.How = TReplaceStep::MovedAside;
    if (::rename(step.Temporary.c_str(), target) != 0) {
        const int error = errno;
        if (linked)
            ::unlink(step.Aside.c_str());
        else
            ::rename(step.Aside.c_str(), target);
        errno = error;
        Fail(step.Target);
    }
}

}  // namespace

std::filesystem::path WriteTemporary(const std::filesystem::path& target, const std::string& bytes) {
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
    const bool written = WriteAll(fd, bytes) && ::fchmod(fd, NewFileMode()) == 0 && ::fsync(fd) == 0;
    const std::string error = SystemError();
    if (::close(fd) != 0 || !written) throw EConvertError(target.string(), "cannot write: " + error);
    return pattern;
}

void RemoveTemporaries() {
    const std::size_t count = gTemporaryCount.exchange(0);
    for (std::size_t i = 0; i < count; ++i) ::unlink(gTemporaries[i]);
}

// What target held goes to temporary, or where folders cannot swap two
// names, beside it.
void PutInPlace(std::vector<TReplaceStep>& done, const std::filesystem::path& temporary,
                const std::filesystem::path& target) {
    std::filesystem::path aside = temporary;
    aside += ".old";
    TReplaceStep step{temporary, target, TReplaceStep::Swapped, aside};
    if (!Exchange(temporary, target)) {
        if (errno == ENOENT) {
            step.How = TReplaceStep::Created;
            if (::rename(temporary.c_str(), target.c_str()) != 0) Fail(target);
        } else if (errno == EINVAL || errno == ENOSYS) {
            PutBesideOld(step);
        } else {
            Fail(target);
        }
    }
    done.push_back(std::move(step));
    // A swap also trades a folder for a file, which must stay.
    struct stat old {};
    if (done.back().How == TReplaceStep::Swapped && ::lstat(temporary.c_str(), &old) == 0 && S_ISDIR(old.st_mode)) {
        errno = EISDIR;
        Fail(target);
    }
}

bool PutBack(const TReplaceStep& step) {
    switch (step.How) {
    case TReplaceStep::Swapped:
        return Exchange(step.Temporary, step.Target);
    case TReplaceStep::Created:
        return ::rename(step.Target.c_str(), step.Temporary.c_str()) == 0;
    case TReplaceStep::MovedAside:
        return ::rename(step.Aside.c_str(), step.Target.c_str()) == 0;
    }
    return false;
}

// Those swapped to the temporary names go with the temporaries.
void Forget(const TReplaceStep& step) {
    if (step.How == TReplaceStep::MovedAside) ::unlink(step.Aside.c_str());
}

void SyncFolder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

void EndAsInterrupted(int signal) {
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void WaitToBeEnded() {
    for (;;) ::pause();
}

void RemoveTemporaryFilesOnInterrupt() {
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    for (const int signal : kInterrupts) ::sigaction(signal, &action, nullptr);
}

}  // namespace convert
