/*
 * Raises the reader's limits as files are opened: Count adds a new file's bytes to a running
 * total, from which Apply works out both limits, sets them and reports them to the caller.
 */
#include "ReaderFiles.h"

#include "ReaderChannel.h"
#include "ReaderSystem.h"

namespace convert {

TReaderLimits::TReaderLimits(const TReaderBudget& budget, TNativeFile replies) : budget_(budget), replies_(replies) {
    // Puts the base budget in force before any file is counted.
    Apply();
}

void TReaderLimits::Count(const TOpenedFile& file) {
    if (!seen_.insert({file.Device, file.Inode}).second) return;
    counted_ = counted_ > UINT64_MAX - file.Counted ? UINT64_MAX : counted_ + file.Counted;
    Apply();
}

void TReaderLimits::Apply() {
    if (replies_ == kNoFile) return;
    wanted_ = MemoryBudget(budget_, counted_, PhysicalMemory());
    const TLimitsInForce limits = LimitReader(wanted_, TimeBudget(budget_, counted_));
    memory_ = limits.Memory;
    std::string message;
    PutField(message, counted_);
    PutField(message, memory_);
    PutField(message, limits.Seconds);
    SendMessage(replies_, kBudget, message);
    AwaitLimits();
}

}  // namespace convert
