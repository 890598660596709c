/*
 * Builds the refusal text shown when recovery stops a game folder: the caller's problem sentence,
 * a fixed notice that nothing changed, then advice that depends on what the store still holds on
 * disk.
 */
#include "install/transaction/journal_refusal.h"

#include <system_error>

#include "core/fs/entry_status.h"
#include "core/paths.h"
#include "install/transaction/transaction_files.h"

namespace morvane {

std::string stopped_folder_sentence(const BackupStore& store, std::string_view problem)
{
    std::string sentence(problem);
    sentence += " Nothing was changed, and installs and restores of " + path_to_utf8(store.game_root) +
                " stay stopped until this is resolved. ";
    std::error_code error;
    const auto journal = path_to_utf8(store.journal_path);
    // Staged backups are checked first because they may be the only copies of replaced game files.
    // "latest" matters only when nothing is staged. In the staged case the journal is named for
    // deletion only if it still exists.
    if (is_folder(store.staging_dir, error)) {
        sentence +=
            "The game files that the interrupted install replaced are kept in " + path_to_utf8(store.staging_dir) +
            ": copying them back to the same places in the game folder is safe. Only then delete " +
            path_to_utf8(store.work_dir) + (exists_no_follow(store.journal_path) ? " and " + journal : std::string()) +
            "; deleting that folder first would lose those files.";
    } else if (is_folder(store.latest_dir, error)) {
        sentence += "Deleting " + journal + " is safe: the backups of the restore point stay in " +
                    path_to_utf8(store.latest_dir) + ".";
    } else {
        sentence += "Deleting " + journal + " is safe: no backups of the interrupted operation are waiting.";
    }
    return sentence;
}

} // namespace morvane
