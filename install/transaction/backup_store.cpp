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

} // namespace morvane
