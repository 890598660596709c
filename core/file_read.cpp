/*
 * Reads a whole regular file into a string, or returns nothing when the path is not a regular file
 * or cannot be opened or read.
 */
#include "core/file_read.h"

#include <fstream>
#include <system_error>

namespace morvane {

std::optional<std::string> read_regular_file(const std::filesystem::path& path)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::string bytes;
    char chunk[16384];
    // The last partial chunk makes read() fail, but gcount still reports its bytes, so those are
    // appended before the loop stops.
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        bytes.append(chunk, static_cast<std::size_t>(in.gcount()));
    }
    // Reaching end of file sets only eof and fail; bad marks a real read error.
    if (in.bad()) {
        return std::nullopt;
    }
    return bytes;
}

} // namespace morvane
