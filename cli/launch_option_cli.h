// The launch-option command: the Steam launch option that runs a game through this copy of the
// updater, printed, or written into (or taken out of) every Steam user's settings.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace morvane {

enum class LaunchOptionAction { print, apply, remove };

// `launcher_path` is the Linux launcher that started the program, which the line then names. Returns the
// process's exit status: 0 done, 1 refused or failed (while Steam runs, without a Steam user, or when a
// user's file was left alone).
int run_launch_option(const std::string& game_key, LaunchOptionAction action,
                      const std::optional<std::filesystem::path>& launcher_path);

} // namespace morvane
