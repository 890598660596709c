/*
 * Carries out the file operations on POSIX systems, mostly by handing each to std::filesystem or
 * to one system call, so they keep those calls' behaviour. throw_errno wraps errno in
 * filesystem_error. Copying metadata and flushing take several calls each.
 */
#include "core/fs/file_operations.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace morvane {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void throw_errno(const char* what, const fs::path& path)
{
    throw fs::filesystem_error(what, path, std::error_code(errno, std::generic_category()));
}

} // namespace

void copy_file_replacing(const fs::path& source, const fs::path& target)
{
    fs::copy_file(source, target, fs::copy_options::overwrite_existing);
}

bool copy_file_to_free_name(const fs::path& source, const fs::path& target, std::error_code& error)
{
    // With copy_options::none an existing target is an error, reported through `error` with false.
    return fs::copy_file(source, target, fs::copy_options::none, error);
}

void rename_path(const fs::path& from, const fs::path& to)
{
    fs::rename(from, to);
}

void rename_path(const fs::path& from, const fs::path& to, std::error_code& error)
{
    fs::rename(from, to, error);
}

void copy_file_metadata(const fs::path& source, const fs::path& target)
{
    struct stat source_status {};
    if (::stat(source.c_str(), &source_status) != 0) {
        throw_errno("cannot read file times", source);
    }
    // The mask keeps only the permission, setuid, setgid and sticky bits, dropping the file-type
    // bits of st_mode.
    if (::chmod(target.c_str(), source_status.st_mode & 07777) != 0) {
        throw_errno("cannot set permissions", target);
    }
    // utimensat takes the access time first, then the modification time; a flag of 0 follows a
    // link at target.
    const struct timespec times[2] = {source_status.st_atim, source_status.st_mtim};
    if (::utimensat(AT_FDCWD, target.c_str(), times, 0) != 0) {
        throw_errno("cannot set file times", target);
    }
}

bool remove_entry(const fs::path& path, std::error_code& error)
{
    return fs::remove(path, error);
}

bool try_hard_link(const fs::path& existing, const fs::path& new_link)
{
    // Every failure, an existing new_link included, gives false, and the reason in errno is
    // dropped.
    return ::link(existing.c_str(), new_link.c_str()) == 0;
}

void rename_replacing(const fs::path& from, const fs::path& to)
{
    if (::rename(from.c_str(), to.c_str()) != 0) {
        throw fs::filesystem_error("cannot rename", from, to, std::error_code(errno, std::generic_category()));
    }
}

void start_writeback(const fs::path& file)
{
#ifdef __linux__
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    // A file that cannot be opened is skipped; offset 0 with length 0 covers the whole file, and
    // the writing is only started.
    if (fd >= 0) {
        ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
        ::close(fd);
    }
#else
    (void)file; // the system writes it when sync_file_system asks
#endif
}

void sync_file_system(const fs::path& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        throw_errno("cannot open the folder to flush it", folder);
    }
#ifdef __linux__
    const int result = ::syncfs(fd); // one call for the whole file system, whatever the number of files
#else
    ::sync();
    // sync returns nothing to check, so off Linux no flush failure is ever reported.
    const int result = 0;
#endif
    // Saved before close, which may change errno.
    const int error = errno;
    ::close(fd);
    if (result != 0) {
        throw fs::filesystem_error("cannot flush the file system", folder,
                                   std::error_code(error, std::generic_category()));
    }
}

} // namespace morvane
