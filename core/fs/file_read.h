// Reading a whole file that the updater does not own (state file, Steam files, manifests).
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace morvane {

// The bytes of a regular file, or none when it is missing, not a regular file (a folder in its place,
// or a pipe that must not block the caller) or cannot be read. Never throws.
std::optional<std::string> read_regular_file(const std::filesystem::path& path);

} // namespace morvane
