/*
 * Derives one key's restore-point paths by joining fixed names below the game's backup folder,
 * without touching the disk.
 */
#include "install/backup_store.h"

#include "core/paths.h"
#include "install/staging.h"

namespace morvane {

BackupStore backup_store_paths(const fs::path& game_root, std::string_view key)
{
    // All five paths share this folder, so staging and retired lie beside latest.
    const auto key_dir = get_game_backup_dir(game_root) / path_from_utf8(BACKUP_STORE_FOLDER) / path_from_utf8(key);
    return {
        .key_dir = key_dir,
        .latest_dir = key_dir / "latest",
        .manifest_path = key_dir / "manifest.json",
        .staging_dir = key_dir / "latest.staging",
        .retired_dir = key_dir / "latest.previous",
    };
}

} // namespace morvane
