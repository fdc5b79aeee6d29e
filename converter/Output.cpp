// Writing the outputs so that a run leaves all of them new or all as they
// were, and never a half-written one.
#include <atomic>

#include "Output.h"
#include "OutputSystem.h"

#include "converter/Convert.h"

namespace convert {

namespace {

// While the outputs are put in place, which must run to its end or be
// undone, an interrupt only waits for that to end. Any thread may take
// the interrupt, so the stage is one atomic that the handler and the
// writing thread claim in turn.
enum : int { kWriting, kSwapping, kEnding };
std::atomic<int> gStage{kWriting};
std::atomic<int> gInterruptAfterSwapping{0};
static_assert(std::atomic<int>::is_always_lock_free);

class TTemporaries {
public:
    ~TTemporaries() { RemoveTemporaries(); }

    void Write(const std::filesystem::path& target, const std::string& bytes) {
        names_.push_back(WriteTemporary(target, bytes));
    }

    const std::filesystem::path& Name(std::size_t i) const { return names_[i]; }

private:
    std::vector<std::filesystem::path> names_;
};

// Claims the swapping stage from the interrupt handler for its lifetime;
// an interrupt that came meanwhile then ends the program, every file whole.
class TSwappingStage {
public:
    TSwappingStage() {
        int stage = kWriting;
        if (!gStage.compare_exchange_strong(stage, kSwapping))
            WaitToBeEnded();  // a handler on another thread is ending the program
    }
    ~TSwappingStage() {
        gStage.store(kWriting);
        if (const int interrupt = gInterruptAfterSwapping.exchange(0);
            interrupt != 0 && gStage.exchange(kEnding) == kWriting) {
            RemoveTemporaries();
            EndAsInterrupted(interrupt);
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

    void Put(const std::filesystem::path& temporary, const std::filesystem::path& target) {
        PutInPlace(done_, temporary, target);
    }

    // Forgets the old files kept aside: the new ones stay.
    void Commit() {
        for (const TReplaceStep& step : done_) Forget(step);
        done_.clear();
    }

    // Puts back what the steps so far replaced, last first; the names of
    // the outputs it could not put back.
    std::string Undo() {
        std::string left;
        for (auto step = done_.rbegin(); step != done_.rend(); ++step)
            if (!PutBack(*step)) left += " " + Utf8FromPath(step->Target.filename());
        done_.clear();
        return left;
    }

private:
    std::vector<TReplaceStep> done_;
};

}  // namespace

void Interrupted(int interrupt) {
    int stage = kWriting;
    if (gStage.compare_exchange_strong(stage, kEnding)) {
        RemoveTemporaries();
        EndAsInterrupted(interrupt);
    } else if (stage == kSwapping) {
        gInterruptAfterSwapping.store(interrupt);
    } else {
        WaitToBeEnded();  // another thread is ending the program
    }
}

void WriteFilesAtomically(const std::filesystem::path& folder, const std::vector<TOutputFile>& files) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) throw EConvertError(Utf8FromPath(folder), "cannot create the folder: " + error.message());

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
        // The temporary names now hold the old files, or nothing.
        RemoveTemporaries();
    }
    SyncFolder(folder);
}

}  // namespace convert
