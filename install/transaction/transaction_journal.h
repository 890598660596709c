// The record of intent of an install or restore: written, and flushed to the disk, in the key folder
// before the operation's first change to the game folder, and deleted after its last. Recovery reads
// it to undo or complete an operation whose process ended in between.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json_document.h"
#include "core/path_list.h"
#include "install/transaction/backup_store.h"

namespace morvane {

struct TransactionJournal {
    std::string operation; // "install" or "restore"
    // Names the operation in the sentence recovery logs: "install into RE2", "restore of RE2".
    std::string subject;
    // As read: the key and the normalised game folder the journal was written for; none in a journal of
    // the earlier version. write_journal writes the store's own.
    std::optional<std::string> key;
    std::optional<std::string> game_root;

    // An install: the targets whose game files are staged as backups, the targets that did not exist,
    // and the folders the install creates, parents first.
    PathList replaced;
    PathList added;
    PathList created_dirs;

    // A restore: the files put back from "latest", the files deleted, the paths whose emptied parent
    // folders are removed, and the manifest marked used that it writes before clearing the restore point.
    PathList put_back;
    PathList deleted;
    PathList emptied;
    Json used_manifest;
};

// The words that name an operation under a key in recovery's sentence: "install into RE2", "restore of
// RE2"; for the renderer's key "Fennick renderer install into RE9", "Fennick renderer restore in RE9".
std::string journal_subject(std::string_view operation, std::string_view key);

// Writes the journal, with the store's key and game folder, and flushes it and everything written before
// it to the disk.
void write_journal(const BackupStore& store, const TransactionJournal& journal);

// The key's journal, checked like a restore manifest before recovery acts on it; none when there is none.
// Throws UserError with stopped_folder_sentence when the journal cannot be read, records another key or
// game folder, or lists a path that is not inside the game folder (is_inside_game_folder) or whose
// folder, or its backup's folder, leads elsewhere through a link. A journal without key and game folder,
// as the updater's earlier version wrote them, is taken for the key's own when its subject is the one
// this key's operation has (journal_subject); its paths are checked all the same.
std::optional<TransactionJournal> read_journal(const BackupStore& store);

// Deletes the key's journal: the operation is over.
void remove_journal(const BackupStore& store);

} // namespace morvane
