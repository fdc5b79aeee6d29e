// Writing the outputs so that a run leaves all of them new or all as they
// were, and never a half-written one.
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Descriptor.h"
#include "Output.h"

#include "converter/Convert.h"

namespace convert {

namespace {

constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP};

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

// While the outputs are swapped into place, which must run to its end or
// be undone, a signal only waits for the swapping to end. Any thread may
// take the signal, so the stage is one atomic that the handler and the
// swapping thread claim in turn.
enum : int { kWriting, kSwapping, kEnding };
std::atomic<int> gStage{kWriting};
std::atomic<int> gSignalAfterSwapping{0};
static_assert(std::atomic<int>::is_always_lock_free);

void EndAsSignalled(int signal) {
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

extern "C" void OnInterrupt(int signal) {
    int stage = kWriting;
    if (gStage.compare_exchange_strong(stage, kEnding)) {
        RemoveTemporaries();
        EndAsSignalled(signal);
    } else if (stage == kSwapping) {
        gSignalAfterSwapping.store(signal);
    } else {
        for (;;) ::pause();  // another thread is ending the program
    }
}

std::string SystemError() { return std::strerror(errno); }

// The permissions a newly created file gets: mkstemp makes it private.
mode_t NewFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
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

private:
    std::vector<std::string> names_;
};

// Claims the swapping stage from the signal handler for its lifetime; a
// signal that came meanwhile then ends the program, every file whole.
class TSwappingStage {
public:
    TSwappingStage() {
        int stage = kWriting;
        if (!gStage.compare_exchange_strong(stage, kSwapping))
            for (;;) ::pause();  // a handler on another thread is ending the program
    }
    ~TSwappingStage() {
        gStage.store(kWriting);
        if (const int signal = gSignalAfterSwapping.exchange(0); signal != 0 && gStage.exchange(kEnding) == kWriting) {
            RemoveTemporaries();
            EndAsSignalled(signal);
        }
    }
    TSwappingStage(const TSwappingStage&) = delete;
    TSwappingStage& operator=(const TSwappingStage&) = delete;
};

// Puts new files in place of old ones so that every step can be undone
// until the last has succeeded: each old file is kept under a name of its
// own meanwhile, and removed only once all are in place.
class TReplacement {
public:
    // Room for every step, so that none allocates once files have moved.
    explicit TReplacement(std::size_t files) { done_.reserve(files); }

    // Moves the file at temporary to target; what target held goes to
    // temporary, or where folders cannot swap two names, beside it.
    void Put(const std::string& temporary, const std::filesystem::path& target) {
        TStep step{temporary, target, TStep::Swapped, temporary + ".old"};
        if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) != 0) {
            if (errno == ENOENT) {
                step.How = TStep::Created;
                if (::rename(temporary.c_str(), target.c_str()) != 0) Fail(target);
            } else if (errno == EINVAL || errno == ENOSYS) {
                PutBesideOld(step);
            } else {
                Fail(target);
            }
        }
        done_.push_back(std::move(step));
        // A swap also trades a folder for a file, which must stay.
        struct stat old {};
        if (done_.back().How == TStep::Swapped && ::lstat(temporary.c_str(), &old) == 0 && S_ISDIR(old.st_mode)) {
            errno = EISDIR;
            Fail(target);
        }
    }

    // Forgets the old files moved aside: the new ones stay. Those swapped
    // to the temporary names go with them.
    void Commit() {
        for (const TStep& step : done_)
            if (step.How == TStep::MovedAside) ::unlink(step.Aside.c_str());
        done_.clear();
    }

    // Puts back what the steps so far replaced, last first; the names of
    // the outputs it could not put back.
    std::string Undo() {
        std::string left;
        for (auto step = done_.rbegin(); step != done_.rend(); ++step)
            if (!Undo(*step)) left += " " + step->Target.filename().string();
        done_.clear();
        return left;
    }

private:
    struct TStep {
        std::string Temporary;
        std::filesystem::path Target;
        enum { Swapped, Created, MovedAside } How;
        std::string Aside;  // the old file's name meanwhile, when moved aside
    };

    [[noreturn]] static void Fail(const std::filesystem::path& target) {
        throw EConvertError(target.string(), "cannot replace: " + SystemError());
    }

    // A second name for the old file, then the new one in its place: a
    // reader sees one or the other throughout. Without hard links the old
    // one moves aside first.
    static void PutBesideOld(TStep& step) {
        const char* const target = step.Target.c_str();
        struct stat old {};
        if (::lstat(target, &old) != 0) {
            if (errno != ENOENT) Fail(step.Target);
            step.How = TStep::Created;
            if (::rename(step.Temporary.c_str(), target) != 0) Fail(step.Target);
            return;
        }
        if (S_ISDIR(old.st_mode)) {
            errno = EISDIR;
            Fail(step.Target);
        }
        const bool linked = ::link(target, step.Aside.c_str()) == 0;
        if (!linked && ::rename(target, step.Aside.c_str()) != 0) Fail(step.Target);
        step.How = TStep::MovedAside;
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

    static bool Undo(const TStep& step) {
        const char* const target = step.Target.c_str();
        switch (step.How) {
        case TStep::Swapped:
            return ::renameat2(AT_FDCWD, step.Temporary.c_str(), AT_FDCWD, target, RENAME_EXCHANGE) == 0;
        case TStep::Created:
            return ::rename(target, step.Temporary.c_str()) == 0;
        case TStep::MovedAside:
            return ::rename(step.Aside.c_str(), target) == 0;
        }
        return false;
    }

    std::vector<TStep> done_;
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
    for (const int signal : kInterrupts) ::sigaction(signal, &action, nullptr);
}

void WriteFilesAtomically(const std::filesystem::path& folder, const std::vector<TOutputFile>& files) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) throw EConvertError(folder.string(), "cannot create the folder: " + error.message());

    TTemporaries temporaries;
    for (const TOutputFile& file : files) temporaries.Write(folder / file.Name, file.Bytes);
    {
        const TSwappingStage swapping;
        TReplacement replacement(files.size());
        try {
            for (std::size_t i = 0; i < files.size(); ++i) replacement.Put(temporaries.Name(i), folder / files[i].Name);
        } catch (const EConvertError& failure) {
            const std::string left = replacement.Undo();
            if (left.empty()) throw;
            throw EConvertError(failure.File, failure.what() + std::string(" (could not put back:") + left + ")");
        }
        replacement.Commit();
        // The temporary names now hold the old files.
        RemoveTemporaries();
    }
    SyncFolder(folder);
}

}  // namespace convert
