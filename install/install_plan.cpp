#include "install/install_plan.h"

#include <map>
#include <set>
#include <string>

#include "core/catalogue.h"
#include "core/paths.h"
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

} // namespace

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
