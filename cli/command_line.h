// The program's arguments read into a request: a command and its options, or the window.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace morvane {

struct CommandLine {
    // "status", "check", "install", "restore", "launch", "launch-option"; empty opens the window
    std::string command;
    std::string game; // the game key of install, restore, launch and launch-option
    std::optional<std::filesystem::path> folder;
    bool yes = false;
    bool json = false;
    bool no_dll_override = false;
    bool apply = false;                    // launch-option: write it into the Steam users' settings
    bool remove = false;                   // launch-option: take it out of them again
    std::vector<std::string> game_command; // launch: everything after "--", passed on unread
    std::optional<std::filesystem::path> state_dir;
    bool user_state = false;
    bool help = false;
    bool version = false;
    // launch only: what was wrong with a launch line whose game command could still be found. The game
    // then starts all the same, without an update.
    std::optional<std::string> usage_error;
};

// The sentence that says what was wrong with the arguments, e.g. "unknown option --jsn".
struct UsageError {
    std::string message;
};

// Reads the arguments after the program's name. Global options may come before or after the command;
// after "--" nothing more is read. Game keys are taken in any letter case. A launch line that is wrong
// but still names the game's command (after "--", or, without it, whatever follows the game key) is no
// UsageError: it comes back with `usage_error` set, so that the game still starts.
std::variant<CommandLine, UsageError> parse_command_line(const std::vector<std::string>& arguments);

} // namespace morvane
