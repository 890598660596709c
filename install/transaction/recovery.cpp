#include "install/transaction/recovery.h"

#include <optional>
#include <system_error>

#include "core/errors.h"
#include "core/fs/file_operations.h"
#include "core/fs/folders.h"
#include "core/fs/temporary_file.h"
#include "core/paths.h"
#include "install/staging/staging.h"
#include "install/transaction/backup_store.h"
#include "install/transaction/change_steps.h"
#include "install/transaction/game_folder_lock.h"
#include "install/transaction/install_transaction.h"
#include "install/transaction/journal_refusal.h"
#include "install/transaction/link_guard.h"
#include "install/transaction/restore_transaction.h"
#include "install/transaction/transaction_files.h"
#include "install/transaction/transaction_journal.h"

namespace morvane {

namespace {

// The key folders of the store: every folder directly below it, and every link to one, which the link
// check then looks at.
std::vector<std::string> key_names(const fs::path& store_root)
{
    std::vector<std::string> keys;
    std::error_code error;
    for (const auto& entry : list_folder(store_root, error)) {
        if (entry.type == EntryType::folder ||
            (entry.type == EntryType::link && is_folder(store_root / entry.name, error))) {
            keys.push_back(path_to_utf8(entry.name));
        }
    }
    return keys;
}

// A kept package is complete once its record is written, after its archives; without the record the
// archives are what a killed run left.
bool is_incomplete_kept_package(const BackupStore& store)
{
    return exists_no_follow(store.kept_dir) && !exists_no_follow(store.kept_record_path);
}

void remove_leftover_temporaries(const fs::path& key_dir)
{
    std::error_code error;
    for (const auto& entry : list_folder(key_dir, error)) {
        if (is_temporary_file_name(entry.name)) {
            count_change_step();
            remove_entry(key_dir / entry.name, error);
        }
    }
}

// Whether the key's store holds an operation that an ended process left unfinished.
bool has_unfinished_operation(const BackupStore& store)
{
    return exists_no_follow(store.journal_path) || exists_no_follow(store.work_dir) ||
           is_incomplete_kept_package(store);
}

std::string recover_key(const fs::path& game_root, const std::string& key)
{
    const auto store = backup_store_paths(game_root, key);
    // Behind a link out of the game folder lies no store of this folder's: nothing there is followed or
    // changed, and the record of an operation left unfinished there, or its staged backups, stop the
    // folder, as an untrusted journal does.
    if (const auto link = find_folder_leading_out(game_root, store_folders(store))) {
        if (exists_no_follow(store.journal_path) || exists_no_follow(store.changes_marker_path)) {
            throw UserError(stopped_folder_sentence(
                store, "What an interrupted install or restore left lies behind a link out of the game folder: " +
                           path_to_utf8(link->linked_folder) + " leads to " + path_to_utf8(link->leads_to) + "."));
        }
        return {};
    }
    std::string sentence;
    if (const auto journal = read_journal(store)) {
        if (journal->operation == "install") {
            const bool completed = recover_install(game_root, store, *journal);
            sentence = "The interrupted " + journal->subject + (completed ? " was completed." : " was undone.");
        } else {
            complete_restore(game_root, store, *journal);
            sentence = "The interrupted " + journal->subject + " was completed.";
        }
    } else if (exists_no_follow(store.changes_marker_path) && exists_no_follow(store.staging_dir)) {
        // The journal of an install that may have changed the game folder is gone (deleted by hand,
        // say): its staged backups may be the only copies of the game's files, so they stay.
        throw UserError(
            stopped_folder_sentence(store, "The record of an interrupted install into " + path_to_utf8(game_root) +
                                               " is missing (" + path_to_utf8(store.journal_path) +
                                               "), so the updater cannot tell which game files it had replaced."));
    } else if (exists_no_follow(store.work_dir)) {
        // An operation that ended before its first change to the game folder, or after its last.
        count_change_step();
        remove_tree_ignoring_errors(store.work_dir);
    }
    if (is_incomplete_kept_package(store)) {
        count_change_step();
        remove_tree_ignoring_errors(store.kept_dir);
    }
    remove_leftover_temporaries(store.key_dir);
    std::error_code error;
    if (entry_type(store.key_dir, error) == EntryType::folder && is_empty_folder(store.key_dir, error)) {
        count_change_step();
        remove_entry(store.key_dir, error);
    }
    return sentence;
}

} // namespace

std::vector<std::string> recover_game_folder(const fs::path& game_root_path, const std::function<void()>& on_wait)
{
    const auto game_root = normalize_path(game_root_path);
    const auto store_root = backup_store_root(game_root);
    std::vector<std::string> sentences;
    if (!is_folder(store_root)) {
        return sentences;
    }
    // The lock lies in the store's shared folder: not taken through a link out of the game folder, where
    // the keys are only read, never changed.
    std::optional<GameFolderLock> lock;
    if (!find_folder_leading_out(game_root, shared_store_folders(game_root))) {
        lock.emplace(game_root, on_wait);
    }
    for (const auto& key : key_names(store_root)) {
        if (auto sentence = recover_key(game_root, key); !sentence.empty()) {
            sentences.push_back(std::move(sentence));
        }
    }
    return sentences;
}

bool needs_recovery(const fs::path& game_root_path)
{
    const auto store_root = backup_store_root(normalize_path(game_root_path));
    for (const auto& key : key_names(store_root)) {
        if (has_unfinished_operation(backup_store_paths(normalize_path(game_root_path), key))) {
            return true;
        }
    }
    return false;
}

} // namespace morvane
