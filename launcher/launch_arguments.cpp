/*
 * Finds the game's command in the arguments of a launch option: the words after the first "--".
 * They are taken only when some word before it is "launch", in any letter case.
 */
#include "launcher/launch_arguments.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace morvane {

namespace {

bool is_launch(std::string_view word)
{
    constexpr std::string_view LAUNCH = "launch";
    // The four-iterator std::equal also requires equal lengths, so neither "launcher" nor "lau"
    // matches. Only the given character is lowered, because LAUNCH is already lower case.
    return std::equal(word.begin(), word.end(), LAUNCH.begin(), LAUNCH.end(), [](char given, char expected) {
        return std::tolower(static_cast<unsigned char>(given)) == expected;
    });
}

} // namespace

std::optional<GameCommand> game_command_of(const std::vector<std::string>& arguments)
{
    const auto separator = std::find(arguments.begin(), arguments.end(), "--");
    if (separator == arguments.end() || separator + 1 == arguments.end() ||
        std::none_of(arguments.begin(), separator, is_launch)) {
        return std::nullopt;
    }
    GameCommand game;
    game.command.assign(separator + 1, arguments.end());
    // Only words before the separator count, so a "--no-dll-override" inside the game's own
    // command leaves the override on.
    game.dll_override = std::find(arguments.begin(), separator, "--no-dll-override") == separator;
    return game;
}

} // namespace morvane
