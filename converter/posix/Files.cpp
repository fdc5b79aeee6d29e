// Files the stages look at on POSIX.
#include <fcntl.h>
#include <unistd.h>

#include "ProgramSystem.h"

namespace convert {

// Not blocking, as a FIFO's opening would.
bool CanOpen(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

}  // namespace convert
