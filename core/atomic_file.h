// Replacing a file's whole content so that it holds either the old or the new bytes, never a mix.
#pragma once

#include <filesystem>
#include <string_view>

namespace morvane {

// Writes `content` to a new temporary file beside `target`, flushes it to the disk and renames it over
// `target`. On failure the temporary file is removed, `target` keeps its old content, and the error is
// raised as std::filesystem::filesystem_error.
void replace_file_atomically(const std::filesystem::path& target, std::string_view content);

} // namespace morvane
