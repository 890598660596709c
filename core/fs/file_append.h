// Appending to a file the updater writes a little at a time (the event log).
#pragma once

#include <filesystem>
#include <string_view>

namespace morvane {

// Appends `bytes` to the file at `path` in one write, creating the file when it is missing. Only a
// regular file is written: anything else at `path` (a pipe, a device) is refused at once, without
// waiting for a reader, with UserError "{path} is not a regular file, so nothing was written to it.".
// Every other failure raises std::filesystem::filesystem_error carrying the platform's own reason (a
// folder in the way, a missing folder, a full disk, no permission).
void append_to_regular_file(const std::filesystem::path& path, std::string_view bytes);

} // namespace morvane
