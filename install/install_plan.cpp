#include "install/install_plan.h"

#include <map>
#include <set>
#include <string>
#include <system_error>

#include "core/catalogue.h"
#include "core/errors.h"
#include "core/paths.h"
#include "core/text.h"
#include "install/backup_store.h"
#include "install/staging.h"

namespace morvane {

namespace {

bool is_runtime_dll_name(const std::string& lower_rel_path)
{
    for (auto name : RUNTIME_DLLS) {
        if (lower_rel_path == name) {
            return true;
        }
    }
    return false;
}

// Whether the first two components of the target name the backup store, by name or on disk. The
// answer for each folder on disk is remembered: a package may put many files below one folder.
class BackupStoreMatcher {
public:
    explicit BackupStoreMatcher(const fs::path& game_root)
        : game_root_(game_root), store_dir_(get_game_backup_dir(game_root) / path_from_utf8(BACKUP_STORE_FOLDER))
    {
    }

    bool inside_store(const fs::path& rel_path)
    {
        auto component = rel_path.begin();
        if (component == rel_path.end()) {
            return false;
        }
        const auto first = *component++;
        if (component == rel_path.end()) {
            return false;
        }
        const auto second = *component;
        if (lower_case_path(first) == ascii_lower(GAME_BACKUP_FOLDER) &&
            lower_case_path(second) == ascii_lower(BACKUP_STORE_FOLDER)) {
            return true;
        }
        const auto folder = first / second;
        const auto known = same_as_store_.find(folder);
        if (known != same_as_store_.end()) {
            return known->second;
        }
        std::error_code error;
        const bool same = fs::equivalent(game_root_ / folder, store_dir_, error) && !error;
        same_as_store_.emplace(folder, same);
        return same;
    }

private:
    fs::path game_root_;
    fs::path store_dir_;
    std::map<fs::path, bool> same_as_store_;
};

} // namespace

void refuse_targets_in_backup_store(const InstallPlan& plan, const fs::path& game_root)
{
    BackupStoreMatcher matcher(game_root);
    for (const auto& action : plan.actions) {
        if (matcher.inside_store(action.rel_path)) {
            throw UserError("The package lists a file inside the updater's backup folder: " +
                            path_to_utf8(action.rel_path));
        }
    }
}

InstallPlan plan_install_actions(const std::vector<SourceEntry>& source_entries, const RuntimeLayout& layout)
{
    InstallPlan plan;
    std::map<std::string, const SourceEntry*> runtime_sources;
    std::set<std::string> added_action_targets;
    for (const auto& entry : source_entries) {
        auto target_key = lower_case_path(entry.rel_path);
        if (is_runtime_dll_name(target_key)) {
            runtime_sources[target_key] = &entry; // a later package's copy wins
        } else if (added_action_targets.insert(std::move(target_key)).second) {
            plan.actions.push_back({entry.root / entry.rel_path, entry.rel_path});
        }
    }

    const auto active = runtime_sources.find(layout.active_runtime);
    if (active != runtime_sources.end()) {
        plan.actions.push_back({active->second->root / active->second->rel_path, layout.active_runtime});
        plan.runtime_actions_applied = true;
    }
    const auto inactive = runtime_sources.find(layout.inactive_runtime);
    if (inactive != runtime_sources.end()) {
        plan.actions.push_back({inactive->second->root / inactive->second->rel_path,
                                path_from_utf8(GAME_BACKUP_FOLDER) / layout.inactive_runtime});
        plan.runtime_actions_applied = true;
    }
    return plan;
}

} // namespace morvane
