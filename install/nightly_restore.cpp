#include "install/nightly_restore.h"

#include <algorithm>
#include <iterator>
#include <set>
#include <string>
#include <system_error>
#include <utility>

#include "core/errors.h"
#include "core/paths.h"
#include "install/backup_store.h"
#include "install/change_steps.h"
#include "install/game_folder_lock.h"
#include "install/link_guard.h"
#include "install/recovery.h"
#include "install/restore_point.h"
#include "install/restore_transaction.h"
#include "install/staging.h"

namespace morvane {

namespace {

constexpr RestoreSentences NIGHTLY_RESTORE_SENTENCES{
    .no_manifest = "No restore manifest was found for this game.",
    .unreadable_manifest = "The restore manifest could not be read.",
    .no_active_restore_point = "There is no active restore point for this game right now.",
    .no_backup_folder = "The backup folder for restore was not found.",
};

} // namespace

Json restore_previous_install(std::string_view game_key, const fs::path& game_root_path)
{
    const auto game_root = normalize_path(game_root_path);
    const auto store = backup_store_paths(game_root, game_key);
    std::error_code error;
    if (!fs::is_directory(backup_store_root(game_root), error)) {
        throw UserError(std::string(NIGHTLY_RESTORE_SENTENCES.no_manifest));
    }
    const GameFolderLock lock(game_root);
    recover_game_folder(game_root);
    auto point = open_restore_point(store, NIGHTLY_RESTORE_SENTENCES);

    TransactionJournal journal;
    journal.operation = "restore";
    journal.subject = "restore of " + std::string(game_key);
    journal.put_back = std::move(point.overwritten_files);
    for (const auto rel_path : point.removed_files) {
        journal.put_back.push_back(rel_path);
    }
    refuse_paths_through_outside_links(game_root, store.latest_dir, journal.put_back);
    refuse_paths_through_outside_links(game_root, store.latest_dir, point.new_files);
    journal.deleted = point.new_files;
    journal.emptied = std::move(point.new_files);
    journal.used_manifest = used_restore_point(std::move(point.manifest));
    return run_restore(game_root, store, std::move(journal));
}

void cleanup_empty_dirs_for_new_files(const fs::path& game_root, const PathList& rel_paths)
{
    std::set<fs::path> candidates;
    for (const auto text : rel_paths) {
        const auto rel_path = path_from_utf8(text);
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
            count_change_step();
            fs::remove(path, error);
        }
    }
}

} // namespace morvane
