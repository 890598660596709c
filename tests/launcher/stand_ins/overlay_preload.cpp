// Stands in for Steam's overlay on LD_PRELOAD: each program it is loaded into appends its own path, one
// line, to the file MORVANE_TEST_PRELOAD_LOG names.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

namespace {

__attribute__((constructor)) void note_the_program()
{
    const char* log = std::getenv("MORVANE_TEST_PRELOAD_LOG");
    char path[4096];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (log == nullptr || length <= 0) {
        return;
    }
    path[length] = '\n';
    const int fd = ::open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) {
        [[maybe_unused]] const ssize_t written = ::write(fd, path, static_cast<std::size_t>(length) + 1);
        ::close(fd);
    }
}

} // namespace
