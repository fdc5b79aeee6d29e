// The program's system services on POSIX.
#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "AssimpModule.h"
#include "DesktopUi.h"
#include "ProgramSystem.h"
#include "converter/Convert.h"

extern char** environ;

namespace convert {

namespace {

// The folder of this program's file; empty where that is not known.
std::filesystem::path OwnFolder() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : self.parent_path();
}

// The viewer beside this program, as installed and as built; else on PATH.
std::string ViewerProgram() {
    const std::filesystem::path beside = OwnFolder() / "spinview";
    if (!OwnFolder().empty() && ::access(beside.c_str(), X_OK) == 0) return beside.string();
    return "spinview";
}

// The entry of the module named file, beside this program as built or in
// its installed folder; nothing when neither loads or has it. A module is
// never unloaded: what it made may outlive any one call.
void* ModuleEntry(const char* file, const char* entry) {
    const std::filesystem::path folder = OwnFolder();
    if (folder.empty()) return nullptr;
    for (const std::filesystem::path& module : {folder / file, folder / SPINVIEW_MODULE_DIR / file})
        if (void* handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL))
            if (void* found = ::dlsym(handle, entry)) return found;
    return nullptr;
}

}  // namespace

TImport ReadWithAssimp(const std::string& path, TReaderLimits& limits, const TProgress& progress) {
    static const auto reading =
        reinterpret_cast<TReadWithAssimp (*)()>(ModuleEntry(SPINVIEW_ASSIMP_MODULE, "SpinviewAssimpReading"));
    if (!reading) {
        const char* why = ::dlerror();
        throw EConvertError(path, std::string("cannot read this format: ") +
                                      (why ? why : "the module " SPINVIEW_ASSIMP_MODULE " is missing"));
    }
    return reading()(path, limits, progress);
}

// The bytes of a name are the name.
std::vector<std::string> Utf8Arguments(int argc, char** argv) { return {argv, argv + argc}; }

void SetUpAllocator() {
    // Arrays up to the largest threshold glibc allows come from the heap
    // and go back to it, so that the next stage's arrays take pages that
    // are already there. glibc would otherwise map fresh memory for each
    // of them until its sliding threshold caught up, each page then faulted
    // in again, which costs more than the work on some of them.
    ::mallopt(M_MMAP_THRESHOLD, 32 << 20);
}

void SetUpOutput() {}

bool IsTerminal(std::FILE* stream) { return ::isatty(::fileno(stream)); }

void WriteText(std::FILE* stream, std::string_view text) { std::fwrite(text.data(), 1, text.size(), stream); }

TFileStamp FileStamp(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) throw EConvertError(path, std::strerror(errno));
    return {static_cast<std::uintmax_t>(status.st_size),
            static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec};
}

const TDesktopUi* DesktopUi() {
    if (::isatty(STDIN_FILENO) || ::isatty(STDERR_FILENO)) return nullptr;
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr && *value != '\0';
    };
    if (!set("DISPLAY") && !set("WAYLAND_DISPLAY")) return nullptr;
    using TEntry = const TDesktopUi* (*)();
    const auto entry = reinterpret_cast<TEntry>(ModuleEntry(SPINVIEW_DESKTOP_UI_MODULE, "SpinviewDesktopUi"));
    return entry ? entry() : nullptr;
}

std::string RunViewer(const std::filesystem::path& folder) {
    const std::string program = ViewerProgram();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    char name[] = "spinview";
    char* arguments[] = {name, nullptr};
    pid_t viewer = 0;
    const int error = ::posix_spawnp(&viewer, program.c_str(), &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) return std::string("cannot start: ") + std::strerror(error);

    int status = 0;
    while (::waitpid(viewer, &status, 0) < 0)
        if (errno != EINTR) return std::string("cannot wait for it: ") + std::strerror(errno);
    if (WIFEXITED(status))
        return WEXITSTATUS(status) == 0 ? std::string() : "exit status " + std::to_string(WEXITSTATUS(status));
    const char* signal = ::sigabbrev_np(WTERMSIG(status));
    return signal != nullptr ? std::string("ended by signal SIG") + signal
                             : "ended by signal " + std::to_string(WTERMSIG(status));
}

}  // namespace convert
