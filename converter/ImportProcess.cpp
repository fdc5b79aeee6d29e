// Reading a model in a child process. assimp is built with its assertions,
// which end the process on some broken files; some files make it take
// gigabytes, and some cut-short ones make it loop for ever. The child runs
// within a memory and a processor-time budget, and whatever becomes of it,
// this process reports one line and goes on to clean up.
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "converter/ReadModel.h"

namespace convert {

namespace {

// What the child sends, each a type byte and its fields: progress as a
// float, an error as a length and its text, or the model.
constexpr char kProgress = 'P';
constexpr char kError = 'E';
constexpr char kModel = 'M';
constexpr std::uint32_t kMaxErrorLength = 4096;

struct TModelHeader {
    std::uint64_t Vertices;
    std::uint64_t Triangles;
    std::int32_t HasFrame, UpIndex, UpSign, FrontIndex, FrontSign;
};

// Memory the child may take: what assimp needs for any sensible file of
// this size, and never more than the machine has. The memory checker's
// shadow needs terabytes of address space, so its builds run without.
constexpr std::uint64_t kBaseBudget = std::uint64_t{1} << 30;
constexpr std::uint64_t kBudgetPerFileByte = 32;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
constexpr bool kAddressSanitizer = __has_feature(address_sanitizer);
#else
constexpr bool kAddressSanitizer = false;
#endif

std::uint64_t MemoryBudget(std::uint64_t fileSize) {
    const std::uint64_t physical =
        static_cast<std::uint64_t>(::sysconf(_SC_PHYS_PAGES)) * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    const std::uint64_t wanted = fileSize > (UINT64_MAX - kBaseBudget) / kBudgetPerFileByte
                                     ? UINT64_MAX
                                     : kBaseBudget + fileSize * kBudgetPerFileByte;
    return physical > 0 ? std::min(wanted, physical) : wanted;
}

// Processor time the child may take: assimp reads well over a megabyte a
// second, so this is ample for any file it can read at all.
constexpr std::uint64_t kBaseSeconds = 10;
constexpr std::uint64_t kSecondsPerMebibyte = 1;

std::uint64_t TimeBudget(std::uint64_t fileSize) { return kBaseSeconds + (fileSize >> 20) * kSecondsPerMebibyte; }

std::string Mebibytes(std::uint64_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

// The child's side. A failed write means the parent is gone: nothing is
// left to tell.
void Send(int fd, const void* data, std::size_t size) {
    const char* at = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(fd, at, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) ::_exit(1);
        at += written;
        size -= static_cast<std::size_t>(written);
    }
}

void SendError(int fd, const std::string& reason) {
    const auto length = static_cast<std::uint32_t>(std::min<std::size_t>(reason.size(), kMaxErrorLength));
    Send(fd, &kError, 1);
    Send(fd, &length, sizeof length);
    Send(fd, reason.data(), length);
}

void SendModel(int fd, const TImport& model) {
    TModelHeader header{model.Mesh.Positions.size(), model.Mesh.Triangles.size(), 0, 0, 0, 0, 0};
    if (const std::optional<TFrame>& frame = model.DeclaredFrame) {
        header.HasFrame = 1;
        header.UpIndex = frame->Up.Index;
        header.UpSign = frame->Up.Sign;
        header.FrontIndex = frame->Front.Index;
        header.FrontSign = frame->Front.Sign;
    }
    Send(fd, &kModel, 1);
    Send(fd, &header, sizeof header);
    Send(fd, model.Mesh.Positions.data(), model.Mesh.Positions.size() * sizeof(TPosition));
    Send(fd, model.Mesh.Triangles.data(), model.Mesh.Triangles.size() * sizeof(TTriangle));
}

[[noreturn]] void RunChild(const std::string& path, std::uint64_t fileSize, int fd, pid_t parent) {
    // Ends with this program, however that ends.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(1);
    // What assimp prints as it fails (its assertions) would come between
    // the lines of this program: the pipe says all there is to say.
    if (const int null = ::open("/dev/null", O_WRONLY); null >= 0) {
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        ::close(null);
    }
    const std::uint64_t budget = MemoryBudget(fileSize);
    if (!kAddressSanitizer) {
        const rlimit memory{budget, budget};
        ::setrlimit(RLIMIT_AS, &memory);
    }
    // The soft limit raises SIGXCPU, which ends the child.
    const rlimit time{TimeBudget(fileSize), TimeBudget(fileSize) + 1};
    ::setrlimit(RLIMIT_CPU, &time);
    try {
        const TImport model = ReadModel(path, [fd](std::string_view, double fraction) {
            const float value = static_cast<float>(fraction);
            Send(fd, &kProgress, 1);
            Send(fd, &value, sizeof value);
        });
        SendModel(fd, model);
    } catch (const EConvertError& error) {
        SendError(fd, error.what());
    } catch (const std::bad_alloc&) {
        SendError(fd,
                  "reading it needs more than the " + Mebibytes(budget) + " of memory allowed for a file this size");
    } catch (const std::exception& error) {
        SendError(fd, error.what());
    }
    // No exit handlers or stream flushes: they belong to the parent.
    ::_exit(0);
}

// The parent's side: the child, killed and reaped at the latest when this
// goes out of scope.
class TChild {
public:
    TChild(pid_t pid, int fd, std::string path, std::uint64_t fileSize)
        : pid_(pid), fd_(fd), path_(std::move(path)), fileSize_(fileSize) {}
    ~TChild() {
        ::close(fd_);
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            Reap();
        }
    }
    TChild(const TChild&) = delete;
    TChild& operator=(const TChild&) = delete;

