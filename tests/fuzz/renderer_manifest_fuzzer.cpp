// The renderer's restore manifest, as its restore opens it and as the check for files changed since
// the install reads its digests. Invariants: the manifest is refused or opened as the nightly one is,
// and a file reported as changed is a plain file name that the backup folder and the game root hold.
#include <cstdint>
#include <filesystem>
#include <stdexcept>

#include "core/catalogue.h"
#include "core/paths.h"
#include "core/relative_path_rule.h"
#include "fuzz_support.h"
#include "install/renderer_digests.h"
#include "install/transaction/backup_store.h"
#include "install/transaction/restore_point.h"

using namespace morvane;
namespace fs = std::filesystem;

namespace {

constexpr RestoreSentences SENTENCES{
    .no_manifest = "no manifest",
    .unreadable_manifest = "unreadable manifest",
    .no_active_restore_point = "no active restore point",
    .no_backup_folder = "no backup folder",
};

// The game root with the renderer's files installed and backed up, made once.
const fs::path& game_root()
{
    static const fs::path root = [] {
        const auto root = fuzz::scratch_folder() / "game";
        const auto store = backup_store_paths(root, FENNICK_BACKUP_KEY);
        for (const auto name : FENNICK_REQUIRED_FILES) {
            fuzz::write_file(root / path_from_utf8(name), "installed");
            fuzz::write_file(store.latest_dir / path_from_utf8(name), "original");
        }
        return root;
    }();
    return root;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto store = backup_store_paths(game_root(), FENNICK_BACKUP_KEY);
    fuzz::write_file(store.manifest_path, fuzz::as_text(data, size));
    for (const auto& name : fennick_files_changed_since_install(game_root())) {
        const auto file = path_from_utf8(name);
        if (file.empty() || file != file.filename() || !fs::is_regular_file(store.latest_dir / file) ||
            !fs::is_regular_file(game_root() / file)) {
            fuzz::fail("a changed file is a plain name that the backup folder and the game root hold", name);
        }
    }
    try {
        const auto point = open_restore_point(store, SENTENCES);
        for (const auto* paths : {&point.overwritten_files, &point.new_files, &point.removed_files}) {
            for (const auto path : *paths) {
                if (path.empty() || !is_inside_game_folder(path)) {
                    fuzz::fail("every path of an opened manifest names something below the game folder", path);
                }
            }
        }
    } catch (const std::runtime_error&) {
    }
    return 0;
}
