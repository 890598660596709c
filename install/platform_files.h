// The two file operations whose details differ between Windows and POSIX systems.
#pragma once

#include <filesystem>
#include <system_error>

namespace morvane {

// Gives `target` the last-modification and last-access times and the permission bits of `source`
// (on Windows the copy already carries the read-only attribute, so only the times are set).
// Throws std::filesystem::filesystem_error.
void copy_file_metadata(const std::filesystem::path& source, const std::filesystem::path& target);

// Removes a file or an empty folder. On Windows a read-only file is made writable first: backup copies
// keep the read-only attribute of the game files they were taken from, and must still be removable.
bool remove_entry(const std::filesystem::path& path, std::error_code& error);

} // namespace morvane
