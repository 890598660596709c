// SHA-256 of a file on disk, read in chunks.
#pragma once

#include <filesystem>
#include <string>

namespace morvane {

// Lower-case hexadecimal digest; throws when the file cannot be read.
std::string sha256_file_hex(const std::filesystem::path& path);

} // namespace morvane
