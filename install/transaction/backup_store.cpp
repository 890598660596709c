/*
 * Derives every path of a key's restore point from the game folder and key, creating nothing. The
 * running operation's staging folder, marker, staged manifest and retired folder all lie inside
 * the work folder, so removing that one tree clears an operation's leftovers. store_folders
 * gathers the folders whose links must be checked.
 */
#include "install/transaction/backup_store.h"

#include "core/paths.h"
#include "install/staging/staging.h"

namespace morvane {

fs::path backup_store_root(const fs::path& game_root)
{
    return get_game_backup_dir(game_root) / path_from_utf8(BACKUP_STORE_FOLDER);
}

BackupStore backup_store_paths(const fs::path& game_root, std::string_view key)
{
    const auto key_dir = backup_store_root(game_root) / path_from_utf8(key);
    const auto work_dir = key_dir / "transaction";
    const auto kept_dir = key_dir / "kept";
    // Example: game root G and key "nightly" give G/Backup/Morvane-Updater/nightly/latest, with
    // the new backups staged in .../nightly/transaction/latest.
    return {
        .game_root = game_root,
        .key = std::string(key),
        .key_dir = key_dir,
        .latest_dir = key_dir / "latest",
        .manifest_path = key_dir / "manifest.json",
        .journal_path = key_dir / "transaction.json",
        .work_dir = work_dir,
        .staging_dir = work_dir / "latest",
        .changes_marker_path = work_dir / "changing",
        .staged_manifest_path = work_dir / "manifest.json",
        .retired_dir = work_dir / "previous",
        .kept_dir = kept_dir,
        .kept_record_path = kept_dir / "release.json",
    };
}

std::vector<fs::path> shared_store_folders(const fs::path& game_root)
{
    return {get_game_backup_dir(game_root), backup_store_root(game_root)};
}

std::vector<fs::path> store_folders(const BackupStore& store)
{
    auto folders = shared_store_folders(store.game_root);
    // Only folders are listed, each after the folder that contains it; files such as the journal
    // and manifest are not.
    folders.insert(folders.end(),
                   {store.key_dir, store.latest_dir, store.work_dir, store.staging_dir, store.retired_dir, store.kept_dir});
    return folders;
}

} // namespace morvane
