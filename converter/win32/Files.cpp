// Files the stages look at on Windows.
#include "ProgramSystem.h"
#include "SystemText.h"

namespace convert {

// As on POSIX, a folder opens too.
bool CanOpen(const std::filesystem::path& path) {
    const TDescriptor file(FromHandle(::CreateFileW(path.c_str(), GENERIC_READ,
                                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)));
    return file.Get() != kNoFile;
}

}  // namespace convert
