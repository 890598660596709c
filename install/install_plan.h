// Which package file the nightly install copies where, in which order.
#pragma once

#include <filesystem>
#include <vector>

#include "install/runtime_layout.h"

namespace morvane {

// One file of an unpacked package: its effective source root and its relative path below it.
struct SourceEntry {
    std::filesystem::path root;
    std::filesystem::path rel_path;
};

// One planned copy into the game folder.
struct InstallAction {
    std::filesystem::path src_file;
    std::filesystem::path rel_path; // the target below the game folder
};

struct InstallPlan {
    std::vector<InstallAction> actions;
    bool runtime_actions_applied = false;
};

// `source_entries` holds the files of "Morvane.zip", then those of "VR.zip", each in listing order. The
// plan holds the ordinary files (the first of several with the same target, compared without regard to
// case), then the active runtime DLL into the game root and the inactive one into Backup, each taken
// from the last package that carries it at its root.
InstallPlan plan_install_actions(const std::vector<SourceEntry>& source_entries, const RuntimeLayout& layout);

// Throws UserError "The package lists a file inside the updater's backup folder: {path}" for the first
// planned target inside Backup/Morvane-Updater of the game folder, where the restore points live: by
// name without regard to case, and by the identity of the folder on disk, which also catches other
// spellings of it (a Windows short name, a link). Changes nothing.
void refuse_targets_in_backup_store(const InstallPlan& plan, const std::filesystem::path& game_root);

} // namespace morvane
