// Path operations shared by every part of the updater.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace morvane {

namespace fs = std::filesystem;

// Absolute, lexically normalised form of a path under the rules of the platform the program runs on.
// Letter case is kept, links are not resolved and the file system is not consulted.
fs::path normalize_path(const fs::path& path);

// Windows rules as a pure function, so they can be checked on every platform: forward slashes become
// backslashes, repeated separators collapse, "." vanishes, ".." removes the segment before it, and a
// trailing separator is dropped except after a drive root. A relative path is taken against `cwd`.
std::string normalize_windows_path(std::string_view path, std::string_view cwd);

// POSIX counterpart of normalize_windows_path.
std::string normalize_posix_path(std::string_view path, std::string_view cwd);

// UTF-8 text of a path and the path of a UTF-8 text, the same on every platform.
std::string path_to_utf8(const fs::path& path);
fs::path path_from_utf8(std::string_view text);

// True when `path` equals `root` or lies below it, compared lexically on normalised paths.
bool is_within(const fs::path& root, const fs::path& path);

} // namespace morvane
