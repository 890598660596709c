// Keeping a restore inside its game folder when a sub-folder there, or in the backups, is a link.
#pragma once

#include <filesystem>

#include "core/path_list.h"

namespace morvane {

// Throws UserError("The restore manifest lists a path outside the game folder: {path}") for the first
// relative path whose folder, once links are followed, lies outside `game_root`, or whose backup folder
// lies outside `latest_dir`. A link at the path itself is fine: a restore replaces or deletes the link,
// never what it points to.
void refuse_paths_through_outside_links(const std::filesystem::path& game_root, const std::filesystem::path& latest_dir,
                                        const PathList& rel_paths);

} // namespace morvane
