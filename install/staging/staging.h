// File-level building blocks of every install and restore: listing a package, finding the folder
// whose contents are installed, emptying and removing folders, copying files, the game's Backup folder.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/path_list.h"

namespace morvane {

namespace fs = std::filesystem;

// The folder directly inside a game folder that holds the parked runtime DLL and the backup store.
inline constexpr std::string_view GAME_BACKUP_FOLDER = "Backup";

// The lower-cased UTF-8 text of a relative path, by which listing order sorts and duplicate targets are
// found. Only ASCII letters change case.
std::string lower_case_path(const fs::path& relative_path);

// Whether `left` sorts before `right` in listing order: by the lower-cased text (lower_case_path), byte
// by byte as unsigned values, which for UTF-8 is code point order.
bool precedes_in_listing(std::string_view left, std::string_view right);

// The relative path of every file below `root_dir` (folders are not listed) as UTF-8 text
// (path_to_utf8), in listing order (precedes_in_listing), equal keys in walking order. Unreadable
// sub-folders are skipped; a missing `root_dir` gives an empty list.
PathList list_all_files(const fs::path& root_dir);

// The folder of an unpacked archive whose contents are installed: its only top-level folder when there
// is no top-level file and that folder holds a file at some depth, otherwise `extract_dir` itself
// (also when `extract_dir` cannot be listed).
fs::path resolve_effective_source_root(const fs::path& extract_dir);

// Afterwards `path` is a folder, emptied as far as removal succeeded. Throws when a file stands there.
void ensure_clean_dir(const fs::path& path);

// Copies a file over any existing one, creating the destination's folders; the copy keeps the
// source's modification and access times and its permission bits.
void copy_file_with_dirs(const fs::path& src_file, const fs::path& dst_file);

// The folder "Backup" directly inside the game folder; nothing is created.
fs::path get_game_backup_dir(const fs::path& game_root);

// The same path, after creating that folder and any missing ancestor.
fs::path ensure_game_backup_dir(const fs::path& game_root);

} // namespace morvane
