// The game-folder side of one install, as a transaction: backups are staged beside "latest" and the
// changes planned; commit() writes the journal, moves every new file into place by rename, and renames
// the new manifest over "manifest.json" as its single commit point, after which the staged backups
// become "latest". A failure before that point, or recovery after a process that ended before it,
// puts the game folder back as it was and keeps the previous restore point; after it, recovery
// completes the switch of the restore point.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/fs/atomic_file.h"
#include "core/path_list.h"
#include "install/transaction/backup_store.h"
#include "install/transaction/transaction_journal.h"

namespace morvane {

class InstallTransaction {
public:
    // `subject` names the install in recovery's sentence, e.g. "install into RE2".
    InstallTransaction(std::filesystem::path game_root, BackupStore store, std::string subject);
    // Removes the work folder, unless a commit that could not be undone left it to recovery.
    ~InstallTransaction();
    InstallTransaction(const InstallTransaction&) = delete;
    InstallTransaction& operator=(const InstallTransaction&) = delete;

    // Creates the empty work folder (BackupStore::work_dir). The caller holds the game folder's lock and
    // has recovered the folder, so no journal is left.
    void begin();
    // Stages a backup of the game file at `rel_path` (a hard link or a copy); the game folder is not
    // touched. A path staged before is not staged again.
    void back_up(const std::filesystem::path& rel_path);
    // Plans moving `src_file` (best unpacked inside the work folder) over the game file at `rel_path`,
    // creating its folders. Planned installs run in order; a later one to the same path wins.
    void install_file(const std::filesystem::path& src_file, const std::filesystem::path& rel_path);
    // The same for the file at `rel_path` (UTF-8 text) below `source_root`, moved to the same relative
    // path in the game folder: the form for the many files of an unpacked package, which keeps one root
    // and each path once.
    void install_file_from(const std::filesystem::path& source_root, std::string_view rel_path);
    // Plans deleting the game file at `rel_path` after the installs, when it is a regular file then; a
    // failure to delete leaves it in place and is not reported.
    void remove_file(const std::filesystem::path& rel_path);
    // Makes every planned change and the manifest the key's restore point, all or nothing;
    // `write_manifest` writes the manifest file's text. On failure the game folder and the previous
    // restore point are put back and the error rethrown; when a file cannot be put back, the error names
    // it and its backup, and the journal stays for recovery to retry.
    void commit(const std::function<void(AtomicFileWriter&)>& write_manifest);

private:
    struct Source {
        std::filesystem::path path;
        bool is_root = false; // a folder holding the file at the install's target path, not the file
    };

    bool is_staged(std::string_view rel_path) const;
    std::filesystem::path source_of(std::size_t install) const;

    std::filesystem::path game_root_;
    BackupStore store_;
    std::string subject_;
    PathList replaced_;
    std::vector<Source> sources_;
    // The planned installs: each one's target below the game folder, and its index into sources_.
    PathList install_targets_;
    std::vector<std::uint32_t> install_sources_;
    std::vector<std::string> removals_;
    bool keep_work_ = false;
};

// Recovery of an install whose process ended after it wrote its journal: true when it had passed its
// commit point and was completed, false when it was undone. Throws as commit() does when a file cannot
// be put back. The caller holds the game folder's lock.
bool recover_install(const std::filesystem::path& game_root, const BackupStore& store,
                     const TransactionJournal& journal);

} // namespace morvane
