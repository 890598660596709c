// Which package file the nightly install copies where, in which order.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/path_list.h"
#include "install/layout/runtime_layout.h"

namespace morvane {

// The files of one unpacked package: its effective source root, and the relative path of every file
// below it, in listing order (list_all_files).
struct PackageFiles {
    std::filesystem::path root;
    PathList files;
};

// One planned copy into the game folder: a file of one of the packages, named by its indices so that a
// package of many files keeps each path once.
struct InstallAction {
    static constexpr std::uint32_t OWN_PATH = UINT32_MAX;

    std::uint32_t package = 0;
    std::uint32_t file = 0;
    // The target's index into InstallPlan::other_targets, or OWN_PATH for the file's own relative path.
    std::uint32_t target = OWN_PATH;
};

struct InstallPlan {
    std::vector<InstallAction> actions;
    std::vector<std::string> other_targets; // below the game folder, as UTF-8 text
    bool runtime_actions_applied = false;
};

// The file the action copies, and the game file it replaces (relative, as UTF-8 text).
std::filesystem::path action_source(const InstallAction& action, const std::vector<PackageFiles>& packages);
std::string_view action_target(const InstallAction& action, const InstallPlan& plan,
                               const std::vector<PackageFiles>& packages);

// `packages` are "Morvane.zip", then "VR.zip". The plan holds the ordinary files (the first of several
// with the same target, compared without regard to case), then the active runtime DLL into the game root
// and the inactive one into Backup, each taken from the last package that carries it at its root.
InstallPlan plan_install_actions(const std::vector<PackageFiles>& packages, const RuntimeLayout& layout);

// Throws UserError "The package lists a file inside the updater's backup folder: {path}" for the first
// planned target inside Backup/Morvane-Updater of the game folder, where the restore points live: by
// name without regard to case, and by where the target's folder really lies, each folder above it
// compared by identity with the store's, which also catches other spellings of it (a Windows short name,
// a link to the store or into it at any level). Changes nothing.
void refuse_targets_in_backup_store(const InstallPlan& plan, const std::vector<PackageFiles>& packages,
                                    const std::filesystem::path& game_root);

// Throws UserError "The install would write through a link out of the game folder: {linked folder} leads
// to {where}." for the first planned target whose folder leads out of the game folder through a link
// (a symbolic link or a junction), which a restore could then not follow back. Changes nothing.
void refuse_targets_through_outside_links(const InstallPlan& plan, const std::vector<PackageFiles>& packages,
                                          const std::filesystem::path& game_root);

} // namespace morvane
