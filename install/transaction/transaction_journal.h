// The record of intent of an install or restore: written, and flushed to the disk, in the key folder
// before the operation's first change to the game folder, and deleted after its last. Recovery reads
// it to undo or complete an operation whose process ended in between.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/json/json_document.h"
#include "core/path_list.h"
#include "install/transaction/backup_store.h"

namespace morvane {

struct TransactionJournal {
    std::string operation; // "install" or "restore"
    // Names the operation in the sentence recovery logs: "install into RE2", "restore of RE2".
    std::string subject;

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

// Writes the journal and flushes it and everything written before it to the disk.
void write_journal(const BackupStore& store, const TransactionJournal& journal);

// The key's journal; none when there is none. Throws UserError naming the file when it cannot be read.
std::optional<TransactionJournal> read_journal(const BackupStore& store);

// Deletes the key's journal: the operation is over.
void remove_journal(const BackupStore& store);

} // namespace morvane
