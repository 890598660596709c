/*
 * Formats byte counts for messages, and refuses work up front when the target's file system has
 * too little free space. For a folder that does not exist yet, the space is measured on its
 * nearest existing ancestor.
 */
#include "core/fs/disk_space.h"

#include <array>
#include <cstdio>
#include <system_error>

#include "core/errors.h"
#include "core/fs/entry_status.h"
#include "core/paths.h"

namespace morvane {

namespace {

// The folder itself, or the nearest ancestor that exists: folders are created only when written to.
fs::path nearest_existing_folder(fs::path folder)
{
    std::error_code error;
    // The loop climbs while the path is missing. has_relative_path stops it at a root such as "/"
    // or "C:/", which has nothing left to drop.
    while (target_type(folder, error) == EntryType::missing && folder.has_relative_path()) {
        folder = folder.parent_path();
    }
    return folder;
}

} // namespace

std::string format_byte_count(std::uintmax_t bytes)
{
    // Counts under 1024 stay exact, with "byte" used only for exactly 1.
    if (bytes < 1024) {
        return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
    }
    constexpr std::array<const char*, 5> units = {"KB", "MB", "GB", "TB", "PB"};
    double value = static_cast<double>(bytes) / 1024.0;
    std::size_t unit = 0;
    // Division stops at PB, the last unit. For example, 1536 becomes 1.5 KB, and 3×1024³ becomes
    // 3.0 GB.
    while (value >= 1024.0 && unit + 1 < units.size()) {
        value /= 1024.0;
        ++unit;
    }
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%.1f %s", value, units[unit]);
    return text.data();
}

void require_free_disk_space(const fs::path& folder, std::uintmax_t needed_bytes)
{
    // Zero needed bytes returns before any file-system query, so a missing or unreadable folder
    // cannot fail here.
    if (needed_bytes == 0) {
        return;
    }
    const auto existing = nearest_existing_folder(folder);
    const auto available = free_disk_space(existing);
    if (available < needed_bytes) {
        throw UserError("There is not enough free disk space in " + path_to_utf8(existing) + ": " +
                        format_byte_count(needed_bytes) + " are needed, but only " + format_byte_count(available) +
                        " are free.");
    }
}

} // namespace morvane
