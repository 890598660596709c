#include "cli/command_line.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "core/catalogue.h"
#include "core/paths.h"
#include "core/text.h"

namespace morvane {

namespace {

constexpr std::array<std::string_view, 6> COMMANDS = {"status",  "check",  "install",
                                                      "restore", "launch", "launch-option"};

bool takes_game(std::string_view command)
{
    return command == "install" || command == "restore" || command == "launch" || command == "launch-option";
}

// Whether the option belongs to the command (global options belong to every command).
bool option_fits(std::string_view option, std::string_view command)
{
    if (option == "--json") {
        return command == "status" || command == "check";
    }
    if (option == "--yes") {
        return command == "install" || command == "restore";
    }
    if (option == "--no-dll-override" || option == "--") {
        return command == "launch";
    }
    if (option == "--apply" || option == "--remove") {
        return command == "launch-option";
    }
    return takes_game(command) && command != "launch-option"; // --folder
}

} // namespace

std::variant<CommandLine, UsageError> parse_command_line(const std::vector<std::string>& arguments)
{
    CommandLine line;
    std::vector<std::string> command_options; // checked once the command is known
    // The value after an option; an empty or missing one is none.
    const auto value_of = [&](std::size_t& index) -> std::optional<std::string> {
        if (index + 1 >= arguments.size() || arguments[index + 1].empty()) {
            return std::nullopt;
        }
        return arguments[++index];
    };
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        const std::string& argument = arguments[index];
        if (argument == "--help" || argument == "-h") {
            line.help = true;
        } else if (argument == "--version") {
            line.version = true;
        } else if (argument == "--user-state") {
            line.user_state = true;
        } else if (argument == "--state-dir") {
            const auto value = value_of(index);
            if (!value) {
                return UsageError{"--state-dir needs a folder"};
            }
            line.state_dir = path_from_utf8(*value);
        } else if (argument == "--folder") {
            const auto value = value_of(index);
            if (!value) {
                return UsageError{"--folder needs a folder"};
            }
            line.folder = path_from_utf8(*value);
            command_options.push_back(argument);
        } else if (argument == "--yes" || argument == "--json") {
            (argument == "--yes" ? line.yes : line.json) = true;
            command_options.push_back(argument);
        } else if (argument == "--no-dll-override") {
            line.no_dll_override = true;
            command_options.push_back(argument);
        } else if (argument == "--apply" || argument == "--remove") {
            (argument == "--apply" ? line.apply : line.remove) = true;
            command_options.push_back(argument);
        } else if (argument == "--") {
            line.game_command.assign(arguments.begin() + static_cast<std::ptrdiff_t>(index) + 1, arguments.end());
            command_options.push_back(argument);
            break;
        } else if (argument.starts_with("-")) {
            return UsageError{"unknown option " + argument};
        } else if (line.command.empty()) {
            if (std::find(COMMANDS.begin(), COMMANDS.end(), argument) == COMMANDS.end()) {
                return UsageError{"unknown command " + argument};
            }
            line.command = argument;
        } else if (takes_game(line.command) && line.game.empty()) {
            // launch-option is typed into a terminal: the key may come in any letter case.
            const auto key = std::find_if(GAME_KEYS.begin(), GAME_KEYS.end(), [&](std::string_view key) {
                return line.command == "launch-option" ? ascii_lower(key) == ascii_lower(argument) : key == argument;
            });
            if (key == GAME_KEYS.end()) {
                return UsageError{"unknown game " + argument + " (the games are RE2, RE3, RE4, RE7, RE8 and RE9)"};
            }
            line.game = std::string(*key);
        } else {
            return UsageError{"unexpected argument " + argument};
        }
    }
    if (line.state_dir && line.user_state) {
        return UsageError{"--state-dir and --user-state cannot be used together"};
    }
    if (line.apply && line.remove) {
        return UsageError{"--apply and --remove cannot be used together"};
    }
    if (line.help || line.version) {
        return line;
    }
    for (const std::string& option : command_options) {
        if (!option_fits(option, line.command)) {
            return UsageError{option + (line.command.empty() ? " needs a command"
                                                             : " does not belong to the " + line.command + " command")};
        }
    }
    if (takes_game(line.command) && line.game.empty()) {
        return UsageError{line.command + " needs a game (RE2, RE3, RE4, RE7, RE8 or RE9)"};
    }
    if (line.command == "launch" && line.game_command.empty()) {
        return UsageError{"launch needs the game's command after --, as in: launch " + line.game + " -- %command%"};
    }
    return line;
}

} // namespace morvane
