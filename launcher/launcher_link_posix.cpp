/*
 * Reads the channel and path the launcher set. Both are kept only when the channel checks out as
 * an inherited pipe write end. The two variables are cleared from the environment either way.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "launcher/launcher_link.h"

namespace morvane {

namespace {

std::optional<int> channel_from(const char* value)
{
    if (value == nullptr || *value == '\0') {
        return std::nullopt;
    }
    char* end = nullptr;
    errno = 0;
    const long descriptor = std::strtol(value, &end, 10);
    // Rejects trailing characters, overflow, the standard streams 0 to 2 and any number above 1 <<
    // 20 (1048576).
    if (errno != 0 || *end != '\0' || descriptor <= STDERR_FILENO || descriptor > 1 << 20) {
        return std::nullopt;
    }
    const int fd = static_cast<int>(descriptor);
    struct stat status {};
    const int flags = ::fcntl(fd, F_GETFL);
    // The descriptor must be open, a FIFO and write-only. The read end of a pipe or a regular file
    // is refused.
    if (::fstat(fd, &status) != 0 || !S_ISFIFO(status.st_mode) || flags < 0 || (flags & O_ACCMODE) != O_WRONLY) {
        return std::nullopt;
    }
    ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC);
    return fd;
}

} // namespace

LauncherLink take_launcher_link()
{
    LauncherLink link;
    link.channel = channel_from(std::getenv(LAUNCHER_CHANNEL_VARIABLE));
    // The path counts only beside the launcher's channel.
    if (const char* path = std::getenv(LAUNCHER_PATH_VARIABLE); link.channel && path != nullptr && *path == '/') {
        link.launcher_path = std::filesystem::path(path);
    }
    ::unsetenv(LAUNCHER_CHANNEL_VARIABLE);
    ::unsetenv(LAUNCHER_PATH_VARIABLE);
    return link;
}

} // namespace morvane
