#include "core/fs/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

namespace morvane {

namespace fs = std::filesystem;

std::optional<FileLock> FileLock::try_lock(const fs::path& path)
{
    for (;;) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) {
            throw fs::filesystem_error("cannot open the lock file", path,
                                       std::error_code(errno, std::generic_category()));
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            if (error == EWOULDBLOCK || error == EINTR) {
                return std::nullopt;
            }
            throw fs::filesystem_error("cannot lock", path, std::error_code(error, std::generic_category()));
        }
        // A holder deletes the file as it lets go; a lock taken on that deleted file guards nothing, so
        // the file is opened again until the locked file is the one at the path.
        struct stat locked {};
        struct stat named {};
        if (::fstat(fd, &locked) == 0 && ::stat(path.c_str(), &named) == 0 && locked.st_dev == named.st_dev &&
            locked.st_ino == named.st_ino) {
            return FileLock(path, fd);
        }
        ::close(fd);
    }
}

FileLock::FileLock(fs::path path, Handle handle) : path_(std::move(path)), handle_(handle) {}

FileLock::FileLock(FileLock&& other) noexcept
    : path_(std::move(other.path_)), handle_(other.handle_), owns_(std::exchange(other.owns_, false))
{
}

FileLock::~FileLock()
{
    if (owns_) {
        ::unlink(path_.c_str()); // still locked here, so no one can be holding the file we delete
        ::close(handle_);
    }
}

} // namespace morvane
