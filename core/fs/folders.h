// Folders: listing, creating and removing them, at any path length.
#pragma once

#include <filesystem>
#include <system_error>
#include <vector>

#include "core/fs/entry_status.h"

namespace morvane {

struct FolderEntry {
    std::filesystem::path name; // the entry's own name, without the folder
    EntryType type;             // of the entry itself: a link is a link
};

// The entries of `folder` in the order the system gives them, without "." and "..".
std::vector<FolderEntry> list_folder(const std::filesystem::path& folder, std::error_code& error);

// Whether `folder` is a folder without entries. False, with an error, when it cannot be read.
bool is_empty_folder(const std::filesystem::path& folder, std::error_code& error);

// Creates the folder `folder` below an existing parent. False when a folder is already there; throws
// std::filesystem::filesystem_error otherwise.
bool create_folder(const std::filesystem::path& folder);

// Creates the folder and every missing parent; an existing folder is no error.
void safe_makedirs(const std::filesystem::path& path);
void safe_makedirs(const std::filesystem::path& path, std::error_code& error);

// Removes `path` and, when it is a folder (not a link to one), everything below it, as far as it goes.
void remove_tree_ignoring_errors(const std::filesystem::path& path);

} // namespace morvane
