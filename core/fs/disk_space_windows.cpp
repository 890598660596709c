#include "core/fs/disk_space.h"

#include <windows.h>

#include <system_error>

#include "core/fs/system_path.h"

namespace morvane {

std::uintmax_t free_disk_space(const std::filesystem::path& folder)
{
    // The bytes free to this user, which disk quotas may make less than the volume's free bytes.
    ULARGE_INTEGER available{};
    if (!::GetDiskFreeSpaceExW(system_path(folder).c_str(), &available, nullptr, nullptr)) {
        throw std::filesystem::filesystem_error(
            "cannot read the free disk space of", folder,
            std::error_code(static_cast<int>(::GetLastError()), std::system_category()));
    }
    return available.QuadPart;
}

} // namespace morvane
