// Starting the game's own command in place of the process, shared by the updater (when started without
// its launcher) and the Linux launcher.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace morvane {

// Exit statuses when the command could not be started at all, as shells give them.
inline constexpr int EXIT_COMMAND_NOT_RUNNABLE = 126;
inline constexpr int EXIT_COMMAND_NOT_FOUND = 127;

// POSIX: replaces the process with `command`, looked up on PATH as a shell does, in the working folder
// and with the environment the process has, but WINEDLLOVERRIDES set to `dll_overrides` when given.
// Returns only when that failed, after saying why on stderr: EXIT_COMMAND_NOT_FOUND or
// EXIT_COMMAND_NOT_RUNNABLE.
int replace_with_game(const std::vector<std::string>& command, const std::optional<std::string>& dll_overrides);

} // namespace morvane
