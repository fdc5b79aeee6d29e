// The program's system services on Windows.
#include <cstdlib>
#include <fcntl.h>
#include <io.h>

#include "ProgramSystem.h"
#include "SystemText.h"
#include "converter/Convert.h"

#include <shellapi.h>  // after the system's own headers, which it needs

namespace convert {

namespace {

// The console behind stream, if it is one.
HANDLE Console(std::FILE* stream) {
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)));
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode) ? handle : nullptr;
}

// Windows counts file times in 100 nanoseconds from 1601; ours count
// nanoseconds from 1970.
std::int64_t UnixNanoseconds(const FILETIME& time) {
    const auto ticks = static_cast<std::int64_t>(std::uint64_t{time.dwHighDateTime} << 32 | time.dwLowDateTime);
    return (ticks - 116'444'736'000'000'000) * 100;
}

}  // namespace

// The arguments main is given are in the ANSI code page, which cannot
// hold every name: the wide command line can.
std::vector<std::string> Utf8Arguments(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide == nullptr) return {argv, argv + argc};
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i) arguments.push_back(platform::Narrow(wide[i]));
    ::LocalFree(wide);
    return arguments;
}

// Lines end as on every system, not with the C library's CR LF.
// The system's heap needs no setting up.
void SetUpAllocator() {}

void SetUpOutput() {
    ::_setmode(::_fileno(stdout), _O_BINARY);
    ::_setmode(::_fileno(stderr), _O_BINARY);
}

bool IsTerminal(std::FILE* stream) { return Console(stream) != nullptr; }

// A console shows UTF-16 whatever its code page; files and pipes get the
// UTF-8 bytes. The progress line's escapes need the console's own
// processing of them, where it has it.
void WriteText(std::FILE* stream, std::string_view text) {
    const HANDLE console = Console(stream);
    if (console == nullptr) {
        std::fwrite(text.data(), 1, text.size(), stream);
        return;
    }
    std::fflush(stream);
    DWORD mode = 0;
    if (::GetConsoleMode(console, &mode) && !(mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING))
        ::SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    const std::wstring wide = platform::Widen(text);
    DWORD written = 0;
    ::WriteConsoleW(console, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
}

TFileStamp FileStamp(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(platform::Widen(path).c_str(), GetFileExInfoStandard, &data))
        throw EConvertError(path, LastError());
    return {std::uintmax_t{data.nFileSizeHigh} << 32 | data.nFileSizeLow, UnixNanoseconds(data.ftLastWriteTime)};
}

std::string RunViewer(const std::filesystem::path& folder) {
    // The viewer beside this program, as the ZIP and the build have them.
    const std::wstring program = (std::filesystem::path(OwnProgram()).parent_path() / L"spinview.exe").wstring();
    std::wstring line = L"\"" + program + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup,
                          &started))
        return "cannot start: " + LastError();
    const TDescriptor process(FromHandle(started.hProcess)), thread(FromHandle(started.hThread));
    if (::WaitForSingleObject(started.hProcess, INFINITE) != WAIT_OBJECT_0)
        return "cannot wait for it: " + LastError();
    DWORD status = 0;
    if (!::GetExitCodeProcess(started.hProcess, &status)) return "cannot wait for it: " + LastError();
    if (status == 0) return {};
    return IsException(status) ? "ended by " + ExceptionText(status) : "exit status " + std::to_string(status);
}

}  // namespace convert
