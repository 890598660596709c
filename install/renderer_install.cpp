/*
 * Installs the Fennick renderer into the RE9 game root. It checks the release asset and the
 * folder, takes the lock, runs recovery and begins an InstallTransaction. It then downloads and
 * unpacks the package into a scratch folder and requires both renderer files. It backs up what
 * will be replaced, copies the two files in, and commits a manifest that records their SHA-256.
 * dinput8.dll is always listed as overwritten. FNAFWPlugin.dll is listed as overwritten or as new,
 * depending on what the game root held.
 */
#include "install/renderer_install.h"

#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "core/catalogue.h"
#include "core/errors.h"
#include "core/fs/atomic_file.h"
#include "core/fs/entry_status.h"
#include "core/fs/folders.h"
#include "core/json/json_document.h"
#include "core/paths.h"
#include "core/text.h"
#include "install/archive/entry_name.h"
#include "install/archive/zip_extract.h"
#include "install/download/asset_download.h"
#include "install/renderer_digests.h"
#include "install/staging/scratch_dir.h"
#include "install/staging/staging.h"
#include "install/transaction/backup_store.h"
#include "install/transaction/game_folder_lock.h"
#include "install/transaction/install_transaction.h"
#include "install/transaction/link_guard.h"
#include "install/transaction/recovery.h"

