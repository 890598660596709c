/*
 * Undoes the latest nightly install. It checks that the backup store exists, refuses store paths
 * reached through outside links, takes the game folder lock, recovers what an interrupted run
 * left, and opens the restore point. It then turns the restore point's file lists into a journal
 * that run_restore carries out. Overwritten and removed files go back from "latest"; added files
 * are deleted and their folders emptied. The lock object lives until return, so recovery, reading
 * the restore point and the restore itself all run under it.
 */
#include "install/nightly_restore.h"

#include <string>
#include <system_error>
#include <utility>

#include "core/errors.h"
#include "core/fs/entry_status.h"
#include "core/paths.h"
#include "install/staging/staging.h"
#include "install/transaction/backup_store.h"
#include "install/transaction/game_folder_lock.h"
#include "install/transaction/link_guard.h"
#include "install/transaction/recovery.h"
#include "install/transaction/restore_point.h"
#include "install/transaction/restore_transaction.h"

namespace morvane {

namespace {

// These are the texts open_restore_point and this function throw as UserError when the restore
// point is absent or unusable.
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
    // A missing store root is reported as a missing manifest before any link check, lock or
    // recovery happens.
    if (!is_folder(backup_store_root(game_root), error)) {
        throw UserError(std::string(NIGHTLY_RESTORE_SENTENCES.no_manifest));
    }
    refuse_store_through_outside_links(store, "restore");
    const GameFolderLock lock(game_root);
    recover_game_folder(game_root);
    auto point = open_restore_point(store, NIGHTLY_RESTORE_SENTENCES);

    TransactionJournal journal;
    journal.operation = "restore";
    journal.subject = journal_subject("restore", game_key);
    journal.put_back = std::move(point.overwritten_files);
    // Overwritten and removed files are put back the same way, with the overwritten ones listed
    // first.
    for (const auto rel_path : point.removed_files) {
        journal.put_back.push_back(rel_path);
    }
    refuse_paths_through_outside_links(game_root, store.latest_dir, journal.put_back);
    refuse_paths_through_outside_links(game_root, store.latest_dir, point.new_files);
    // The deleted list gets a copy of new_files and emptied then takes the original, so the move
    // has to stay after the copy and after the link check above.
    journal.deleted = point.new_files;
    journal.emptied = std::move(point.new_files);
    journal.used_manifest = used_restore_point(std::move(point.manifest));
    return run_restore(game_root, store, std::move(journal));
}

} // namespace morvane
