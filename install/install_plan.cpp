#include "install/install_plan.h"

#include <algorithm>
#include <map>
#include <ranges>
#include <string>
#include <string_view>
#include <system_error>

#include "core/catalogue.h"
#include "core/errors.h"
#include "core/fs/entry_status.h"
#include "core/paths.h"
#include "core/text.h"
#include "install/staging/staging.h"
#include "install/transaction/backup_store.h"
#include "install/transaction/link_guard.h"

namespace morvane {

namespace {

bool same_listing_key(std::string_view left, std::string_view right)
{
    return !precedes_in_listing(left, right) && !precedes_in_listing(right, left);
}

bool is_runtime_dll_name(std::string_view rel_path)
{
    for (auto name : RUNTIME_DLLS) {
        if (same_listing_key(rel_path, name)) {
            return true;
        }
    }
    return false;
}

// Whether a file with the same target, without regard to case, comes earlier: files of one package with
// equal keys lie side by side in listing order, and an earlier package's sorted list is searched.
bool has_earlier_twin(const std::vector<PackageFiles>& packages, std::size_t package, std::size_t file)
{
    const auto& files = packages[package].files;
    if (file > 0 && same_listing_key(files[file - 1], files[file])) {
        return true;
    }
    for (std::size_t earlier = 0; earlier < package; ++earlier) {
        const auto& earlier_files = packages[earlier].files;
        const auto positions = std::views::iota(std::size_t{0}, earlier_files.size());
        if (std::ranges::binary_search(positions, files[file], precedes_in_listing,
                                       [&](std::size_t at) { return earlier_files[at]; })) {
            return true;
        }
    }
    return false;
}

// Whether a target lies in the backup store: by name (Backup/Morvane-Updater, without regard to case),
// or by where its folder really lies, every folder above it compared by identity with the store's (a
// player's link to the store, or to any folder in it, at any level, or another spelling of its name).
// The answer for each folder on disk is remembered: a package may put many files below one folder.
class BackupStoreMatcher {
public:
    explicit BackupStoreMatcher(const fs::path& game_root)
        : game_root_(game_root), resolved_game_root_(real_location(game_root)), store_dir_(backup_store_root(game_root))
    {
    }

    bool inside_store(const fs::path& rel_path)
    {
        auto component = rel_path.begin();
        if (component != rel_path.end() && lower_case_path(*component) == ascii_lower(GAME_BACKUP_FOLDER) &&
            ++component != rel_path.end() && lower_case_path(*component) == ascii_lower(BACKUP_STORE_FOLDER)) {
            return true;
        }
        const auto folder = rel_path.parent_path();
        const auto known = folder_in_store_.find(folder);
        if (known != folder_in_store_.end()) {
            return known->second;
        }
        const bool inside = real_folder_in_store(real_location(folder.empty() ? game_root_ : game_root_ / folder));
        folder_in_store_.emplace(folder, inside);
        return inside;
    }

private:
    // Walks up from the folder's real path to the game folder's, each folder asked once.
    bool real_folder_in_store(const fs::path& real_folder)
    {
        for (auto folder = real_folder; is_within(resolved_game_root_, folder) && folder != resolved_game_root_;
             folder = folder.parent_path()) {
            const auto [known, added] = real_folder_is_store_.try_emplace(folder, false);
            if (added) {
                std::error_code error;
                known->second = same_file(folder, store_dir_, error);
            }
            if (known->second) {
                return true;
            }
        }
        return false;
    }

    fs::path game_root_;
    fs::path resolved_game_root_;
    fs::path store_dir_;
    std::map<fs::path, bool> folder_in_store_;      // by folder below the game folder, as the package names it
    std::map<fs::path, bool> real_folder_is_store_; // by real folder
};

} // namespace

fs::path action_source(const InstallAction& action, const std::vector<PackageFiles>& packages)
{
    const auto& package = packages[action.package];
    return package.root / path_from_utf8(package.files[action.file]);
}

std::string_view action_target(const InstallAction& action, const InstallPlan& plan,
                               const std::vector<PackageFiles>& packages)
{
    return action.target == InstallAction::OWN_PATH ? packages[action.package].files[action.file]
                                                    : std::string_view(plan.other_targets[action.target]);
}

void refuse_targets_in_backup_store(const InstallPlan& plan, const std::vector<PackageFiles>& packages,
                                    const fs::path& game_root)
{
    BackupStoreMatcher matcher(game_root);
    for (const auto& action : plan.actions) {
        const auto target = action_target(action, plan, packages);
        if (matcher.inside_store(path_from_utf8(target))) {
            throw UserError("The package lists a file inside the updater's backup folder: " + std::string(target));
        }
    }
}

void refuse_targets_through_outside_links(const InstallPlan& plan, const std::vector<PackageFiles>& packages,
                                          const fs::path& game_root)
{
    OutsideLinkFinder finder(game_root);
    for (const auto& action : plan.actions) {
        if (const auto link = finder.find(action_target(action, plan, packages))) {
            throw UserError(write_through_link_sentence("install", *link));
        }
    }
}

InstallPlan plan_install_actions(const std::vector<PackageFiles>& packages, const RuntimeLayout& layout)
{
    InstallPlan plan;
    std::map<std::string, InstallAction> runtime_sources;
    for (std::uint32_t package = 0; package < packages.size(); ++package) {
        const auto& files = packages[package].files;
        for (std::uint32_t file = 0; file < files.size(); ++file) {
            if (is_runtime_dll_name(files[file])) {
                runtime_sources[ascii_lower(files[file])] = {package, file}; // a later package's copy wins
            } else if (!has_earlier_twin(packages, package, file)) {
                plan.actions.push_back({package, file});
            }
        }
    }

    const auto add_runtime_action = [&](const std::string& dll, std::string target) {
        const auto source = runtime_sources.find(dll);
        if (source != runtime_sources.end()) {
            plan.other_targets.push_back(std::move(target));
            plan.actions.push_back({source->second.package, source->second.file,
                                    static_cast<std::uint32_t>(plan.other_targets.size() - 1)});
            plan.runtime_actions_applied = true;
        }
    };
    add_runtime_action(layout.active_runtime, layout.active_runtime);
    add_runtime_action(layout.inactive_runtime,
                       path_to_utf8(path_from_utf8(GAME_BACKUP_FOLDER) / layout.inactive_runtime));
    return plan;
}

} // namespace morvane
