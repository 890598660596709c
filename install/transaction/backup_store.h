// Where one key's restore point lives inside a game folder: Backup/Morvane-Updater/{key}.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace morvane {

inline constexpr std::string_view BACKUP_STORE_FOLDER = "Morvane-Updater";

struct BackupStore {
    std::filesystem::path game_root; // normalised
    std::string key;
    std::filesystem::path key_dir;
    std::filesystem::path latest_dir;    // "latest": the backups of the last install under the key
    std::filesystem::path manifest_path; // "manifest.json": the manifest of that install
    // "transaction.json": the record of an install or restore under way, written before its first change
    // to the game folder and deleted after its last. Its presence means the operation was interrupted.
    std::filesystem::path journal_path;
    // "transaction": the private folder of the running operation (downloads, unpacked packages, the new
    // backups and manifest until they take over); it lies on the game folder's file system, so files
    // move from it into the game folder by rename.
    std::filesystem::path work_dir;
    std::filesystem::path staging_dir; // the new backups, which become "latest"
    // Present from just after an install's journal is written until the journal is deleted: it tells that
    // the game folder may have been changed, so staged backups without a journal are kept.
    std::filesystem::path changes_marker_path;
    std::filesystem::path staged_manifest_path; // the new manifest, renamed over "manifest.json"
    std::filesystem::path retired_dir;          // the replaced "latest" while the new one takes its place
    // "kept": a downloaded package that could not be installed in the time a launch allowed, kept for the
    // next install of the same release. Complete only once its record is there, written after the
    // archives; without it the archives are leftovers.
    std::filesystem::path kept_dir;
    std::filesystem::path kept_record_path; // "release.json" in kept_dir
};

// Backup/Morvane-Updater inside the normalised game folder: the key folders and the game folder's lock.
std::filesystem::path backup_store_root(const std::filesystem::path& game_root);

// The paths of the key's store below the normalised game folder; nothing is created.
BackupStore backup_store_paths(const std::filesystem::path& game_root, std::string_view key);

// The folders every key's store lies in, outermost first: Backup and Backup/Morvane-Updater.
std::vector<std::filesystem::path> shared_store_folders(const std::filesystem::path& game_root);

// Every folder of the key's store, outermost first: the shared ones, the key folder, "latest", and the
// work folder with the folders in it. A folder the store gains is listed here, so that the link check of
// installs, restores and recovery covers it.
std::vector<std::filesystem::path> store_folders(const BackupStore& store);

} // namespace morvane
