// Zip archives built inside a test, with libzip, so no test depends on archive files on disk.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace morvane::testing {

struct ZipEntry {
    std::string name; // stored exactly as given; a name ending in "/" is a folder entry
    std::string content{};
    std::string password{};                   // when set, the entry is encrypted with it
    std::optional<std::time_t> mtime{};       // the stored modification time
    std::optional<std::uint32_t> unix_mode{}; // stored Unix mode bits, e.g. 0100755
};

// The bytes of an archive holding the entries in this order (their central-directory order); with no
// entries, a valid empty archive.
std::string build_zip(const std::vector<ZipEntry>& entries);

// The archive with the unpacked size of every entry rewritten to `declared_size`, in its local header
// and in the central directory alike, the way a crafted archive lies about its size. Archives of
// build_zip only (no ZIP64 records).
std::string with_declared_sizes(std::string archive, std::uint32_t declared_size);

} // namespace morvane::testing
