// The game-folder side of one restore, as a transaction that only ever goes forward: once its journal
// is written, the restore is completed, by this process or by recovery after it ended. "latest" is
// kept until every file is back, so each step can be repeated.
#pragma once

#include <filesystem>

#include "core/json/json_document.h"
#include "core/path_list.h"
#include "install/transaction/backup_store.h"
#include "install/transaction/transaction_journal.h"

namespace morvane {

// The manifest a restore leaves behind: `manifest` with "restore_available" false and "restored_at"
// the current time.
Json used_restore_point(Json manifest);

// Writes the journal (operation "restore", with its put_back, deleted, emptied and used_manifest), then
// runs it. Returns the used manifest. A failure leaves the journal, so the restore is finished by the
// next recovery, before any other operation changes the folder.
Json run_restore(const std::filesystem::path& game_root, const BackupStore& store, TransactionJournal journal);

// Runs a restore from its journal: puts every listed file back from "latest" (a path without a backup
// is skipped), deletes the listed regular files, removes the folders that left empty, writes the used
// manifest, then clears "latest", the manifest, the journal and the emptied key folder away. Each step
// may be repeated. The caller holds the game folder's lock.
void complete_restore(const std::filesystem::path& game_root, const BackupStore& store,
                      const TransactionJournal& journal);

// Removes every ancestor folder of the relative paths (UTF-8 texts) that is empty when visited, deepest
// first, never the game folder itself; a rooted path and a link to a folder are left alone. Never fails.
void cleanup_empty_dirs_for_new_files(const std::filesystem::path& game_root, const PathList& rel_paths);

} // namespace morvane
