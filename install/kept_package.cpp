/*
 * Keeps a downloaded nightly package in the store's kept folder between installs and reads it
 * back. keep_package discards any earlier package, moves each package asset's archive from the
 * download folder into the kept folder, syncs it, and only then writes the release record.
 * kept_package_release trusts that record only when it parses and every package asset has its
 * archive present at the listed size. keeps_package_of compares package signatures, and
 * discard_kept_package removes the record before the archives.
 */
#include "install/kept_package.h"

#include <system_error>

#include "core/catalogue.h"
#include "core/fs/entry_status.h"
#include "core/fs/file_operations.h"
#include "core/fs/folders.h"
#include "core/json/json_document.h"
#include "core/paths.h"
#include "install/transaction/change_steps.h"
#include "install/transaction/transaction_files.h"
#include "releases/signatures.h"

namespace morvane {

namespace fs = std::filesystem;

namespace {

// The record in the release service's own shape, so that the service's reader reads it back.
Json release_record(const NightlyRelease& release)
{
    // Assets are written as an array of objects with the release service's field names, so
    // nightly_release_from_json reads this record back like a service reply.
    Json assets = Json::array();
    for (const auto& [name, asset] : release.assets) {
        assets.push_back({{"name", asset.name},
                          {"size", asset.size},
                          {"updated_at", asset.updated_at},
                          {"digest", asset.digest},
                          {"browser_download_url", asset.download_url}});
    }
    return Json{{"name", release.release_name},
                {"tag_name", release.tag_name},
                {"published_at", release.published_at},
                {"html_url", release.html_url},
                {"assets", std::move(assets)}};
}

// Whether the archive is a file of the size the release gives (any size when it gives none).
bool archive_is_there(const fs::path& archive, const AssetInfo& asset)
{
    std::error_code error;
    if (entry_type(archive, error) != EntryType::file) {
        return false;
    }
    // A size that is not an unsigned JSON number, such as null, puts no limit on the file's size;
    // only its type is checked.
    return !asset.size.is_number_unsigned() || file_size_of(archive, error) == asset.size.get<std::uintmax_t>();
}

} // namespace

fs::path kept_archive(const BackupStore& store, std::string_view asset_name)
{
    return store.kept_dir / path_from_utf8(asset_name);
}

std::optional<NightlyRelease> kept_package_release(const BackupStore& store)
{
    const std::optional<Json> record = load_json_file(store.kept_record_path);
    if (!record) {
        return std::nullopt;
    }
    try {
        NightlyRelease release = nightly_release_from_json(*record);
        // A single missing asset or archive of the wrong size makes the whole package count as not
        // kept.
        for (const std::string_view name : NIGHTLY_PACKAGE_ASSETS) {
            const auto asset = release.assets.find(std::string(name));
            if (asset == release.assets.end() || !archive_is_there(kept_archive(store, name), asset->second)) {
                return std::nullopt;
            }
        }
        return release;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool keeps_package_of(const BackupStore& store, const NightlyRelease& release)
{
    const auto kept = kept_package_release(store);
    return kept &&
           signatures_equal(get_release_signature_for_package(*kept), get_release_signature_for_package(release));
}

void keep_package(const BackupStore& store, const NightlyRelease& release, const fs::path& downloads)
{
    discard_kept_package(store);
    count_change_step();
    safe_makedirs(store.kept_dir);
    for (const std::string_view name : NIGHTLY_PACKAGE_ASSETS) {
        count_change_step();
        rename_path(downloads / path_from_utf8(name), kept_archive(store, name));
    }
    // The archives must be durable before the record exists, or a crash could leave a record
    // naming archives that never reached the disk.
    sync_file_system(store.kept_dir);
    count_change_step();
    save_json_file(store.kept_record_path, release_record(release));
}

void discard_kept_package(const BackupStore& store)
{
    std::error_code error;
    // The record goes first: once it is gone, whatever remains in the kept folder is a leftover
    // for recovery to remove.
    if (exists_no_follow(store.kept_record_path)) {
        count_change_step();
        remove_entry(store.kept_record_path, error);
    }
    if (exists_no_follow(store.kept_dir)) {
        count_change_step();
        remove_tree_ignoring_errors(store.kept_dir);
    }
}

} // namespace morvane
