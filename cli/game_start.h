// Starting the game's own command at the end of a launch: its arguments, working folder and environment
// pass through as the updater received them.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace morvane {

// Exit statuses when the command could not be started at all, as shells give them.
inline constexpr int EXIT_COMMAND_NOT_RUNNABLE = 126;
inline constexpr int EXIT_COMMAND_NOT_FOUND = 127;

class GameStart {
public:
    // Notes what the updater itself received from its parent (open descriptors on POSIX), so the game
    // receives that and nothing the updater opened since.
    GameStart();

    // Runs the command in `working_folder` (where the updater was started, before it entered its state
    // folder). On POSIX replaces the updater with it (so the game's exit status is the process's), with
    // `dll_overrides` as WINEDLLOVERRIDES when given; returns only when that failed, after saying why on
    // stderr. On Windows starts the command, waits for it and returns its exit status.
    int run(const std::vector<std::string>& command, const std::filesystem::path& working_folder,
            const std::optional<std::string>& dll_overrides) const;

private:
    std::vector<int> inherited_; // POSIX descriptors open when the launch began
};

} // namespace morvane
