/*
 * Builds folder chains and removes trees on top of the per-platform create_folder, list_folder and
 * remove_entry calls.
 */
#include "core/fs/folders.h"

#include "core/fs/file_operations.h"

namespace morvane {

namespace fs = std::filesystem;

// Recurses towards the root first: for "a/b/c" with only "a" present, it creates "a/b", then
// "a/b/c". A root or a single relative name has no parent, which ends the recursion.
void safe_makedirs(const fs::path& path)
{
    std::error_code error;
    if (is_folder(path, error)) {
        return;
    }
    if (path.has_relative_path() && path.has_parent_path()) {
        safe_makedirs(path.parent_path());
    }
    // Another thread may make it meanwhile: an existing folder is no error.
    create_folder(path);
}

void safe_makedirs(const fs::path& path, std::error_code& error)
{
    error.clear();
    try {
        safe_makedirs(path);
    } catch (const fs::filesystem_error& failure) {
        error = failure.code();
    }
}

void remove_tree_ignoring_errors(const fs::path& path)
{
    std::error_code error;
    // Children go first because a folder is removed only once it is empty; a child that cannot be
    // removed leaves its parent standing, while its siblings are still tried.
    if (entry_type(path, error) == EntryType::folder) {
        for (const auto& entry : list_folder(path, error)) {
            remove_tree_ignoring_errors(path / entry.name);
        }
    }
    remove_entry(path, error);
}

} // namespace morvane
