// Where the state file, the event log and the working-folder lock are kept: the working folder, a
// folder named on the command line, or the per-user state folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace morvane {

// $XDG_STATE_HOME/morvane-nightly-updater (default ~/.local/state/morvane-nightly-updater), or
// %LOCALAPPDATA%\Morvane Nightly Updater on Windows; none when the environment names no usable folder.
// But when the running program lies in a Flatpak app's folder of the home folder ($HOME/.var/app/<app
// id>/, which that app's sandbox sees at the same path: Flatpak Steam's launch options), that app's
// .local/state/morvane-nightly-updater, which is the sandbox's own state folder: the window started from
// the menu outside the sandbox and the launch options inside it then keep one state.
std::optional<std::filesystem::path> user_state_folder();
// The same for a program at `program_file`.
std::optional<std::filesystem::path> user_state_folder(const std::filesystem::path& program_file);

// Creates the folder when missing and makes it the working folder. For the per-user folder, a state
// file and event log left in `home` are moved there first when the folder has no state file yet.
// Returns the lines to tell the player (the move); throws UserError when the folder cannot be used.
std::optional<std::string> enter_state_folder(const std::filesystem::path& folder,
                                              const std::optional<std::filesystem::path>& home);

} // namespace morvane