namespace morvane {

namespace {

// Both names come from FENNICK_REQUIRED_FILES by index, and the restore reads the same two
// indices. The order of that list therefore links install and restore.
const fs::path PROXY_DLL = path_from_utf8(FENNICK_REQUIRED_FILES[0]);  // "dinput8.dll"
const fs::path PLUGIN_DLL = path_from_utf8(FENNICK_REQUIRED_FILES[1]); // "FNAFWPlugin.dll"

bool is_empty_asset(const AssetInfo& asset)
{
    // Only an asset whose every field is null counts as absent. One with just some fields set gets
    // past this check and is caught by the URL and name checks below.
    return asset.name.is_null() && asset.size.is_null() && asset.updated_at.is_null() && asset.digest.is_null() &&
           asset.download_url.is_null();
}

// Lower-cased base name to relative path; of several files with one base name the last listed wins.
std::map<std::string, fs::path> lookup_by_base_name(const PathList& files)
{
    std::map<std::string, fs::path> lookup;
    for (const auto file : files) {
        auto rel_path = path_from_utf8(file);
        // Keys are lower-cased file names only, so "Sub/DInput8.DLL" is found under "dinput8.dll"
        // wherever it sits in the package.
        lookup[lower_case_path(rel_path.filename())] = std::move(rel_path);
    }
    return lookup;
}

// The check is by base name only, so the required files may be in any subfolder. All missing names
// are reported together, separated by ", ".
void require_renderer_files(const std::map<std::string, fs::path>& extracted_lookup)
{
    std::vector<std::string> missing;
    for (auto name : FENNICK_REQUIRED_FILES) {
        if (!extracted_lookup.contains(lower_case_path(path_from_utf8(name)))) {
            missing.emplace_back(name);
        }
    }
    if (!missing.empty()) {
        throw UserError("The downloaded Fennick zip did not contain the expected file(s): " +
                        join_texts(missing, ", "));
    }
}

Json build_manifest(const FennickRelease& release_data, const std::string& asset_name, const std::string& url,
                    const fs::path& game_root, const BackupStore& store, const Json& overwritten_files,
                    const Json& new_files)
{
    Json manifest = Json::object();
    manifest["game"] = std::string(FENNICK_GAME_KEY);
    manifest["component"] = "Fennick Renderer";
    manifest["asset_name"] = asset_name;
    manifest["release_name"] = release_data.release_name;
    manifest["release_tag"] = release_data.tag_name;
    manifest["published_at"] = release_data.published_at;
    manifest["installed_from_url"] = url;
    manifest["game_root"] = path_to_utf8(game_root);
    manifest["backup_root"] = path_to_utf8(store.latest_dir);
    manifest["overwritten_files"] = overwritten_files;
    manifest["new_files"] = new_files;
    // removed_files is always an empty array here. The last two members start the restore point as
    // available and not yet restored.
    manifest["removed_files"] = Json::array();
    manifest["restore_available"] = true;
    manifest["restored_at"] = nullptr;
    return manifest;
}

// The name the download is kept under: the asset name's last component, made safe like an archive
// entry's; none when nothing of it is left, or when it holds a control character.
std::optional<fs::path> archive_file_name(const std::string& asset_name)
{
    try {
        // Only the last component is kept, so the download is written directly inside the scratch
        // folder.
        auto name = clean_archive_entry_name(asset_name).filename();
        return name.empty() ? std::nullopt : std::optional<fs::path>(std::move(name));
    } catch (const RefusedEntryName&) {
        return std::nullopt;
    }
}

} // namespace

bool is_fennick_renderer_installed(const fs::path& game_root)
{
    std::error_code error;
    // The shared error code is ignored; any failed check simply gives false.
    return !game_root.empty() && is_folder(game_root, error) && is_file(game_root / PLUGIN_DLL, error);
}

Json backup_and_install_fennick(const FennickRelease& release_data, const fs::path& game_root_path,
                                const DownloadProgress& progress)
{
    const auto& asset = release_data.asset;
    if (is_empty_asset(asset)) {
        throw UserError("The current Fennick release did not include a valid asset.");
    }
    const auto url = text_or_empty(asset.download_url);
    const auto asset_name = text_or_empty(asset.name);
    const auto archive_name = archive_file_name(asset_name);
    // An empty URL and an asset name with nothing usable left are both reported as missing
    // download details.
    if (url.empty() || !archive_name) {
        throw UserError("The current Fennick release asset is missing download details.");
    }
    const auto game_root = normalize_path(game_root_path);
    std::error_code error;
    if (!is_folder(game_root, error)) {
        throw UserError("The selected RE9 folder does not exist.");
    }
    const auto store = backup_store_paths(game_root, FENNICK_BACKUP_KEY);
    // The link check and creating the backup folder come before the lock and before anything is
    // made under the store.
    refuse_store_through_outside_links(store, "install");
    ensure_game_backup_dir(game_root);
    // The lock is held until return. Recovery runs under it before this transaction begins, so any
    // earlier interrupted run is settled first.
    const GameFolderLock lock(game_root);
    recover_game_folder(game_root);
    safe_makedirs(store.key_dir);

    InstallTransaction transaction(game_root, store, journal_subject("install", FENNICK_BACKUP_KEY));
    transaction.begin();
    // The scratch folder sits inside the store's work folder and lives until return, after the
    // commit.
    const ScratchDir scratch(store.work_dir);
    const auto archive = scratch.path() / *archive_name;
    // The download and extraction run after begin(), so their failures happen inside the
    // transaction like any later step.
    download_verified_asset(asset, asset_name, url, archive, progress);
    const auto extract_dir = scratch.path() / "extracted";
    extract_zip(archive, extract_dir);
    const auto source_root = resolve_effective_source_root(extract_dir);
    const auto extracted_lookup = lookup_by_base_name(list_all_files(source_root));
    require_renderer_files(extracted_lookup);
    // This check runs after the package has been validated and before anything is backed up, so
    // throwing here leaves the game folder untouched.
    if (!is_file(game_root / PROXY_DLL, error)) {
        throw UserError("RE9 root does not currently contain dinput8.dll. Please make sure Brakemoor's VR mod is "
                        "already installed first.");
    }

    auto overwritten_files = Json::array();
    auto new_files = Json::array();
    // dinput8.dll was just required to exist as a file, so it is always backed up and listed as
    // overwritten.
    transaction.back_up(PROXY_DLL);
    overwritten_files.push_back(path_to_utf8(PROXY_DLL));
    // A link there, dangling or not, is the player's: backed up as it stands, it comes back with an
    // undo or a restore. A folder is kept out of the backups, and the copy over it then fails.
    const auto plugin_type = entry_type(game_root / PLUGIN_DLL, error);
    if (plugin_type != EntryType::missing && plugin_type != EntryType::folder) {
        transaction.back_up(PLUGIN_DLL);
        overwritten_files.push_back(path_to_utf8(PLUGIN_DLL));
    } else {
        new_files.push_back(path_to_utf8(PLUGIN_DLL));
    }
    std::vector<InstalledFile> installed;
    for (const auto& target : {PROXY_DLL, PLUGIN_DLL}) {
        // at() cannot throw here, because require_renderer_files has already checked both
        // lower-cased names.
        const auto source = source_root / extracted_lookup.at(lower_case_path(target));
        transaction.install_file(source, target);
        // Digests are taken from the extracted sources rather than from the game-root copies, so
        // they record the bytes that were meant to be installed.
        installed.push_back({target, source});
    }
    auto manifest = build_manifest(release_data, asset_name, url, game_root, store, overwritten_files, new_files);
    manifest[INSTALLED_SHA256_MEMBER] = installed_file_digests(installed);
    // The manifest is written through the commit callback with native line endings, and it is
    // returned only once commit succeeds.
    transaction.commit([&](AtomicFileWriter& file) { file.write(format_json_document(manifest, native_newline())); });
    return manifest;
}

} // namespace morvane
