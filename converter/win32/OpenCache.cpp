// The --open cache on Windows: in the user's local application data, whose
// access it keeps, with LockFileEx on its lock file.
#include <cstdlib>

#include "OpenCache.h"
#include "OpenCacheSystem.h"
#include "ProgramSystem.h"
#include "RandomName.h"
#include "SystemText.h"
#include "converter/Convert.h"

#include <shlobj.h>  // after the system's own headers, which it needs

namespace convert {

namespace fs = std::filesystem;

namespace {

// The default argument is evaluated anew in each call, so it holds the error of the system call
// that just failed: a caller must make no other system call in between.
[[noreturn]] void Fail(const fs::path& path, const std::string& what, DWORD error = ::GetLastError()) {
    throw EConvertError(Utf8FromPath(path), what + ": " + SystemError(error));
}

// The local application data: the system's known folder, else the
// environment's name of it where that is absolute.
fs::path LocalAppData() {
    wchar_t* known = nullptr;
    if (::SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &known) == S_OK) {
        // The path copies the text, so the system's buffer can be freed before returning.
        const fs::path folder = known;
        ::CoTaskMemFree(known);
        return folder;
    }
    ::CoTaskMemFree(known);
    const wchar_t* environment = ::_wgetenv(L"LOCALAPPDATA");
    // A relative value would make the cache depend on the current folder.
    if (environment != nullptr && fs::path(environment).is_absolute()) return environment;
    throw EConvertError("%LOCALAPPDATA%", "names no absolute folder for the cache");
}

}  // namespace

fs::path UserCacheRoot() { return LocalAppData() / L"spinview"; }

void MakePrivateFolder(const fs::path& root) {
    std::error_code error;
    // A failure here is left to the next call, which fails in turn when the parent is missing and
    // names the reason.
    fs::create_directories(root.parent_path(), error);
    if (!::CreateDirectoryW(root.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS)
        Fail(root, "cannot make the cache folder");
    // These are the attributes of the name itself, not of what a link leads to, so a link shows as
    // a reparse point.
    const DWORD attributes = ::GetFileAttributesW(root.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) Fail(root, "cannot read the cache folder");
    // A link or junction would lead the cache's removals elsewhere.
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) || (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        throw EConvertError(Utf8FromPath(root), "the cache folder is not a folder");
}

// The lock lasts as long as the returned descriptor's handle stays open, so the caller keeps it
// for as long as it works on the cache.
TDescriptor LockFile(const fs::path& lock) {
    // Sharing leaves out deletion, so the file cannot be removed or renamed while open, and
    // everyone who waits locks the same one.
    TDescriptor file(FromHandle(::CreateFileW(lock.c_str(), GENERIC_READ | GENERIC_WRITE,
                                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr)));
    if (file.Get() == kNoFile) Fail(lock, "cannot open the cache's lock");
    OVERLAPPED start{};
    // Without LOCKFILE_FAIL_IMMEDIATELY this waits for the current holder. One byte at offset 0 is
    // enough, even in an empty file.
    if (!::LockFileEx(ToHandle(file.Get()), LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &start))
        Fail(lock, "cannot lock the cache");
    return file;
}

fs::path MakeFreshFolder(const fs::path& root, std::string_view prefix) {
    const std::wstring start = (root / fs::path(prefix)).wstring();
    for (;;) {
        const std::wstring name = start + RandomLetters(6);
        // Creating the folder is itself the test that the name is free, so two processes cannot
        // both get it; a taken name only draws six new letters.
        if (::CreateDirectoryW(name.c_str(), nullptr)) return name;
        if (::GetLastError() != ERROR_ALREADY_EXISTS) Fail(root, "cannot make a folder in the cache");
    }
}

void StoreFolder(const fs::path& fresh, const fs::path& folder) {
    // No flag allows replacing or copying: an existing folder makes this fail, and both names must
    // be on one volume.
    if (!::MoveFileExW(fresh.c_str(), folder.c_str(), MOVEFILE_WRITE_THROUGH))
        Fail(folder, "cannot store the converted model");
}

void MarkUsed(const fs::path& folder) {
    // Opening a folder needs FILE_FLAG_BACKUP_SEMANTICS.
    const TDescriptor handle(FromHandle(::CreateFileW(folder.c_str(), FILE_WRITE_ATTRIBUTES,
                                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)));
    // Failing to mark is no error: the folder just keeps its older write time.
    if (handle.Get() == kNoFile) return;
    FILETIME now{};
    ::GetSystemTimeAsFileTime(&now);
    ::SetFileTime(ToHandle(handle.Get()), nullptr, nullptr, &now);
}

}  // namespace convert
