/*
 * Lists a package as sorted relative file paths, picks the folder of an unpacked archive to
 * install from, and provides folder, copy and Backup-path helpers. list_all_files walks depth
 * first with walk_files, then reorders the result by precedes_in_listing.
 * resolve_effective_source_root uses that listing to tell a wrapper folder holding files from one
 * holding none.
 */
#include "install/staging/staging.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <system_error>
#include <utility>

#include "core/fs/file_operations.h"
#include "core/fs/folders.h"
#include "core/paths.h"
#include "core/text.h"

namespace morvane {

namespace {

// What a listed entry leads to: a link is followed, anything else is as the listing says.
EntryType followed_type(const fs::path& path, EntryType listed)
{
    std::error_code error;
    return listed == EntryType::link ? target_type(path, error) : listed;
}

// Adds the files below `root_dir / relative` to `walked`, depth first in the system's order. A link to a
// folder is neither listed nor followed; an unreadable folder is skipped.
void walk_files(const fs::path& root_dir, const fs::path& relative, PathList& walked)
{
    std::error_code error;
    for (const auto& entry : list_folder(root_dir / relative, error)) {
        const auto entry_relative = relative / entry.name;
        // Only an entry listed as a folder is descended into; a link is resolved only to drop it
        // when it leads to a folder, so links are never walked.
        if (entry.type == EntryType::folder) {
            walk_files(root_dir, entry_relative, walked);
        } else if (followed_type(root_dir / entry_relative, entry.type) != EntryType::folder) {
            walked.push_back(path_to_utf8(entry_relative));
        }
    }
}

} // namespace

std::string lower_case_path(const fs::path& relative_path)
{
    return ascii_lower(path_to_utf8(relative_path));
}

bool precedes_in_listing(std::string_view left, std::string_view right)
{
    // The unsigned cast matters where char is signed: a UTF-8 lead byte such as 0xC3 would
    // otherwise sort before 'a'.
    return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end(), [](char l, char r) {
        return static_cast<unsigned char>(ascii_lower(l)) < static_cast<unsigned char>(ascii_lower(r));
    });
}

PathList list_all_files(const fs::path& root_dir)
{
    PathList walked;
    walk_files(root_dir, fs::path(), walked);
    // Indices are sorted instead of the paths themselves; stable_sort keeps walking order for
    // equal keys, e.g. "A.txt" and "a.txt".
    std::vector<std::uint32_t> order(walked.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t left, std::uint32_t right) {
        return precedes_in_listing(walked[left], walked[right]);
    });
    PathList files;
    files.reserve(walked.size(), walked.text_size());
    for (const auto index : order) {
        files.push_back(walked[index]);
    }
    return files;
}

fs::path resolve_effective_source_root(const fs::path& extract_dir)
{
    bool has_top_level_file = false;
    std::vector<fs::path> top_level_folders;
    std::error_code error;
    for (const auto& entry : list_folder(extract_dir, error)) {
        const auto path = extract_dir / entry.name;
        const auto type = followed_type(path, entry.type);
        if (type == EntryType::file) {
            has_top_level_file = true;
        } else if (type == EntryType::folder) {
            top_level_folders.push_back(path);
        }
    }
    // A listing error leaves the top level unknown, so the unpacked folder itself is used.
    if (error) {
        return extract_dir;
    }
    if (!has_top_level_file && top_level_folders.size() == 1 && !list_all_files(top_level_folders.front()).empty()) {
        return top_level_folders.front();
    }
    return extract_dir;
}

void ensure_clean_dir(const fs::path& path)
{
    std::error_code error;
    // The error is ignored: a missing path goes straight to creation, and a file standing there
    // reaches safe_makedirs.
    if (is_folder(path, error)) {
        remove_tree_ignoring_errors(path);
    }
    safe_makedirs(path);
}

void copy_file_with_dirs(const fs::path& src_file, const fs::path& dst_file)
{
    if (dst_file.has_parent_path()) {
        safe_makedirs(dst_file.parent_path());
    }
    copy_file_replacing(src_file, dst_file);
    // Runs after the copy so the times set are not overwritten by the copy's own writes.
    copy_file_metadata(src_file, dst_file);
}

fs::path get_game_backup_dir(const fs::path& game_root)
{
    return game_root / path_from_utf8(GAME_BACKUP_FOLDER);
}

fs::path ensure_game_backup_dir(const fs::path& game_root)
{
    auto backup_dir = get_game_backup_dir(game_root);
    safe_makedirs(backup_dir);
    return backup_dir;
}

} // namespace morvane
