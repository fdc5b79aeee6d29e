// The reader process on Windows: this program started again, suspended,
// in a job that holds its memory and processor time and ends it with the
// job's last handle, then let run; two pipes whose ends here are
// overlapped, so that every wait ends at the deadline.
#include <atomic>
#include <climits>
#include <cstdlib>
#include <random>
#include <vector>

#include "ReaderChannel.h"
#include "ReaderSystem.h"
#include "SystemText.h"
#include "converter/Convert.h"

#include <tlhelp32.h>  // after the system's own headers, which it needs

namespace convert {

namespace {

// A handle as the owner of open files keeps it.
TDescriptor Own(HANDLE handle) { return TDescriptor(FromHandle(handle)); }

// One pipe: this end overlapped; the reader's inheritable, for its
// standard input (outbound) or output. One instance, made first by us and
// taken at once by our own other end, local clients only: nobody else
// joins the conversation.
std::pair<TDescriptor, TDescriptor> Pipe(bool outbound) {
    static std::atomic<unsigned> serial{0};
    std::random_device random;
    const std::wstring name = L"\\\\.\\pipe\\spinview-convert-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                              std::to_wstring(serial++) + L"-" + std::to_wstring(random());
    TDescriptor ours = Own(::CreateNamedPipeW(
        name.c_str(),
        (outbound ? PIPE_ACCESS_OUTBOUND : PIPE_ACCESS_INBOUND) | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
        PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, kReplyPipeBytes,
        kReplyPipeBytes, 0, nullptr));
    if (ours.Get() == kNoFile) return {};
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    TDescriptor theirs = Own(::CreateFileW(name.c_str(), outbound ? GENERIC_READ : GENERIC_WRITE, 0, &inherited,
                                           OPEN_EXISTING, 0, nullptr));
    if (theirs.Get() == kNoFile) return {};
    return {std::move(ours), std::move(theirs)};
}

// 100-nanosecond units, as the job counts processor time.
LONGLONG Ticks(std::uint64_t seconds) {
    return seconds > static_cast<std::uint64_t>(LLONG_MAX / 10'000'000) ? LLONG_MAX
                                                                         : static_cast<LONGLONG>(seconds) * 10'000'000;
}

bool SetLimits(HANDLE job, std::uint64_t memory, std::uint64_t seconds) {
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    // An unhandled exception ends the reader at once, with no box asking
    // to debug it.
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_PROCESS_MEMORY | JOB_OBJECT_LIMIT_PROCESS_TIME |
                                              JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE |
                                              JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION;
    limits.BasicLimitInformation.PerProcessUserTimeLimit.QuadPart = Ticks(seconds);
    limits.ProcessMemoryLimit = static_cast<SIZE_T>(std::min<std::uint64_t>(memory, SIZE_MAX));
    return ::SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
}

}  // namespace

void EnterReaderMode() {
    // A reader that crashes says so in its ending, never in a box; it ends
    // with its caller through the job.
    ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    ::_set_error_mode(_OUT_TO_STDERR);
}

std::uint64_t ThisProcess() { return ::GetCurrentProcessId(); }

std::uint64_t ParentProcess() {
    const TDescriptor snapshot = Own(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (snapshot.Get() == kNoFile) return 0;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    const DWORD self = ::GetCurrentProcessId();
    for (BOOL more = ::Process32FirstW(ToHandle(snapshot.Get()), &entry); more;
         more = ::Process32NextW(ToHandle(snapshot.Get()), &entry))
        if (entry.th32ProcessID == self) return entry.th32ParentProcessID;
    return 0;
}

struct TReaderChild::TState {
    std::string Path;
    TDescriptor Job, Process, Requests, Replies, Event;
    Clock::time_point Deadline;
    std::uint64_t Seconds = 0;  // of processor time, in force
    bool Ended = false;
    bool Late = false;

    [[noreturn]] void Fail(const std::string& what) const {
        throw EConvertError(Path, what + ": " + LastError());
    }

    void Start(std::uint64_t memory, std::uint64_t seconds) {
        auto [requests, requestEnd] = Pipe(true);
        if (requests.Get() == kNoFile) Fail("cannot read");
        auto [replies, replyEnd] = Pipe(false);
        if (replies.Get() == kNoFile) Fail("cannot read");
        Requests = std::move(requests);
        Replies = std::move(replies);
        Event = Own(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
        Job = Own(::CreateJobObjectW(nullptr, nullptr));
        if (Event.Get() == kNoFile || Job.Get() == kNoFile || !SetLimits(ToHandle(Job.Get()), memory, seconds))
            Fail("cannot start the reader");
        Seconds = seconds;

        // The two pipe ends and nothing else go to the reader.
        HANDLE inherited[] = {ToHandle(requestEnd.Get()), ToHandle(replyEnd.Get())};
        SIZE_T size = 0;
        ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        std::vector<char> buffer(size);
        const auto attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(buffer.data());
        if (!::InitializeProcThreadAttributeList(attributes, 1, 0, &size)) Fail("cannot start the reader");
        const bool listed = ::UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                                        sizeof inherited, nullptr, nullptr);
        STARTUPINFOEXW startup{};
        startup.StartupInfo.cb = sizeof startup;
        startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
        startup.StartupInfo.hStdInput = inherited[0];
        startup.StartupInfo.hStdOutput = inherited[1];
        // What the readers print as they fail would come between this
        // program's lines: the pipe says all there is to say.
        startup.StartupInfo.hStdError = nullptr;
        startup.lpAttributeList = attributes;
        const std::wstring program = OwnProgram();
        std::wstring line = L"\"" + program + L"\" " + platform::Widen(kReaderArgument);
        PROCESS_INFORMATION started{};
        const bool created =
            listed && ::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE,
                                       CREATE_SUSPENDED | EXTENDED_STARTUPINFO_PRESENT | CREATE_NO_WINDOW, nullptr,
                                       nullptr, &startup.StartupInfo, &started);
        const DWORD error = ::GetLastError();
        ::DeleteProcThreadAttributeList(attributes);
        if (!created) throw EConvertError(Path, "cannot start the reader: " + SystemError(error));
        Process = Own(started.hProcess);
        const TDescriptor thread = Own(started.hThread);
        // In the job before it runs a single instruction.
        if (!::AssignProcessToJobObject(ToHandle(Job.Get()), started.hProcess)) {
            const DWORD assignError = ::GetLastError();
            ::TerminateProcess(started.hProcess, 1);
            ::WaitForSingleObject(started.hProcess, INFINITE);
            Process = TDescriptor();
            throw EConvertError(Path, "cannot start the reader: " + SystemError(assignError));
        }
        ::ResumeThread(started.hThread);
    }

    // Reads or writes once on a pipe, waiting at most until the deadline:
    // the bytes moved, 0 once the pipe has ended or failed.
    DWORD Transfer(bool write, TNativeFile pipe, void* data, std::size_t size) {
        if (Deadline <= Clock::now()) {
            Late = true;
            return 0;
        }
        const HANDLE handle = ToHandle(pipe);
        const DWORD count = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 20));
        OVERLAPPED overlapped{};
        overlapped.hEvent = ToHandle(Event.Get());
        const BOOL done = write ? ::WriteFile(handle, data, count, nullptr, &overlapped)
                                : ::ReadFile(handle, data, count, nullptr, &overlapped);
        if (!done && ::GetLastError() != ERROR_IO_PENDING) return 0;
        for (;;) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(Deadline - Clock::now()).count();
            if (left <= 0) {
                ::CancelIoEx(handle, &overlapped);
                break;
            }
            const DWORD waited =
                ::WaitForSingleObject(overlapped.hEvent, static_cast<DWORD>(std::min<long long>(left, 1000 * 1000)));
            if (waited != WAIT_TIMEOUT) break;
        }
        // The transfer itself says how it ended, cancelled or not: it may
        // have finished as the deadline passed.
        DWORD moved = 0;
        if (::GetOverlappedResult(handle, &overlapped, &moved, TRUE)) return moved;
        if (::GetLastError() == ERROR_OPERATION_ABORTED) Late = true;
        return 0;
    }
};

