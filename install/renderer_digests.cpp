/*
 * Records the SHA-256 of each file the renderer install puts into the game root, and later
 * compares those records with what is in the game root now. installed_file_digests runs during the
 * install, and its result is stored in the manifest. fennick_files_changed_since_install reads
 * that manifest back from the renderer's backup store.
 */
#include "install/renderer_digests.h"

#include <system_error>

#include "core/catalogue.h"
#include "core/fs/entry_status.h"
#include "core/paths.h"
#include "core/text.h"
#include "install/transaction/backup_store.h"
#include "releases/sha256.h"

namespace morvane {

Json installed_file_digests(const std::vector<InstalledFile>& files)
{
    Json digests = Json::object();
    for (const auto& file : files) {
        // Keys are the UTF-8 target names, and the digests are taken from the source bytes that
        // are about to be copied in. A repeated target keeps the last digest.
        digests[path_to_utf8(file.target)] = sha256_file_hex(file.source);
    }
    return digests;
}

std::vector<std::string> fennick_files_changed_since_install(const std::filesystem::path& game_root_path)
{
    const auto game_root = normalize_path(game_root_path);
    const auto store = backup_store_paths(game_root, FENNICK_BACKUP_KEY);
    const auto manifest = load_json_file(store.manifest_path);
    std::vector<std::string> changed;
    if (!manifest || !manifest->is_object()) {
        return changed;
    }
    const auto digests = manifest->find(INSTALLED_SHA256_MEMBER);
    if (digests == manifest->end() || !digests->is_object()) {
        return changed;
    }
    std::error_code error;
    for (const auto& [name, recorded] : digests->items()) {
        // Only a plain file name, and only one the restore puts back.
        const auto file = path_from_utf8(name);
        // Entries with a non-string digest, a name with a folder part, or a file missing from
        // either "latest" or the game root are skipped, so they never count as changed.
        if (!recorded.is_string() || file.empty() || file != file.filename() ||
            !is_file(store.latest_dir / file, error) || !is_file(game_root / file, error)) {
            continue;
        }
        std::string current;
        try {
            current = sha256_file_hex(game_root / file);
        } catch (const std::exception&) {
            // Unreadable now: the player is told rather than the file silently replaced.
        }
        // current stays empty when reading failed, so it differs from any non-empty record. The
        // record is lower-cased first, so an upper-case hex digest still matches.
        if (current != ascii_lower(recorded.get<std::string>())) {
            changed.push_back(name);
        }
    }
    return changed;
}

} // namespace morvane