    TImport Receive(const TProgress& progress) {
        for (char type = 0; Read(&type, 1);) {
            if (type == kProgress) {
                float fraction = 0;
                Expect(Read(&fraction, sizeof fraction));
                if (progress) progress("reading", fraction);
            } else if (type == kError) {
                std::uint32_t length = 0;
                Expect(Read(&length, sizeof length) && length <= kMaxErrorLength);
                std::string reason(length, '\0');
                Expect(Read(reason.data(), length));
                throw EConvertError(path_, reason);
            } else {
                Expect(type == kModel);
                return ReceiveModel();
            }
        }
        throw EConvertError(path_, Ending());
    }

private:
    bool Read(void* data, std::size_t size) {
        char* at = static_cast<char*>(data);
        while (size > 0) {
            const ssize_t got = ::read(fd_, at, size);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) {
                ended_ = true;
                return false;
            }
            at += got;
            size -= static_cast<std::size_t>(got);
        }
        return true;
    }

    void Expect(bool ok) {
        if (!ok) throw EConvertError(path_, Ending());
    }

    // The child parsed a hostile file: its counts and corners are checked
    // like any input before they size an allocation or index an array.
    TImport ReceiveModel() {
        TModelHeader header{};
        Expect(Read(&header, sizeof header) && header.Vertices <= kMaxImportedVertices &&
               header.Triangles <= kMaxImportedTriangles);
        TImport model;
        model.Mesh.Positions.resize(header.Vertices);
        model.Mesh.Triangles.resize(header.Triangles);
        Expect(Read(model.Mesh.Positions.data(), header.Vertices * sizeof(TPosition)));
        Expect(Read(model.Mesh.Triangles.data(), header.Triangles * sizeof(TTriangle)));
        for (const TTriangle& triangle : model.Mesh.Triangles)
            for (const std::uint32_t corner : triangle) Expect(corner < header.Vertices);
        if (header.HasFrame) {
            const auto valid = [](std::int32_t index, std::int32_t sign) {
                return index >= 0 && index <= 2 && (sign == 1 || sign == -1);
            };
            Expect(valid(header.UpIndex, header.UpSign) && valid(header.FrontIndex, header.FrontSign) &&
                   header.UpIndex != header.FrontIndex);
            model.DeclaredFrame = TFrame{{header.UpIndex, header.UpSign}, {header.FrontIndex, header.FrontSign}};
        }
        return model;
    }

    int Reap() {
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = 0;
        return status;
    }

    // Why the child sent no model; it is ended first if it still runs.
    std::string Ending() {
        if (!ended_) ::kill(pid_, SIGKILL);
        const int status = Reap();
        if (!ended_) return "the reader sent a malformed result";
        if (WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU)
            return "reading it takes longer than the " + std::to_string(TimeBudget(fileSize_)) +
                   " seconds allowed for a file this size";
        if (WIFSIGNALED(status))
            return std::string("the reader stopped on this file (") + ::strsignal(WTERMSIG(status)) + ")";
        return "the reader ended without a result";
    }

    pid_t pid_;
    int fd_;
    std::string path_;
    std::uint64_t fileSize_;
    bool ended_ = false;  // the child closed its end
};

}  // namespace

TImport ImportModel(const std::string& path, const TProgress& progress) {
    const std::uint64_t fileSize = CheckInputFile(path);
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw EConvertError(path, std::string("cannot read: ") + std::strerror(errno));
    // The child must not write out what this process has buffered.
    std::fflush(nullptr);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        const int error = errno;
        ::close(fds[0]);
        ::close(fds[1]);
        throw EConvertError(path, std::string("cannot read: ") + std::strerror(error));
    }
    if (pid == 0) {
        ::close(fds[0]);
        RunChild(path, fileSize, fds[1], parent);
    }
    ::close(fds[1]);
    TChild child(pid, fds[0], path, fileSize);
    return child.Receive(progress);
}

}  // namespace convert