TReaderChild::TReaderChild(const std::string& path, std::uint64_t memory, std::uint64_t seconds)
    : state_(std::make_unique<TState>()) {
    state_->Path = path;
    state_->Start(memory, seconds);
}

TReaderChild::~TReaderChild() {
    if (state_->Process.Get() != kNoFile) {
        ::TerminateProcess(ToHandle(state_->Process.Get()), 1);
        ::WaitForSingleObject(ToHandle(state_->Process.Get()), INFINITE);
    }
}

void TReaderChild::SetDeadline(Clock::time_point deadline) { state_->Deadline = deadline; }

// The request's pipe stays open for the go-ahead of each raise.
bool TReaderChild::SendRequest(std::string_view bytes) {
    TState& state = *state_;
    while (!bytes.empty()) {
        const DWORD written = state.Transfer(true, state.Requests.Get(), const_cast<char*>(bytes.data()), bytes.size());
        // A reader that broke the pipe has ended: its ending tells the rest.
        if (written == 0) return !state.Late;
        bytes.remove_prefix(written);
    }
    return true;
}

void TReaderChild::Raise(std::uint64_t memory, std::uint64_t seconds) {
    TState& state = *state_;
    if (SetLimits(ToHandle(state.Job.Get()), memory, seconds)) state.Seconds = seconds;
    // A reader gone is told nothing: its ending says why it went.
    char go = 1;
    state.Transfer(true, state.Requests.Get(), &go, 1);
}

bool TReaderChild::Read(void* data, std::size_t size) {
    TState& state = *state_;
    char* at = static_cast<char*>(data);
    while (size > 0) {
        const DWORD got = state.Transfer(false, state.Replies.Get(), at, size);
        if (got == 0) {
            if (!state.Late) state.Ended = true;
            return false;
        }
        at += got;
        size -= got;
    }
    return true;
}

bool TReaderChild::Late() const { return state_->Late; }
bool TReaderChild::Ended() const { return state_->Ended; }

TReaderEnding TReaderChild::Stop() {
    TState& state = *state_;
    if (state.Process.Get() == kNoFile) return {};
    const HANDLE process = ToHandle(state.Process.Get());
    // One that closed its end may still run; one that has ended keeps its
    // status, which ending it now does not change.
    ::TerminateProcess(process, 1);
    ::WaitForSingleObject(process, INFINITE);
    DWORD status = 0;
    ::GetExitCodeProcess(process, &status);
    FILETIME created{}, exited{}, kernel{}, user{};
    const bool timed = ::GetProcessTimes(process, &created, &exited, &kernel, &user);
    state.Process = TDescriptor();
    TReaderEnding ending;
    const LONGLONG used = static_cast<LONGLONG>(ULARGE_INTEGER{{user.dwLowDateTime, user.dwHighDateTime}}.QuadPart);
    if (timed && used >= Ticks(state.Seconds))
        ending.OutOfProcessorTime = true;
    else if (IsException(status))
        ending.Crash = ExceptionText(status);
    return ending;
}

}  // namespace convert
