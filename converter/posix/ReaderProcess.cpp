// The reader process on POSIX: posix_spawn of /proc/self/exe with two
// pipes, resource limits it sets itself, and poll for the deadline.
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

#include "Descriptor.h"
#include "ReaderChannel.h"
#include "ReaderSystem.h"
#include "converter/Convert.h"

extern char** environ;

namespace convert {

void EnterReaderMode() {
    // Ends with its caller, however that ends; a caller gone before this
    // line leaves the reader another parent, which the request tells.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // One heap for all threads: each further one reserves 64 MiB of address
    // space, which the memory limit counts as if it were used.
    ::mallopt(M_ARENA_MAX, 1);
}

std::uint64_t ThisProcess() { return static_cast<std::uint64_t>(::getpid()); }

namespace {

// Waits for the child pid to end; how it ended.
int WaitForEnd(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

}  // namespace

std::uint64_t ParentProcess() { return static_cast<std::uint64_t>(::getppid()); }

struct TReaderChild::TState {
    std::string Path;
    pid_t Pid = 0;
    TDescriptor Requests, Replies;
    Clock::time_point Deadline;
    bool Ended = false;
    bool Late = false;

    [[noreturn]] void Fail() const { throw EConvertError(Path, std::string("cannot read: ") + std::strerror(errno)); }

    void Spawn(int requests, int replies) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, requests, STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, replies, STDOUT_FILENO);
        // What the readers print as they fail (assimp's assertions, Qt's
        // warnings) would come between this program's lines: the pipe says
        // all there is to say.
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
        // Signals as a fresh program has them, whatever this process
        // blocks or ignores: SIGXCPU must end the reader.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t none, all;
        sigemptyset(&none);
        sigfillset(&all);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &all);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        std::string name = "spinview-convert", mode(kReaderArgument);
        char* arguments[] = {name.data(), mode.data(), nullptr};
        // The running program's own file, even if its name has changed.
        const int error = ::posix_spawn(&Pid, "/proc/self/exe", &actions, &attributes, arguments, environ);
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        if (error != 0) {
            Pid = 0;
            throw EConvertError(Path, std::string("cannot start the reader: ") + std::strerror(error));
        }
    }

    // Waits until fd is ready for events or the deadline has passed.
    bool Wait(int fd, short events) {
        for (;;) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(Deadline - Clock::now()).count();
            if (left <= 0) {
                Late = true;
                return false;
            }
            pollfd entry{fd, events, 0};
            const int ready = ::poll(&entry, 1, static_cast<int>(std::min<long long>(left, 1000 * 1000)));
            if (ready > 0) return true;
            if (ready < 0 && errno != EINTR) return false;
        }
    }

    int Reap() {
        const int status = WaitForEnd(Pid);
        Pid = 0;
        return status;
    }
};

TReaderChild::TReaderChild(const std::string& path, std::uint64_t, std::uint64_t)
    : state_(std::make_unique<TState>()) {
    TState& state = *state_;
    state.Path = path;
    int requests[2], replies[2];
    if (::pipe2(requests, O_CLOEXEC) != 0) state.Fail();
    state.Requests = TDescriptor(requests[1]);
    const TDescriptor requestEnd(requests[0]);
    if (::pipe2(replies, O_CLOEXEC) != 0) state.Fail();
    state.Replies = TDescriptor(replies[0]);
    // Where the system allows less, the pipe keeps the size it has.
    ::fcntl(replies[0], F_SETPIPE_SZ, kReplyPipeBytes);
    const TDescriptor replyEnd(replies[1]);
    state.Spawn(requestEnd.Get(), replyEnd.Get());
}

TReaderChild::~TReaderChild() {
    if (state_->Pid <= 0) return;
    ::kill(state_->Pid, SIGKILL);
    // A reader that read a large model gives its memory back as it ends,
    // for some milliseconds: the wait for that goes on beside the work.
    try {
        std::thread(WaitForEnd, state_->Pid).detach();
    } catch (const std::system_error&) {
        state_->Reap();
    }
}

void TReaderChild::SetDeadline(Clock::time_point deadline) { state_->Deadline = deadline; }

// A reader that has ended leaves the request's pipe without a reader:
// writing to it must fail, not end this program with SIGPIPE.
bool TReaderChild::SendRequest(std::string_view bytes) {
    TState& state = *state_;
    const int fd = static_cast<int>(state.Requests.Get());
    sigset_t pipe, saved;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, &saved);
    ::fcntl(fd, F_SETFL, O_NONBLOCK);
    std::string_view left = bytes;
    bool broken = false;
    while (!left.empty() && !broken) {
        if (!state.Wait(fd, POLLOUT)) break;
        const ssize_t written = ::write(fd, left.data(), left.size());
        if (written > 0) left.remove_prefix(static_cast<std::size_t>(written));
        broken = written < 0 && errno != EINTR && errno != EAGAIN;
    }
    if (broken) {
        const timespec now{};
        while (sigtimedwait(&pipe, nullptr, &now) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    state.Requests = TDescriptor();
    // A reader that broke the pipe has ended: its ending tells the rest.
    return left.empty() || broken;
}

// Resource limits are the reader's own to set.
void TReaderChild::Raise(std::uint64_t, std::uint64_t) {}

bool TReaderChild::Read(void* data, std::size_t size) {
    TState& state = *state_;
    const int fd = static_cast<int>(state.Replies.Get());
    char* at = static_cast<char*>(data);
    while (size > 0) {
        if (!state.Wait(fd, POLLIN)) return false;
        const ssize_t got = ::read(fd, at, size);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            state.Ended = true;
            return false;
        }
        at += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

bool TReaderChild::Late() const { return state_->Late; }
bool TReaderChild::Ended() const { return state_->Ended; }

// One that closed its end may still run, and one that has ended keeps its
// status.
TReaderEnding TReaderChild::Stop() {
    if (state_->Pid <= 0) return {};
    ::kill(state_->Pid, SIGKILL);
    const int status = state_->Reap();
    TReaderEnding ending;
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU)
        ending.OutOfProcessorTime = true;
    else if (WIFSIGNALED(status))
        ending.Crash = ::strsignal(WTERMSIG(status));
    return ending;
}

}  // namespace convert
