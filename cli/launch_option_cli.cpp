/*
 * Builds the Steam launch option line for one game, then either prints it or has
 * change_steam_launch_settings write or take out the updater's launch words. The program path and
 * the line are worked out first, so a failure there ends the command before Steam's settings are
 * touched.
 */
#include "cli/launch_option_cli.h"

#include <exception>
#include <iostream>
#include <optional>

#include "cli/nightly_cli.h"
#include "commands/launch_option_line.h"
#include "commands/steam_launch_settings.h"

namespace morvane {

int run_launch_option(const std::string& game_key, LaunchOptionAction action,
                      const std::optional<std::filesystem::path>& launcher_path)
{
    std::filesystem::path program;
    std::string line;
    try {
        program = launch_option_program(launcher_path);
        line = launch_option_line(program, game_key);
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        return EXIT_FAILED;
    }
    if (action == LaunchOptionAction::print) {
        std::cout << line << '\n' << std::flush;
        // A failed write to stdout, such as a closed pipe, turns into EXIT_FAILED after the flush.
        return std::cout ? 0 : EXIT_FAILED;
    }
    // Only apply hands words to write; for remove they stay std::nullopt.
    const std::optional<std::string> words =
        action == LaunchOptionAction::apply ? std::optional(updater_launch_words(program, game_key)) : std::nullopt;
    const SteamLaunchSettingsOutcome outcome =
        change_steam_launch_settings(platform_steam_environment(), find_running_steam(), game_key, words);
    std::ostream& out = outcome.failed ? std::cerr : std::cout;
    if (action == LaunchOptionAction::apply && !outcome.failed) {
        out << game_key << "'s launch option: " << line << '\n';
    }
    for (const std::string& sentence : outcome.lines) {
        out << sentence << '\n';
    }
    return outcome.failed ? EXIT_FAILED : 0;
}

} // namespace morvane
