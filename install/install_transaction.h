// The game-folder side of one install: backups staged beside "latest", every change to the game folder
// recorded, and either the swap that makes the staged backups the restore point or the undoing of it
// all. Whatever fails, the game folder is put back as it was and the previous restore point survives.
#pragma once

#include <exception>
#include <filesystem>
#include <set>
#include <vector>

#include "core/json_file.h"
#include "install/backup_store.h"

namespace morvane {

class InstallTransaction {
public:
    InstallTransaction(std::filesystem::path game_root, BackupStore store);

    // Prepares an empty staging folder; "latest" and "manifest.json" stay as they are. Refuses with
    // UserError while the staging folder still holds backups of an install that could not be undone.
    // Call it before anything that roll_back() may have to undo.
    void begin();
    // Copies the game file at `rel_path` to the same path below the staged backups.
    void back_up(const std::filesystem::path& rel_path);
    // Copies `src_file` over the game file at `rel_path`, creating its folders.
    void install_file(const std::filesystem::path& src_file, const std::filesystem::path& rel_path);
    // Deletes the game file at `rel_path`; a failure leaves it in place and is not reported.
    void remove_file(const std::filesystem::path& rel_path);
    // Makes the staged backups "latest", writes `manifest` to "manifest.json" and drops the replaced
    // backups. Until the manifest is written the previous restore point stays whole.
    void commit(const Json& manifest);

    // Puts the game folder back as it was (backed-up files copied back, added files and folders deleted,
    // a removed file returned), removes the staged backups and rethrows `failure`. When a file cannot be
    // put back, nothing further is deleted, the staged backups are kept and the error names those files
    // and their backups.
    [[noreturn]] void roll_back(std::exception_ptr failure);

private:
    std::filesystem::path game_root_;
    BackupStore store_;
    std::filesystem::path backups_dir_; // where the backups of this install are at the moment
    std::set<std::filesystem::path> backed_up_;
    std::vector<std::filesystem::path> touched_;      // targets of install_file, each once, in order
    std::vector<std::filesystem::path> created_dirs_; // game folders created, parents before children
    std::vector<std::filesystem::path> removed_;
};

} // namespace morvane
