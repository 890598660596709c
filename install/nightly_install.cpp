#include "install/nightly_install.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "core/catalogue.h"
#include "core/errors.h"
#include "core/fs/atomic_file.h"
#include "core/fs/file_operations.h"
#include "core/fs/folders.h"
#include "core/json/json_document.h"
#include "core/json/json_object_writer.h"
#include "core/paths.h"
#include "core/text.h"
#include "install/archive/zip_extract.h"
#include "install/download/asset_download.h"
#include "install/download/background_download.h"
#include "install/install_plan.h"
#include "install/install_time.h"
#include "install/kept_package.h"
#include "install/layout/runtime_layout.h"
#include "install/staging/scratch_dir.h"
#include "install/staging/staging.h"
#include "install/transaction/backup_store.h"
#include "install/transaction/game_folder_lock.h"
#include "install/transaction/install_transaction.h"
#include "install/transaction/link_guard.h"
#include "install/transaction/recovery.h"
#include "install/transaction/restore_point.h"
#include "install/transaction/transaction_files.h"

namespace morvane {

namespace {

constexpr std::string_view RUNTIME_NOT_APPLIED_NOTE =
    "Runtime-aware handling was not applied because VR.zip did not contain the expected runtime DLL pair at "
    "the root.";

void require_package_assets(const NightlyRelease& release_data)
{
    std::vector<std::string> missing;
    for (auto name : NIGHTLY_PACKAGE_ASSETS) {
        if (!release_data.assets.contains(std::string(name))) {
            missing.emplace_back(name);
        }
    }
    if (!missing.empty()) {
        throw UserError("The latest release is missing required asset(s): " + join_texts(missing, ", "));
    }
}

// The release's tag as the sentences show it.
std::string shown_tag(const NightlyRelease& release_data)
{
    const auto tag = text_or_empty(release_data.tag_name);
    return tag.empty() ? std::string("None") : tag;
}

// "extracted_Morvane_zip" for "Morvane.zip".
fs::path extraction_folder_name(std::string asset_name)
{
    for (auto& c : asset_name) {
        if (c == '.') {
            c = '_';
        }
    }
    return path_from_utf8("extracted_" + asset_name);
}

// The paths as a JSON array of texts; the list is spent.
Json json_texts(PathList&& paths)
{
    auto array = Json::array();
    for (const auto path : paths) {
        array.push_back(path);
    }
    paths = {};
    return array;
}

struct DownloadedPackage {
    std::vector<PackageFiles> packages; // in the order of the assets
    Json installed_from_url = Json::object();
};

// The asset's download address; UserError when it has none.
std::string asset_url(const NightlyRelease& release_data, const std::string& asset_name)
{
    auto url = text_or_empty(release_data.assets.at(asset_name).download_url);
    if (url.empty()) {
        throw UserError(asset_name + " does not have a valid download URL.");
    }
    return url;
}

// Unpacks one downloaded asset and appends its files. A kept archive stays; a fresh download is removed.
void unpack_asset(const std::string& asset_name, const fs::path& archive, const fs::path& scratch,
                  DownloadedPackage& package, bool remove_archive = true)
{
    const auto extract_dir = scratch / extraction_folder_name(asset_name);
    extract_zip(archive, extract_dir);
    if (remove_archive) {
        // Gone before the flush to the disk, so the system need never write the archive's bytes.
        std::error_code ignored;
        remove_entry(archive, ignored);
    }
    auto source_root = resolve_effective_source_root(extract_dir);
    auto files = list_all_files(source_root);
    if (files.empty()) {
        throw UserError(asset_name + " did not contain any files to install.");
    }
    package.packages.push_back({std::move(source_root), std::move(files)});
}

// Downloads, checks and unpacks both assets into the scratch folder, "Morvane.zip" first. The network
// and the disk work side by side: while one archive is unpacked, the next one downloads. Failures are
// still reported in the order of the assets, each asset's after those of the assets before it.
DownloadedPackage download_package(const NightlyRelease& release_data, const fs::path& scratch,
                                   const DownloadProgress& progress)
{
    DownloadedPackage package;
    const auto archive_of = [&](const std::string& asset_name) { return scratch / path_from_utf8(asset_name); };
    const auto start_download = [&](const std::string& asset_name, const std::string& url) {
        return std::make_unique<BackgroundDownload>(
            [&, asset_name, url](const DownloadProgress& forward) {
                download_verified_asset(release_data.assets.at(asset_name), asset_name, url, archive_of(asset_name),
                                        forward);
            },
            progress);
    };

    std::unique_ptr<BackgroundDownload> download;
    for (std::size_t index = 0; index < NIGHTLY_PACKAGE_ASSETS.size(); ++index) {
        const std::string asset_name(NIGHTLY_PACKAGE_ASSETS[index]);
        const auto url = asset_url(release_data, asset_name);
        package.installed_from_url[asset_name] = url;
        if (!download) {
            download = start_download(asset_name, url);
        }
        download->wait();
        download.reset();

        if (index + 1 < NIGHTLY_PACKAGE_ASSETS.size()) {
            const std::string next_name(NIGHTLY_PACKAGE_ASSETS[index + 1]);
            const auto next_url = text_or_empty(release_data.assets.at(next_name).download_url);
            if (!next_url.empty()) { // a missing address is reported in turn, after this asset's failures
                download = start_download(next_name, next_url);
            }
        }
        unpack_asset(asset_name, archive_of(asset_name), scratch, package);
    }
    return package;
}

// The download addresses the manifest records; UserError for an asset without one, in asset order.
Json package_urls(const NightlyRelease& release_data)
{
    Json urls = Json::object();
    for (const auto name_view : NIGHTLY_PACKAGE_ASSETS) {
        const std::string name(name_view);
        urls[name] = asset_url(release_data, name);
    }
    return urls;
}

// Downloads and checks both assets into `folder`, one after the other, without unpacking anything: an
// install with a time limit first sees the whole package.
void download_archives(const NightlyRelease& release_data, const fs::path& folder, const DownloadProgress& progress)
{
    for (const auto name_view : NIGHTLY_PACKAGE_ASSETS) {
        const std::string name(name_view);
        download_verified_asset(release_data.assets.at(name), name, asset_url(release_data, name),
                                folder / path_from_utf8(name), progress);
    }
}

std::vector<fs::path> archives_in(const fs::path& folder)
{
    std::vector<fs::path> archives;
    for (const auto name : NIGHTLY_PACKAGE_ASSETS) {
        archives.push_back(folder / path_from_utf8(name));
    }
    return archives;
}

// Returns when the package in `archives` (both assets) can still be unpacked and installed by
// `finish_by`; otherwise throws PackageKept, once a fresh download is kept.
void require_time_to_install(const BackupStore& store, const NightlyRelease& release_data, const fs::path& archives,
                             bool already_kept, std::chrono::steady_clock::time_point finish_by)
{
    const auto shortfall = install_time_shortfall(archives_in(archives), finish_by);
    if (!shortfall) {
        return;
    }
    if (already_kept) {
        throw PackageKept("The package of " + shown_tag(release_data) +
                          " kept from an earlier download was not installed: " + *shortfall +
                          " It stays kept for the next launch; the window and the install command install it "
                          "without a time limit.");
    }
    keep_package(store, release_data, archives);
    throw PackageKept(shown_tag(release_data) + " was downloaded, but " + *shortfall +
                      " The package is kept and installed at the next launch, without downloading it again.");
}

// Both archives, kept or downloaded, unpacked into the scratch folder.
DownloadedPackage unpack_archives(const fs::path& archives, const fs::path& scratch, bool kept)
{
    DownloadedPackage package;
    for (const auto name_view : NIGHTLY_PACKAGE_ASSETS) {
        const std::string name(name_view);
        unpack_asset(name, archives / path_from_utf8(name), scratch, package, !kept);
    }
    return package;
}

// The manifest's file lists.
struct FileLists {
    PathList overwritten_files;
    PathList new_files;
    PathList removed_files;
};

// Backs up every planned target that exists, and the inactive runtime DLL the install will remove from
// the game root, before any game file changes. A link at a target is the player's own, dangling or not:
// the install replaces the link itself, so the link is what is backed up.
FileLists back_up_targets(InstallTransaction& transaction, const fs::path& game_root, const InstallPlan& plan,
                          const std::vector<PackageFiles>& packages, const RuntimeLayout& layout)
{
    FileLists lists;
    for (const auto& action : plan.actions) {
        const auto target = action_target(action, plan, packages);
        const auto rel_path = path_from_utf8(target);
        if (exists_no_follow(game_root / rel_path)) {
            transaction.back_up(rel_path);
            lists.overwritten_files.push_back(target);
        } else {
            lists.new_files.push_back(target);
        }
    }
    const fs::path inactive_runtime(layout.inactive_runtime);
    if (plan.runtime_actions_applied && is_file(game_root / inactive_runtime)) {
        transaction.back_up(inactive_runtime);
        lists.removed_files.push_back(path_to_utf8(inactive_runtime));
    }
    return lists;
}

// Hands the planned copies to the transaction. The ordinary files' paths move over, so each is kept
// once; `packages` and the plan's actions are spent afterwards.
void plan_package_copies(InstallTransaction& transaction, InstallPlan& plan, std::vector<PackageFiles>& packages,
                         const RuntimeLayout& layout)
{
    for (const auto& action : plan.actions) {
        if (action.target == InstallAction::OWN_PATH) {
            const auto& package = packages[action.package];
            transaction.install_file_from(package.root, package.files[action.file]);
        } else {
            transaction.install_file(action_source(action, packages),
                                     path_from_utf8(action_target(action, plan, packages)));
        }
    }
    if (plan.runtime_actions_applied) {
        transaction.remove_file(fs::path(layout.inactive_runtime));
    }
    packages = {};
    plan = {};
}

struct ManifestSources {
    std::string_view game_key;
    const NightlyRelease& release_data;
    const Json& installed_from_url;
    const fs::path& game_root;
    const BackupStore& store;
};

// The manifest's members in their order, with its file lists left empty: a package of many files is
// listed in the manifest's text and the returned document only once the rest is done.
Json manifest_fields(const ManifestSources& sources, const RuntimeLayout& layout, bool runtime_applied)
{
    auto asset_names = Json::array();
    for (auto name : NIGHTLY_PACKAGE_ASSETS) {
        asset_names.push_back(std::string(name));
    }
    auto runtime_backup_targets = Json::array();
    if (runtime_applied) {
        runtime_backup_targets.push_back(layout.active_runtime);
        runtime_backup_targets.push_back(
            path_to_utf8(path_from_utf8(GAME_BACKUP_FOLDER) / fs::path(layout.inactive_runtime)));
    }

    Json manifest = Json::object();
    manifest["game"] = std::string(sources.game_key);
    manifest["asset_name"] = std::string(NIGHTLY_PACKAGE_LABEL);
    manifest["asset_names"] = std::move(asset_names);
    manifest["release_name"] = sources.release_data.release_name;
    manifest["release_tag"] = sources.release_data.tag_name;
    manifest["published_at"] = sources.release_data.published_at;
    manifest["installed_from_url"] = sources.installed_from_url;
    manifest["game_root"] = path_to_utf8(sources.game_root);
    manifest["backup_root"] = path_to_utf8(sources.store.latest_dir);
    manifest["overwritten_files"] = Json::array();
    manifest["new_files"] = Json::array();
    manifest["removed_files"] = Json::array();
    manifest["runtime_active_dll"] = runtime_applied ? Json(layout.active_runtime) : Json(nullptr);
    manifest["runtime_inactive_dll"] = runtime_applied ? Json(layout.inactive_runtime) : Json(nullptr);
    manifest["runtime_note"] = runtime_applied ? layout.runtime_note : std::string(RUNTIME_NOT_APPLIED_NOTE);
    manifest["runtime_backup_targets"] = std::move(runtime_backup_targets);
    manifest["restore_available"] = true;
    manifest["restored_at"] = nullptr;
    return manifest;
}

// The lists' members of the manifest, in the order of its members.
std::array<std::pair<std::string_view, const PathList*>, 3> list_members(const FileLists& lists)
{
    return {{{"overwritten_files", &lists.overwritten_files},
             {"new_files", &lists.new_files},
             {"removed_files", &lists.removed_files}}};
}

// Writes the manifest file's text: the fields with the file lists in their places.
void write_manifest(AtomicFileWriter& file, const Json& fields, const FileLists& lists)
{
    const auto members = list_members(lists);
    JsonObjectText text([&](std::string_view piece) { file.write(piece); });
    for (const auto& [name, value] : fields.items()) {
        const auto list =
            std::find_if(members.begin(), members.end(), [&](const auto& member) { return member.first == name; });
        if (list != members.end()) {
            text.list(name, *list->second, [](std::string_view path) { return path; });
        } else {
            text.value(name, value);
        }
    }
    text.finish();
}

// The whole manifest document; the lists are spent.
Json with_file_lists(Json fields, FileLists&& lists)
{
    fields["overwritten_files"] = json_texts(std::move(lists.overwritten_files));
    fields["new_files"] = json_texts(std::move(lists.new_files));
    fields["removed_files"] = json_texts(std::move(lists.removed_files));
    return fields;
}

// Whether the key's restore point records this release as installed (its tag and the download address
// of every package asset) and is still available.
bool restore_point_records(const BackupStore& store, const NightlyRelease& release_data)
{
    const auto manifest = load_json_file(store.manifest_path);
    std::error_code error;
    if (!manifest || !offers_restore_point(*manifest) || !is_folder(store.latest_dir, error) ||
        manifest->value("release_tag", Json()) != release_data.tag_name) {
        return false;
    }
    Json urls = Json::object();
    for (auto name : NIGHTLY_PACKAGE_ASSETS) {
        urls[std::string(name)] = text_or_empty(release_data.assets.at(std::string(name)).download_url);
    }
    return manifest->value("installed_from_url", Json()) == urls;
}

// Whether the game folder already holds every file of the plan, byte for byte, and nothing the plan
// would remove.
bool holds_the_package(const fs::path& game_root, const InstallPlan& plan, const std::vector<PackageFiles>& packages,
                       const RuntimeLayout& layout)
{
    if (plan.runtime_actions_applied && is_file(game_root / fs::path(layout.inactive_runtime))) {
        return false;
    }
    return std::all_of(plan.actions.begin(), plan.actions.end(), [&](const InstallAction& action) {
        return same_content(action_source(action, packages),
                            game_root / path_from_utf8(action_target(action, plan, packages)));
    });
}

// Another copy of the updater, waiting for the folder as this one did, may have just installed the same
// build: installing it again would make the first install's files the restore point, and the player's
// own files would be gone. The tag and addresses alone do not tell, since a release's assets may be
// uploaded again under the same addresses; the files do.
void refuse_installing_again(const BackupStore& store, const NightlyRelease& release_data, const fs::path& game_root,
                             const InstallPlan& plan, const std::vector<PackageFiles>& packages,
                             const RuntimeLayout& layout)
{
    if (restore_point_records(store, release_data) && holds_the_package(game_root, plan, packages, layout)) {
        throw AlreadyInstalled("This build (" + shown_tag(release_data) + ") is already installed in " +
                               path_to_utf8(game_root) +
                               ". Nothing was changed, and the restore point from before it is kept.");
    }
}

// The install proper, under the folder's lock after recovery: the package from the kept archives or a
// download, checked against the time left, unpacked, backed up and put in place.
Json install_package(std::string_view game_key, const NightlyRelease& release_data, const fs::path& game_root,
                     const BackupStore& store, const DownloadProgress& progress, bool kept,
                     std::optional<std::chrono::steady_clock::time_point> finish_by)
{
    InstallTransaction transaction(game_root, store, journal_subject("install", game_key));
    transaction.begin();
    // Unpacked on the game folder's file system, so the package files move into place by rename.
    const ScratchDir scratch(store.work_dir);
    DownloadedPackage package;
    if (kept || finish_by) {
        const Json urls = package_urls(release_data);
        const fs::path archives = kept ? store.kept_dir : scratch.path();
        if (!kept) {
            download_archives(release_data, archives, progress);
        }
        if (finish_by) {
            require_time_to_install(store, release_data, archives, kept, *finish_by);
        }
        package = unpack_archives(archives, scratch.path(), kept);
        package.installed_from_url = urls;
    } else {
        // Without a time limit the network and the disk work side by side.
        package = download_package(release_data, scratch.path(), progress);
    }

    const auto layout = choose_runtime_layout(game_root);
    auto plan = plan_install_actions(package.packages, layout);
    refuse_targets_in_backup_store(plan, package.packages, game_root);
    refuse_targets_through_outside_links(plan, package.packages, game_root);
    refuse_installing_again(store, release_data, game_root, plan, package.packages, layout);
    auto file_lists = back_up_targets(transaction, game_root, plan, package.packages, layout);
    const ManifestSources sources{game_key, release_data, package.installed_from_url, game_root, store};
    auto fields = manifest_fields(sources, layout, plan.runtime_actions_applied);
    plan_package_copies(transaction, plan, package.packages, layout);
    transaction.commit([&](AtomicFileWriter& file) { write_manifest(file, fields, file_lists); });
    return with_file_lists(std::move(fields), std::move(file_lists));
}

} // namespace

Json backup_and_install(std::string_view game_key, const NightlyRelease& release_data, const fs::path& game_root_path,
                        const DownloadProgress& progress,
                        std::optional<std::chrono::steady_clock::time_point> finish_by)
{
    require_package_assets(release_data);
    const auto game_root = normalize_path(game_root_path);
    std::error_code error;
    if (!is_folder(game_root, error)) {
        throw UserError("The selected game folder does not exist.");
    }
    const auto store = backup_store_paths(game_root, game_key);
    // Before the store, or the lock beside it, is written to at all.
    refuse_store_through_outside_links(store, "install");
    ensure_game_backup_dir(game_root);
    // The whole install, download included, holds the game folder; what an interrupted run left is
    // recovered first.
    const GameFolderLock lock(game_root);
    recover_game_folder(game_root);
    safe_makedirs(store.key_dir);

    // A package kept from an earlier download of this release is installed from there; any other is
    // out of date.
    const bool kept = keeps_package_of(store, release_data);
    if (!kept) {
        discard_kept_package(store);
    }
    try {
        auto manifest = install_package(game_key, release_data, game_root, store, progress, kept, finish_by);
        if (kept) {
            discard_kept_package(store);
        }
        return manifest;
    } catch (const PackageKept&) {
        throw;
    } catch (...) {
        // Not tried again from the same archives: a fresh download is the surer way.
        if (kept) {
            discard_kept_package(store);
        }
        throw;
    }
}

} // namespace morvane
