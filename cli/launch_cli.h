// The launch command, made to be a Steam launch option: brings the game's folder up to date within a
// time limit, then starts the game, whatever happened before.
#pragma once

#include <string>
#include <vector>

#include "cli/launch_time_limit.h"
#include "cli/nightly_cli.h"

namespace morvane {

struct LaunchRequest {
    std::string game_key;             // empty when the launch option names no game the updater knows
    std::vector<std::string> command; // the game's own command line, as Steam gives it
    bool dll_override = true;         // add dinput8=n,b to WINEDLLOVERRIDES on Linux
    // What already stands in the way of an update (a mistake in the launch option, a state folder that
    // cannot be used), one sentence each: the game then starts without one.
    std::vector<std::string> held_back;
    bool state_folder_entered = false; // the working folder is the state folder, where the event line goes
};

// Recovers the game folder, checks for a new nightly (or uses the last check while the limiter refuses
// one), installs it when the game's package is new and the install can end in time (otherwise keeps
// the download for the next launch), and starts the game. Whatever stands in the way of the update is
// written to stderr, and every launch leaves one "launch" event line in the state folder; the game
// starts all the same. On POSIX the game replaces the process; otherwise returns the game's exit
// status. Ctrl+C or SIGTERM before the game starts cancels what runs (a download is rolled back) and
// leaves with EXIT_INTERRUPTED without starting the game.
int run_launch(const CliContext& context, const LaunchRequest& request);

} // namespace morvane
