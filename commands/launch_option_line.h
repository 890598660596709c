// The Steam launch option that runs a game through this copy of the updater:
// "<program> --user-state launch <GAME> -- %command%".
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace morvane {

// How the Steam client reads a launch option: through a POSIX shell on Linux, as a Windows command line
// on Windows.
enum class LaunchOptionShell { posix, windows };

#ifdef _WIN32
inline constexpr LaunchOptionShell PLATFORM_LAUNCH_OPTION_SHELL = LaunchOptionShell::windows;
#else
inline constexpr LaunchOptionShell PLATFORM_LAUNCH_OPTION_SHELL = LaunchOptionShell::posix;
#endif

// The program's path as the first word of a launch option: as it is when it holds only ASCII letters,
// digits and "/._-+,:@" (and "\" on Windows), otherwise in single quotes (a quote in it written '\'') for
// the POSIX shell, or in double quotes on Windows. Throws UserError when the path holds a control
// character (or, on Windows, a double quote), which no launch option can carry.
std::string quote_launch_program(std::string_view program, LaunchOptionShell shell);

// The program a launch option names: the Linux launcher that started this program (see
// take_launcher_link), which players run, otherwise this program's own file. Throws
// std::filesystem::filesystem_error when the system does not say where that is.
std::filesystem::path launch_option_program(const std::optional<std::filesystem::path>& launcher_path);

// "<program> --user-state launch <GAME> --": what the updater adds to a game's launch option.
std::string updater_launch_words(const std::filesystem::path& program, std::string_view game_key,
                                 LaunchOptionShell shell = PLATFORM_LAUNCH_OPTION_SHELL);

// The whole launch option: the words and " %command%".
std::string launch_option_line(const std::filesystem::path& program, std::string_view game_key,
                               LaunchOptionShell shell = PLATFORM_LAUNCH_OPTION_SHELL);

} // namespace morvane
