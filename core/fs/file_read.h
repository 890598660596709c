// Reading a whole file that the updater does not own (state file, Steam files, manifests), or its end.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace morvane {

// The bytes of a regular file, or none when it is missing, not a regular file (a folder in its place,
// or a pipe that must not block the caller) or cannot be read. Never throws.
std::optional<std::string> read_regular_file(const std::filesystem::path& path);

// Hands the bytes of a regular file to `take` in blocks of at most `block_size` bytes, from its end towards
// its start: the first block holds the file's last bytes. Stops when `take` returns false or the start is
// reached, so a reader that needs only the end of a large file reads only that. False when the path names
// no regular file or a read fails (the blocks handed over until then stay handed over); throws only what
// `take` throws.
bool read_regular_file_backwards(const std::filesystem::path& path, std::size_t block_size,
                                 const std::function<bool(std::string_view block)>& take);

} // namespace morvane
