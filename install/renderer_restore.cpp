/*
 * Undoes the Fennick renderer install in RE9. It takes the same steps as the nightly restore
 * (store check, link check, lock, recovery, restore point) but builds the journal from what
 * "latest" holds, not from the manifest's file lists. A backed-up dinput8.dll is required and is
 * always put back. FNAFWPlugin.dll is put back when "latest" has an entry for it and is deleted
 * otherwise. The manifest is marked used and handed to run_restore with the journal.
 */
#include "install/renderer_restore.h"

#include <string>
#include <system_error>
#include <utility>

#include "core/catalogue.h"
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
#include "install/transaction/transaction_journal.h"

namespace morvane {

namespace {

constexpr RestoreSentences RENDERER_RESTORE_SENTENCES{
    .no_manifest = "No Fennick restore manifest was found for RE9.",
    .unreadable_manifest = "The Fennick restore manifest could not be read.",
    .no_active_restore_point = "There is no active Fennick restore point right now.",
    .no_backup_folder = "The Fennick backup folder for restore was not found.",
};

} // namespace

Json restore_fennick_install(const fs::path& game_root_path)
{
    const auto game_root = normalize_path(game_root_path);
    const auto store = backup_store_paths(game_root, FENNICK_BACKUP_KEY);
    std::error_code error;
    // A missing backup store root means there is no restore point at all, and this is reported
    // before the link check and the lock.
    if (!is_folder(backup_store_root(game_root), error)) {
        throw UserError(std::string(RENDERER_RESTORE_SENTENCES.no_manifest));
    }
    refuse_store_through_outside_links(store, "restore");
    // Held until return, so recovery, the checks below and run_restore all happen under the lock.
    const GameFolderLock lock(game_root);
    recover_game_folder(game_root);
    auto point = open_restore_point(store, RENDERER_RESTORE_SENTENCES);

    const auto proxy_dll = path_from_utf8(FENNICK_REQUIRED_FILES[0]);
    const auto plugin_dll = path_from_utf8(FENNICK_REQUIRED_FILES[1]);
    // This check comes after open_restore_point, so the manifest's own errors are reported first.
    // Nothing in the game folder has changed when it throws.
    if (!is_file(store.latest_dir / proxy_dll, error)) {
        throw UserError("The backed up original dinput8.dll was not found.");
    }
    TransactionJournal journal;
    journal.operation = "restore";
    journal.subject = journal_subject("restore", FENNICK_BACKUP_KEY);
    journal.put_back = {FENNICK_REQUIRED_FILES[0]};
    // What goes back follows the content of "latest", not the manifest's file lists; a link backed up
    // there comes back as the link it was.
    if (entry_exists(store.latest_dir / plugin_dll, error)) {
        journal.put_back.push_back(FENNICK_REQUIRED_FILES[1]);
    } else {
        // emptied stays empty, because the plugin lies directly in the game root and leaves no
        // folder behind.
        journal.deleted = {FENNICK_REQUIRED_FILES[1]};
    }
    journal.used_manifest = used_restore_point(std::move(point.manifest));
    return run_restore(game_root, store, std::move(journal));
}

} // namespace morvane
