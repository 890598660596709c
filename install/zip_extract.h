// Unpacking a zip archive beneath a folder, so that no entry can be written outside it.
#pragma once

#include <filesystem>
#include <string_view>

namespace morvane {

// The relative path an archive entry is written to; empty when nothing is left of the name. The
// rules are those of the Windows game folders the packages are for, on every platform: "/" and "\"
// separate components; a drive letter, a UNC prefix and leading separators are dropped; each of
// : < > | " ? * becomes "_"; trailing dots and spaces are stripped; empty components (and so "." and
// "..") are dropped.
std::filesystem::path clean_archive_entry_name(std::string_view stored_name);

// Extracts every entry of the archive, in central-directory order, beneath `extract_dir`, which is
// created only when an entry needs it (a folder entry whose name cleans to nothing names it). Files
// carry the time of extraction; stored permissions are not applied. Throws std::runtime_error with
// libzip's message for a file that is not a zip archive, a damaged archive or an entry that needs a
// password, and for a file entry whose name cleans to nothing.
void extract_zip(const std::filesystem::path& zip_path, const std::filesystem::path& extract_dir);

} // namespace morvane
