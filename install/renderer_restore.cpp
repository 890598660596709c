#include "install/renderer_restore.h"

#include <string>
#include <system_error>

#include "core/catalogue.h"
#include "core/errors.h"
#include "core/paths.h"
#include "install/backup_store.h"
#include "install/restore_point.h"
#include "install/staging.h"

namespace morvane {

namespace {

constexpr RestoreSentences RENDERER_RESTORE_SENTENCES{
    .no_manifest = "No Fennick restore manifest was found for RE9.",
    .unreadable_manifest = "The Fennick restore manifest could not be read.",
    .no_active_restore_point = "There is no active Fennick restore point right now.",
    .no_backup_folder = "The Fennick backup folder for restore was not found.",
};

} // namespace

Json restore_fennick_install(const fs::path& game_root_path)
{
    const auto game_root = normalize_path(game_root_path);
    const auto store = backup_store_paths(game_root, FENNICK_BACKUP_KEY);
    auto point = open_restore_point(store, RENDERER_RESTORE_SENTENCES);

    const auto proxy_dll = path_from_utf8(FENNICK_REQUIRED_FILES[0]);
    const auto plugin_dll = path_from_utf8(FENNICK_REQUIRED_FILES[1]);
    std::error_code error;
    if (!fs::is_regular_file(store.latest_dir / proxy_dll, error)) {
        throw UserError("The backed up original dinput8.dll was not found.");
    }
    copy_file_with_dirs(store.latest_dir / proxy_dll, game_root / proxy_dll);
    if (fs::is_regular_file(store.latest_dir / plugin_dll, error)) {
        copy_file_with_dirs(store.latest_dir / plugin_dll, game_root / plugin_dll);
    } else if (fs::is_regular_file(game_root / plugin_dll, error)) {
        fs::remove(game_root / plugin_dll, error);
    }
    return retire_restore_point(store, std::move(point.manifest));
}

} // namespace morvane
