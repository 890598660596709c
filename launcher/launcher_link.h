// The updater's side of its Linux launcher (launcher/main.cpp): the channel to hand the game back on at
// the end of a launch, and the launcher's own path, which is the program a player runs.
#pragma once

#include <filesystem>
#include <optional>

namespace morvane {

// Set by the launcher for the updater alone.
inline constexpr const char* LAUNCHER_CHANNEL_VARIABLE = "MORVANE_LAUNCHER_FD";
inline constexpr const char* LAUNCHER_PATH_VARIABLE = "MORVANE_LAUNCHER_PATH";

struct LauncherLink {
    std::optional<int> channel;                         // the write end of the launcher's pipe
    std::optional<std::filesystem::path> launcher_path; // absolute
};

// Takes both variables out of the environment, so that nothing the updater starts inherits them, and
// keeps the channel from being inherited too. A channel that is not the write end of a pipe other than
// the standard streams is not taken (a variable left over from elsewhere), nor then the path: the
// updater starts the game itself. Nothing on Windows, which has no launcher.
LauncherLink take_launcher_link();

} // namespace morvane
