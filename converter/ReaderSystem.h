// What the reader process needs of the system, on its own side and on its
// caller's: one backend a system.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace convert {

// ---------------------------------------------------------------------------
// The reader's side

// Readies this process to serve as the reader: it ends with its caller,
// and its allocator and error reporting suit a process that reads hostile
// files.
void EnterReaderMode();

// The numbers of this process and of the one that started it.
std::uint64_t ThisProcess();
std::uint64_t ParentProcess();

// The physical memory of the machine, 0 when not known.
std::uint64_t PhysicalMemory();

// Limits the reader to memory bytes and seconds of processor time, or as
// near as the system lets it, and gives the limits in force. Where the
// caller sets them, they are what it is asked for, and AwaitLimits waits
// until the caller has raised them; elsewhere AwaitLimits returns at once.
struct TLimitsInForce {
    std::uint64_t Memory = 0, Seconds = 0;
};
TLimitsInForce LimitReader(std::uint64_t memory, std::uint64_t seconds);
void AwaitLimits();

// ---------------------------------------------------------------------------
// The caller's side

// How a reader process ended.
struct TReaderEnding {
    bool OutOfProcessorTime = false;
    std::string Crash;  // what stopped it, in the system's terms; empty when it exited
};

// This program started again in its reader mode, its standard input and
// output two pipes to this process and nothing else inherited, within the
// limits given at the start and raised with Raise. Ended at the latest
// when this goes out of scope. Every wait ends at the deadline.
class TReaderChild {
public:
    using Clock = std::chrono::steady_clock;

    // Throws EConvertError about path, for which it is started, when it
    // cannot be started.
    TReaderChild(const std::string& path, std::uint64_t memory, std::uint64_t seconds);
    ~TReaderChild();
    TReaderChild(const TReaderChild&) = delete;
    TReaderChild& operator=(const TReaderChild&) = delete;

    void SetDeadline(Clock::time_point deadline);
    // Writes the request; false when the reader did not take it all.
    bool SendRequest(std::string_view bytes);
    // Raises its limits, where this process sets them.
    void Raise(std::uint64_t memory, std::uint64_t seconds);
    // Fills data from the replies; false when they ended first or the
    // deadline passed.
    bool Read(void* data, std::size_t size);

    bool Late() const;   // the deadline passed
    bool Ended() const;  // the reader closed its end of the replies
    // Ends the reader if it still runs and tells how it ended.
    TReaderEnding Stop();

private:
    struct TState;
    std::unique_ptr<TState> state_;
};

}  // namespace convert
