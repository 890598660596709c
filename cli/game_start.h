// Starting the game's own command at the end of a launch: its arguments, working folder and environment
// pass through as the updater received them.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "launcher/game_exec.h"

namespace morvane {

class GameStart {
public:
    // Notes what the updater itself received from its parent (open descriptors on POSIX), so the game
    // receives that and nothing the updater opened since. `launcher_channel` is the Linux launcher's
    // (launcher/launcher_link.h), when the updater was started by it.
    explicit GameStart(std::optional<int> launcher_channel = std::nullopt);

    // Runs the command in `working_folder` (where the updater was started, before it entered its state
    // folder), with `dll_overrides` as WINEDLLOVERRIDES on POSIX when given. Started by the launcher,
    // hands the command back to it, which starts the game in its own unchanged environment, and returns
    // 0. Otherwise on POSIX replaces the updater with the game (so the game's exit status is the
    // process's); returns only when that failed, after saying why on stderr. On Windows starts the
    // command, waits for it and returns its exit status.
    int run(const std::vector<std::string>& command, const std::filesystem::path& working_folder,
            const std::optional<std::string>& dll_overrides) const;

    // The player stopped the launch: tells the launcher not to start the game. Nothing without one.
    void decline() const;

private:
    std::optional<int> launcher_channel_;
    std::vector<int> inherited_; // POSIX descriptors open when the launch began
};

} // namespace morvane
