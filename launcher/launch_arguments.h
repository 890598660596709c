// The game's command in the updater's arguments as the launcher reads them, without the updater: for
// starting the game when the updater cannot run.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace morvane {

struct GameCommand {
    std::vector<std::string> command; // everything after the first "--"
    bool dll_override = true;         // false when --no-dll-override comes before the "--"

    bool operator==(const GameCommand&) const = default;
};

// The command after the first "--" when "launch" (in any letter case) comes before it and something
// follows it; none for any other arguments. Nothing else is checked: a launch option with a mistake in
// it still names the game's command.
std::optional<GameCommand> game_command_of(const std::vector<std::string>& arguments);

} // namespace morvane
