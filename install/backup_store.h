// Where one key's restore point lives inside a game folder: Backup/Morvane-Updater/{key}.
#pragma once

#include <filesystem>
#include <string_view>

namespace morvane {

inline constexpr std::string_view BACKUP_STORE_FOLDER = "Morvane-Updater";

struct BackupStore {
    std::filesystem::path key_dir;
    std::filesystem::path latest_dir;    // "latest": the backups of the last install under the key
    std::filesystem::path manifest_path; // "manifest.json": the manifest of that install
    // "latest.staging": an install's backups until its copies have succeeded and it takes over "latest".
    std::filesystem::path staging_dir;
    // "latest.previous": the replaced "latest" while the new manifest is written.
    std::filesystem::path retired_dir;
};

// The paths of the key's store below the normalised game folder; nothing is created.
BackupStore backup_store_paths(const std::filesystem::path& game_root, std::string_view key);

} // namespace morvane
