// The outputs' files on Windows: wide names, ReplaceFileW keeping the old
// file under a backup name until every output is in place, the console's
// control events as the interrupts.
#include <atomic>
#include <cwchar>

#include "Descriptor.h"
#include "Output.h"
#include "OutputSystem.h"
#include "RandomName.h"
#include "SystemText.h"

#include "converter/Convert.h"

namespace convert {

namespace {

// The temporary files that exist, for the control handler, which runs on
// a thread of its own while this one may be anywhere: fixed storage, a
// slot filled before the count admits it.
constexpr std::size_t kMaxName = 4096;
wchar_t gTemporaries[kMaxTemporaries][kMaxName];
std::atomic<std::size_t> gTemporaryCount{0};
static_assert(std::atomic<std::size_t>::is_always_lock_free);

// The status a console program ends with when Ctrl+C ends it.
constexpr UINT kInterruptedStatus = 0xC000013A;

BOOL WINAPI OnControl(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        Interrupted(static_cast<int>(event));
        // The outputs are being put in place, and the system ends the
        // program when a handler returns from closing: the writing thread
        // ends it once they are.
        WaitToBeEnded();
    default:
        return FALSE;
    }
}

bool IsFolder(const std::filesystem::path& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The same words as on POSIX for a folder in the way.
[[noreturn]] void Fail(const std::filesystem::path& target, DWORD error) {
    const std::string why = IsFolder(target) ? "Is a directory" : SystemError(error);
    throw EConvertError(Utf8FromPath(target), "cannot replace: " + why);
}

// A new file with a name of its own beside target; deleting it needs no
// wait for this handle, so that the control handler can remove it.
TDescriptor CreateTemporary(const std::filesystem::path& target, std::wstring& name) {
    const std::wstring prefix = (target.parent_path() / (L"." + target.filename().wstring() + L".")).wstring();
    if (gTemporaryCount.load() >= kMaxTemporaries || prefix.size() + 6 >= kMaxName)
        throw EConvertError(Utf8FromPath(target), "path too long for a temporary file");
    for (;;) {
        name = prefix + RandomLetters(6);
        const HANDLE file = ::CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) return TDescriptor(FromHandle(file));
        if (::GetLastError() != ERROR_FILE_EXISTS)
            throw EConvertError(Utf8FromPath(target), "cannot create a temporary file: " + LastError());
    }
}

}  // namespace

std::filesystem::path WriteTemporary(const std::filesystem::path& target, const std::string& bytes) {
    std::wstring name;
    TDescriptor file = CreateTemporary(target, name);
    const std::size_t slot = gTemporaryCount.load();
    std::wmemcpy(gTemporaries[slot], name.c_str(), name.size() + 1);
    gTemporaryCount.store(slot + 1);
    const bool written = WriteAll(file.Get(), bytes) && ::FlushFileBuffers(ToHandle(file.Get()));
    const DWORD error = ::GetLastError();
    if (!::CloseHandle(ToHandle(file.Release())) || !written)
        throw EConvertError(Utf8FromPath(target), "cannot write: " + SystemError(written ? ::GetLastError() : error));
    return name;
}

void RemoveTemporaries() {
    const std::size_t count = gTemporaryCount.exchange(0);
    for (std::size_t i = 0; i < count; ++i) ::DeleteFileW(gTemporaries[i]);
}

// The old file keeps a name of its own, beside the temporary one, until
// every output is in place.
void PutInPlace(std::vector<TReplaceStep>& done, const std::filesystem::path& temporary,
                const std::filesystem::path& target) {
    std::filesystem::path aside = temporary;
    aside += L".old";
    TReplaceStep step{temporary, target, TReplaceStep::MovedAside, aside};
    // Wine's ReplaceFileW moves a folder to the backup name too, which no
    // move back could then replace: a folder in the way stops it first.
    if (IsFolder(target)) Fail(target, ERROR_ACCESS_DENIED);
    if (!::ReplaceFileW(target.c_str(), temporary.c_str(), aside.c_str(), REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                        nullptr)) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND && !IsFolder(target)) {
            // Nothing to replace; a file that appears meanwhile is not ours
            // to overwrite.
            step.How = TReplaceStep::Created;
            if (!::MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH))
                Fail(target, ::GetLastError());
        } else {
            // The old file already under the backup name, the new one not
            // in its place.
            if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2)
                ::MoveFileExW(aside.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH);
            Fail(target, error);
        }
    }
    done.push_back(std::move(step));
}

bool PutBack(const TReplaceStep& step) {
    switch (step.How) {
    case TReplaceStep::Created:
        return ::MoveFileExW(step.Target.c_str(), step.Temporary.c_str(), MOVEFILE_WRITE_THROUGH);
    case TReplaceStep::MovedAside:
        return ::MoveFileExW(step.Aside.c_str(), step.Target.c_str(),
                             MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    case TReplaceStep::Swapped:
        break;  // folders here cannot swap two names
    }
    return false;
}

void Forget(const TReplaceStep& step) {
    if (step.How == TReplaceStep::MovedAside) ::DeleteFileW(step.Aside.c_str());
}

// The system has no flush of a folder's names: the moves write through.
void SyncFolder(const std::filesystem::path&) {}

void EndAsInterrupted(int) { ::ExitProcess(kInterruptedStatus); }

void WaitToBeEnded() {
    for (;;) ::Sleep(INFINITE);
}

void RemoveTemporaryFilesOnInterrupt() { ::SetConsoleCtrlHandler(OnControl, TRUE); }

}  // namespace convert
