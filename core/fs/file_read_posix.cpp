#include "core/fs/file_read.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/fs/unique_fd.h"

namespace morvane {

std::optional<std::string> read_regular_file(const std::filesystem::path& path)
{
    // Opening without blocking, then asking the open file what it is, leaves no moment in which a pipe
    // put in the file's place could hold the caller.
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    if (!fd || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    std::string bytes;
    char chunk[16384];
    for (;;) {
        const auto count = ::read(fd.get(), chunk, sizeof chunk);
        if (count == 0) {
            return bytes;
        }
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::nullopt;
        }
        bytes.append(chunk, static_cast<std::size_t>(count));
    }
}

} // namespace morvane
