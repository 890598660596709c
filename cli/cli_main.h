// The program's command line, read before any window exists so the commands never need a display.
#pragma once

#include <optional>

#include "launcher/launcher_link.h"

namespace morvane {

// Reads the arguments and enters the state folder they name. Runs a command, or prints the help or
// version, and returns the exit status; returns none when the window is to open (no command given).
// `launcher` is what take_launcher_link() found at the start.
std::optional<int> run_command_line(int argc, char* argv[], const LauncherLink& launcher);

} // namespace morvane
