// The file moves of installs, restores and their recovery. Each is one counted change step, and none
// ever writes into a file a player owns: a game file, backup or manifest is replaced only by renaming a
// complete file over it.
#pragma once

#include <filesystem>

namespace morvane {

// The name beside `target` under which its new content is completed before the rename.
std::filesystem::path temporary_beside(const std::filesystem::path& target);

// Gives `staged` the content of `source`: a hard link where the file system allows it, otherwise a
// copy that keeps times and permission bits. Creates the folders of `staged`.
void stage_file(const std::filesystem::path& source, const std::filesystem::path& staged);

// Makes `target` hold the content of `source`, which stays: a hard link or copy is completed under
// temporary_beside(target) and renamed over `target`. Creates the folders of `target`.
void put_copy(const std::filesystem::path& source, const std::filesystem::path& target);

// Renames `staged` over `target`; only when the two lie on different file systems is a copy completed
// beside `target` and renamed instead. The folder of `target` must exist.
void move_over(const std::filesystem::path& staged, const std::filesystem::path& target);

// Removes what a killed put_copy or move_over may have left beside `target`.
void remove_temporary_beside(const std::filesystem::path& target);

// Whether anything, a dangling link included, stands at `path`.
bool exists_no_follow(const std::filesystem::path& path);

// Whether the two paths hold files with the same bytes.
bool same_content(const std::filesystem::path& left, const std::filesystem::path& right);

} // namespace morvane
