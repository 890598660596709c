#include "install/staging/staging.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <system_error>
#include <utility>

#include "core/fs/file_operations.h"
#include "core/paths.h"
#include "core/text.h"

namespace morvane {

std::string lower_case_path(const fs::path& relative_path)
{
    return ascii_lower(path_to_utf8(relative_path));
}

bool precedes_in_listing(std::string_view left, std::string_view right)
{
    return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end(), [](char l, char r) {
        return static_cast<unsigned char>(ascii_lower(l)) < static_cast<unsigned char>(ascii_lower(r));
    });
}

PathList list_all_files(const fs::path& root_dir)
{
    PathList walked;
    // The walk gives every path as `root_dir` and a separator followed by the relative path.
    const auto root_length = (root_dir / "").native().size();
    std::error_code error;
    fs::recursive_directory_iterator it(root_dir, fs::directory_options::skip_permission_denied, error);
    for (const fs::recursive_directory_iterator end; !error && it != end; it.increment(error)) {
        std::error_code type_error;
        if (!it->is_directory(type_error)) {
            walked.push_back(path_to_utf8(it->path().native().substr(root_length)));
        }
    }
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
    fs::directory_iterator it(extract_dir, error);
    for (const fs::directory_iterator end; !error && it != end; it.increment(error)) {
        std::error_code type_error;
        if (it->is_regular_file(type_error)) {
            has_top_level_file = true;
        } else if (it->is_directory(type_error)) {
            top_level_folders.push_back(it->path());
        }
    }
    if (error) {
        return extract_dir;
    }
    if (!has_top_level_file && top_level_folders.size() == 1 && !list_all_files(top_level_folders.front()).empty()) {
        return top_level_folders.front();
    }
    return extract_dir;
}

void remove_tree_ignoring_errors(const fs::path& path)
{
    std::error_code error;
    if (fs::is_directory(fs::symlink_status(path, error))) {
        std::vector<fs::path> children;
        fs::directory_iterator it(path, error);
        for (const fs::directory_iterator end; !error && it != end; it.increment(error)) {
            children.push_back(it->path());
        }
        for (const auto& child : children) {
            remove_tree_ignoring_errors(child);
        }
    }
    remove_entry(path, error);
}

void ensure_clean_dir(const fs::path& path)
{
    std::error_code error;
    if (fs::is_directory(path, error)) {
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
