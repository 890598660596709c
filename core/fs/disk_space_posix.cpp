#include "core/fs/disk_space.h"

#include <sys/statvfs.h>

#include <cerrno>
#include <system_error>

namespace morvane {

std::uintmax_t free_disk_space(const std::filesystem::path& folder)
{
    struct statvfs info {};
    if (::statvfs(folder.c_str(), &info) != 0) {
        throw std::filesystem::filesystem_error("cannot read the free disk space of", folder,
                                                std::error_code(errno, std::generic_category()));
    }
    // Blocks free to unprivileged processes, not those kept back for the system.
    return static_cast<std::uintmax_t>(info.f_bavail) * info.f_frsize;
}

} // namespace morvane
