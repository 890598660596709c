// How much the disk can still take, and refusing work that cannot fit before any of it is written.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace morvane {

// The bytes this process may still write on the file system that holds `folder` (which must exist).
// Throws std::filesystem::filesystem_error.
std::uintmax_t free_disk_space(const std::filesystem::path& folder);

// A byte count as Windows Explorer writes it: "512 bytes", "1.5 KB", "12.0 MB", "3.2 GB" (1 KB = 1024
// bytes).
std::string format_byte_count(std::uintmax_t bytes);

// Throws UserError "There is not enough free disk space in {folder}: {needed} are needed, but only
// {free} are free." when the file system of `folder` (or, while it does not exist yet, of its nearest
// existing ancestor) has less than `needed_bytes` free. Nothing is asked of the disk for zero bytes.
void require_free_disk_space(const std::filesystem::path& folder, std::uintmax_t needed_bytes);

} // namespace morvane
