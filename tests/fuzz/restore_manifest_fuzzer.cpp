// A key's restore manifest as a restore opens it. Invariants: the manifest is refused with a sentence
// or opened, and every path of an opened manifest names something below the game folder (a restore
// deletes and replaces what it lists), never the game folder itself.
#include <cstdint>
#include <filesystem>
#include <stdexcept>

#include "fuzz_support.h"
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

void check_paths(const fs::path& game_root, const PathList& paths)
{
    for (const auto path : paths) {
        const auto target = (game_root / fs::path(path)).lexically_normal();
        const auto relative = target.lexically_relative(game_root);
        if (path.empty() || relative.empty() || relative == "." || *relative.begin() == "..") {
            fuzz::fail("every path of an opened manifest names something below the game folder", path);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto game_root = fuzz::scratch_folder() / "game";
    const auto store = backup_store_paths(game_root, "RE2");
    fs::create_directories(store.latest_dir);
    fuzz::write_file(store.manifest_path, fuzz::as_text(data, size));
    const bool offered = has_active_restore_point(store);
    RestorePoint point;
    try {
        point = open_restore_point(store, SENTENCES);
    } catch (const std::runtime_error&) {
        return 0;
    }
    if (!offered) {
        fuzz::fail("a manifest that opens is one that offers its restore point");
    }
    for (const auto* paths : {&point.overwritten_files, &point.new_files, &point.removed_files}) {
        check_paths(game_root, *paths);
    }
    return 0;
}
