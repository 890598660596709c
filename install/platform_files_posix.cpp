/*
 * POSIX versions of the platform file operations, using stat, chmod and utimensat. Each failure is
 * thrown as filesystem_error carrying errno.
 */
#include "install/platform_files.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

namespace morvane {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void throw_errno(const char* what, const fs::path& path)
{
    throw fs::filesystem_error(what, path, std::error_code(errno, std::generic_category()));
}

} // namespace

void copy_file_metadata(const fs::path& source, const fs::path& target)
{
    struct stat source_status {};
    if (::stat(source.c_str(), &source_status) != 0) {
        throw_errno("cannot read file times", source);
    }
    // The mask 07777 keeps the permission, set-user-ID, set-group-ID and sticky bits and drops the
    // file-type bits of st_mode.
    if (::chmod(target.c_str(), source_status.st_mode & 07777) != 0) {
        throw_errno("cannot set permissions", target);
    }
    // utimensat takes the access time first and then the modification time. Flag 0 makes it follow
    // a symbolic link at target.
    const struct timespec times[2] = {source_status.st_atim, source_status.st_mtim};
    if (::utimensat(AT_FDCWD, target.c_str(), times, 0) != 0) {
        throw_errno("cannot set file times", target);
    }
}

bool remove_entry(const fs::path& path, std::error_code& error)
{
    return fs::remove(path, error);
}

} // namespace morvane
