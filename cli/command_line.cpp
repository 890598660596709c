/*
 * Turns the argument list into a CommandLine or a UsageError in one pass. Each argument is matched
 * in turn as one of four things: a known option, the separator, the command (the first bare word),
 * or the game (the second bare word, for commands that take one). Options tied to a command are
 * collected and checked against it only after the whole list is read, so they may come before it.
 * Problems are noted instead of returned at once, and only the first is kept.
 */
#include "cli/command_line.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "core/catalogue.h"
#include "core/paths.h"
#include "core/text.h"

namespace morvane {

namespace {

// The first bare argument must be one of these words, in exactly this case.
constexpr std::array<std::string_view, 6> COMMANDS = {"status",  "check",  "install",
                                                      "restore", "launch", "launch-option"};

// Only these four commands read a second bare word as a game key; status and check take none.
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
    // Anything not matched above is --folder, the one other collected option. It fits install,
    // restore and launch, but not launch-option, status or check.
    return takes_game(command) && command != "launch-option"; // --folder
}

// The catalogue's key named in any letter case.
std::optional<std::string> known_game_key(std::string_view argument)
{
    // Both sides are lowered, so "re4" and "Re4" match. The catalogue's own spelling is what is
    // returned, so line.game always has the catalogue's case.
    const auto key = std::find_if(GAME_KEYS.begin(), GAME_KEYS.end(),
                                  [&](std::string_view known) { return ascii_lower(known) == ascii_lower(argument); });
    return key != GAME_KEYS.end() ? std::optional<std::string>(*key) : std::nullopt;
}

} // namespace

std::variant<CommandLine, UsageError> parse_command_line(const std::vector<std::string>& arguments)
{
    CommandLine line;
    std::optional<std::string> error; // the first thing found wrong
    // Later notes are dropped. The message shown comes from the earliest problem in this order:
    // problems in argument order, then the combination checks, then the command-option checks.
    const auto note = [&](std::string message) {
        if (!error) {
            error = std::move(message);
        }
    };
    std::vector<std::string> command_options; // checked once the command is known
    bool command_given = false;
    bool game_given = false;
    // The value after an option; an empty or missing one is none, and so is the separator.
    const auto value_of = [&](std::size_t& index) -> std::optional<std::string> {
        // A following empty string or "--" is not consumed: with `--folder -- cmd`, the folder is
        // reported missing and "--" is read as the separator on the next turn. Any other next
        // argument, even one like --yes, is taken as the value.
        if (index + 1 >= arguments.size() || arguments[index + 1].empty() || arguments[index + 1] == "--") {
            return std::nullopt;
        }
        // The pre-increment moves the loop past the value, so the value is not read again as an
        // argument of its own.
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
            if (const auto value = value_of(index)) {
                line.state_dir = path_from_utf8(*value);
            } else {
                note("--state-dir needs a folder");
            }
        } else if (argument == "--folder") {
            if (const auto value = value_of(index)) {
                line.folder = path_from_utf8(*value);
            } else {
                note("--folder needs a folder");
            }
            // Collected whether or not a value followed, for the check against the command after
            // the loop.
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
            // Everything after the separator is the game's command, copied as it is, even words
            // that look like options. The loop ends here.
            line.game_command.assign(arguments.begin() + static_cast<std::ptrdiff_t>(index) + 1, arguments.end());
            command_options.push_back(argument);
            break;
        } else if (argument.starts_with("-")) {
            // The unknown option is noted and skipped, so it never takes the command's or the
            // game's place.
            note("unknown option " + argument);
        } else if (!command_given) {
            // Only the first bare word is taken as the command. An unknown one still uses up that
            // place and leaves line.command empty, so any later bare word would be unexpected;
            // only the unknown-command note is shown, being first.
            command_given = true;
            if (std::find(COMMANDS.begin(), COMMANDS.end(), argument) == COMMANDS.end()) {
                note("unknown command " + argument);
            } else {
                line.command = argument;
            }
        } else if (takes_game(line.command) && !game_given) {
            // An unknown game key likewise uses up the game's place, so the missing-game check
            // after the loop does not fire for it.
            game_given = true;
            if (const auto key = known_game_key(argument)) {
                line.game = *key;
            } else {
                note("unknown game " + argument + " (the games are RE2, RE3, RE4, RE7, RE8 and RE9)");
            }
        } else if (line.command == "launch") {
            // A launch option without "--": what follows the game key is the game's command.
            line.game_command.assign(arguments.begin() + static_cast<std::ptrdiff_t>(index), arguments.end());
            // The example names the recognized game, or RE2 when none was recognized. game_command
            // is already filled, so the parse can still end with a usable launch line.
            note("launch needs -- before the game's command, as in: launch " +
                 (line.game.empty() ? std::string("RE2") : line.game) + " -- %command%");
            break;
        } else {
            note("unexpected argument " + argument);
        }
    }
    // These pairs are checked after the loop, so their order on the line does not matter.
    if (line.state_dir && line.user_state) {
        note("--state-dir and --user-state cannot be used together");
    }
    if (line.apply && line.remove) {
        note("--apply and --remove cannot be used together");
    }
    // Help and version skip the command checks below, so `install --help` needs no game; an
    // earlier error still wins.
    if (!error && (line.help || line.version)) {
        return line;
    }
    for (const std::string& option : command_options) {
        if (!option_fits(option, line.command)) {
            // With no command at all, each collected option gets the first form: `--yes` alone
            // gives "--yes needs a command".
            note(option +
                 (line.command.empty() ? " needs a command" : " does not belong to the " + line.command + " command"));
        }
    }
    if (takes_game(line.command) && !game_given) {
        note(line.command + " needs a game (RE2, RE3, RE4, RE7, RE8 or RE9)");
    }
    // Reached for `launch RE4` and for `launch RE4 --`: in both cases the separator branch never
    // filled the command, or filled it with nothing.
    if (line.command == "launch" && line.game_command.empty()) {
        note("launch needs the game's command after --, as in: launch " + line.game + " -- %command%");
    }
    if (!error) {
        return line;
    }
    // When help or version is also present, a faulty launch line is not carried through and a
    // UsageError comes back instead.
    if (line.command == "launch" && !line.game_command.empty() && !line.help && !line.version) {
        line.usage_error = std::move(error);
        return line;
    }
    return UsageError{*error};
}

} // namespace morvane
