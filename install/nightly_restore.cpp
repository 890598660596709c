#include "install/nightly_restore.h"

#include <algorithm>
#include <iterator>
#include <set>
#include <system_error>

#include "core/paths.h"
#include "install/backup_store.h"
#include "install/restore_point.h"
#include "install/staging.h"

namespace morvane {

namespace {

constexpr RestoreSentences NIGHTLY_RESTORE_SENTENCES{
    .no_manifest = "No restore manifest was found for this game.",
    .unreadable_manifest = "The restore manifest could not be read.",
    .no_active_restore_point = "There is no active restore point for this game right now.",
    .no_backup_folder = "The backup folder for restore was not found.",
};

void copy_back_existing_backups(const fs::path& latest_dir, const fs::path& game_root,
                                const std::vector<fs::path>& rel_paths)
{
    for (const auto& rel_path : rel_paths) {
        std::error_code error;
        if (fs::exists(latest_dir / rel_path, error)) {
            copy_file_with_dirs(latest_dir / rel_path, game_root / rel_path);
        }
    }
}

} // namespace

Json restore_previous_install(std::string_view game_key, const fs::path& game_root_path)
{
    const auto game_root = normalize_path(game_root_path);
    const auto store = backup_store_paths(game_root, game_key);
    auto point = open_restore_point(store, NIGHTLY_RESTORE_SENTENCES);

    copy_back_existing_backups(store.latest_dir, game_root, point.overwritten_files);
    copy_back_existing_backups(store.latest_dir, game_root, point.removed_files);
    for (const auto& rel_path : point.new_files) {
        std::error_code error;
        if (fs::is_regular_file(game_root / rel_path, error)) {
            fs::remove(game_root / rel_path, error);
        }
    }
    cleanup_empty_dirs_for_new_files(game_root, point.new_files);
    return retire_restore_point(store, std::move(point.manifest));
}

void cleanup_empty_dirs_for_new_files(const fs::path& game_root, const std::vector<fs::path>& rel_paths)
{
    std::set<fs::path> candidates;
    for (const auto& rel_path : rel_paths) {
        if (rel_path.has_root_path()) {
            continue; // not below the game folder; its parents would also never end at an empty path
        }
        for (auto folder = rel_path.parent_path(); !folder.empty() && folder != "."; folder = folder.parent_path()) {
            candidates.insert(folder);
        }
    }
    std::vector<fs::path> deepest_first(candidates.begin(), candidates.end());
    std::stable_sort(deepest_first.begin(), deepest_first.end(), [](const fs::path& left, const fs::path& right) {
        return std::distance(left.begin(), left.end()) > std::distance(right.begin(), right.end());
    });
    for (const auto& folder : deepest_first) {
        std::error_code error;
        const auto path = game_root / folder;
        // A link to an empty folder is the player's, not a folder the install created.
        if (fs::is_directory(fs::symlink_status(path, error)) && fs::is_empty(path, error) && !error) {
            fs::remove(path, error);
        }
    }
}

} // namespace morvane
