/*
 * Carries out a restore from its journal. run_restore writes the journal before any change, so
 * recovery can resume a restore that stops midway through complete_restore. complete_restore puts
 * files back, deletes files, prunes emptied folders, saves the used manifest and then clears the
 * store. Every step checks the current state first: put-backs skip missing backups, and deletions
 * and removals skip what is already gone.
 */
#include "install/transaction/restore_transaction.h"

#include <algorithm>
#include <iterator>
#include <set>
#include <system_error>
#include <utility>
#include <vector>

#include "core/clock.h"
#include "core/fs/file_operations.h"
#include "core/fs/folders.h"
#include "core/paths.h"
#include "install/staging/staging.h"
#include "install/transaction/change_steps.h"
#include "install/transaction/transaction_files.h"

namespace morvane {

Json used_restore_point(Json manifest)
{
    manifest["restore_available"] = false;
    manifest["restored_at"] = unix_time_now();
    return manifest;
}

Json run_restore(const fs::path& game_root, const BackupStore& store, TransactionJournal journal)
{
    // The journal is on disk before the first change, so a process that ends inside
    // complete_restore leaves recovery what it needs to finish.
    write_journal(store, journal);
    complete_restore(game_root, store, journal);
    return std::move(journal.used_manifest);
}

void complete_restore(const fs::path& game_root, const BackupStore& store, const TransactionJournal& journal)
{
    for (const auto text : journal.put_back) {
        const auto rel_path = path_from_utf8(text);
        // A listed path without a backup in "latest" is skipped rather than failing the restore;
        // that game file stays as it is.
        if (exists_no_follow(store.latest_dir / rel_path)) {
            put_copy(store.latest_dir / rel_path, game_root / rel_path);
        }
    }
    for (const auto text : journal.deleted) {
        const auto rel_path = path_from_utf8(text);
        std::error_code error;
        // Only regular files are deleted. A folder at a listed path is left alone, and a failed
        // removal is ignored.
        if (is_file(game_root / rel_path, error)) {
            count_change_step();
            remove_entry(game_root / rel_path, error);
        }
    }
    cleanup_empty_dirs_for_new_files(game_root, journal.emptied);
    // Syncing the game folder before touching the manifest puts the restored files on disk before
    // the restore point is marked used.
    sync_file_system(game_root);

    // Written before the clean-up, so a manifest that cannot be deleted says its restore point is used.
    count_change_step();
    save_json_file(store.manifest_path, journal.used_manifest);
    std::error_code error;
    if (is_folder(store.latest_dir, error)) {
        count_change_step();
        // "latest" goes before the manifest, and the journal is removed last. If the process stops
        // in between, recovery reruns the whole journal, and the put-back loop then skips files
        // whose backups are already gone.
        remove_tree_ignoring_errors(store.latest_dir);
    }
    if (exists_no_follow(store.manifest_path)) {
        count_change_step();
        remove_entry(store.manifest_path, error);
    }
    sync_file_system(store.key_dir);
    remove_journal(store);
    // Only the updater's own folder: a link standing in its place is the player's.
    if (entry_type(store.key_dir, error) == EntryType::folder && is_empty_folder(store.key_dir, error)) {
        count_change_step();
        remove_entry(store.key_dir, error);
    }
}

void cleanup_empty_dirs_for_new_files(const fs::path& game_root, const PathList& rel_paths)
{
    std::set<fs::path> candidates;
    for (const auto text : rel_paths) {
        const auto rel_path = path_from_utf8(text);
        if (rel_path.has_root_path()) {
            continue; // not below the game folder; its parents would also never end at an empty path
        }
        // For "a/b/c.txt" this adds "a/b" and then "a". The loop stops at the empty path, so the
        // game folder itself is never a candidate.
        for (auto folder = rel_path.parent_path(); !folder.empty() && folder != "."; folder = folder.parent_path()) {
            candidates.insert(folder);
        }
    }
    std::vector<fs::path> deepest_first(candidates.begin(), candidates.end());
    // Sorting by component count, deepest first, lets a parent emptied by removing its child be
    // removed in the same pass. stable_sort keeps the set's order among folders of equal depth.
    std::stable_sort(deepest_first.begin(), deepest_first.end(), [](const fs::path& left, const fs::path& right) {
        return std::distance(left.begin(), left.end()) > std::distance(right.begin(), right.end());
    });
    for (const auto& folder : deepest_first) {
        std::error_code error;
        const auto path = game_root / folder;
        // A link to an empty folder is the player's, not a folder the install created.
        if (entry_type(path, error) == EntryType::folder && is_empty_folder(path, error)) {
            count_change_step();
            remove_entry(path, error);
        }
    }
}

} // namespace morvane
