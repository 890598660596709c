// The launch command, made to be a Steam launch option: brings the game's folder up to date within a
// time limit, then starts the game, whatever happened before.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "cli/nightly_cli.h"

namespace morvane {

// The game starts no later than this after the launch began.
inline constexpr std::chrono::seconds LAUNCH_TIME_LIMIT{90};
// A download still running this long before the limit is stopped, leaving that time to roll it back.
inline constexpr std::chrono::seconds ROLLBACK_RESERVE{15};

struct LaunchRequest {
    std::vector<std::string> command; // the game's own command line, as Steam gives it
    bool dll_override = true;         // add dinput8=n,b to WINEDLLOVERRIDES on Linux
};

// Recovers the game folder, checks for a new nightly (or uses the last check while the limiter refuses
// one), installs it when the game's package is new, and starts the game. Whatever stands in the way of
// the update is written to stderr and the event log, and the game starts all the same. On POSIX the
// game replaces the process; otherwise returns the game's exit status. Ctrl+C during the download
// cancels it and leaves without starting the game.
int run_launch(const CliContext& context, const std::string& game_key, const LaunchRequest& request);

} // namespace morvane
