#include "cli/cli_main.h"

#include <cstdlib>
#include <iostream>
#include <string>
#include <variant>
#include <vector>

#include "cli/command_line.h"
#include "cli/launch_cli.h"
#include "cli/launch_option_cli.h"
#include "cli/nightly_cli.h"
#include "cli/state_location.h"
#include "cli/terminal.h"
#include "commands/working_folder_claim.h"
#include "core/catalogue.h"
#include "core/errors.h"
#include "core/fs/process_folders.h"

namespace morvane {

namespace {

constexpr const char* USAGE =
    "Usage: morvane-nightly-updater [COMMAND] [OPTIONS]\n"
    "\n"
    "Without a command, opens the Morvane Nightly Updater window, which installs the newest Morvane\n"
    "nightly build into your Steam games, with a backup to restore from.\n"
    "\n"
    "Commands:\n"
    "  status [--json]                        each game's folder, installed package and restore point\n"
    "  check [--json]                         check GitHub for a new nightly package\n"
    "  install GAME [--folder DIR] [--yes]    install the newest nightly package into a game\n"
    "  restore GAME [--folder DIR] [--yes]    put back what the last install replaced\n"
    "  launch GAME [--folder DIR] [--no-dll-override] -- COMMAND [ARGUMENT...]\n"
    "                                         update the game if there is a new package, then start\n"
    "                                         COMMAND; as a Steam launch option:\n"
    "                                         morvane-nightly-updater --user-state launch RE2 -- %command%\n"
    "  launch-option GAME [--apply | --remove]\n"
    "                                         print the game's Steam launch option for this copy of the\n"
    "                                         updater; --apply writes it into every Steam user's settings\n"
    "                                         (with Steam closed), --remove takes it out again\n"
    "GAME is one of RE2, RE3, RE4, RE7, RE8, RE9, in any letter case. --folder names the game's folder\n"
    "instead of the Steam scan; --yes answers the question asked before an install or restore. launch\n"
    "starts the game within 90 seconds whatever happens before, a mistake in its own options included,\n"
    "and on Linux adds dinput8=n,b to WINEDLLOVERRIDES unless --no-dll-override is given.\n"
    "\n"
    "Options, before or after the command:\n"
    "  --state-dir DIR  keep the state file and event log in DIR (default: the working folder)\n"
    "  --user-state     keep them in the per-user state folder\n"
    "  --help           show this text and leave\n"
    "  --version        show the version and leave\n"
    "\n"
    "Exit status: 0 done, 1 failed or refused, 2 wrong arguments, 3 GitHub checked too recently,\n"
    "130 cancelled with Ctrl+C or SIGTERM; for launch, the game's own.\n";

std::optional<std::filesystem::path> home_folder()
{
#ifdef _WIN32
    const char* home = std::getenv("USERPROFILE");
#else
    const char* home = std::getenv("HOME");
#endif
    if (home == nullptr || !std::filesystem::path(home).is_absolute()) {
        return std::nullopt;
    }
    return std::filesystem::path(home);
}

// Makes the state folder the options name the working folder, or keeps the working folder. Throws
// UserError when the folder cannot be found, created or entered.
void enter_named_state_folder(const CommandLine& line)
{
    if (line.user_state) {
        const auto folder = user_state_folder();
        if (!folder) {
            throw UserError("The per-user state folder is not known: set HOME (or XDG_STATE_HOME).");
        }
        if (const auto moved = enter_state_folder(*folder, home_folder())) {
            std::cerr << *moved << '\n';
        }
    } else if (line.state_dir) {
        enter_state_folder(std::filesystem::absolute(*line.state_dir), std::nullopt);
    }
}

// The launch starts the game whatever stands in the way of its update: a mistake in the launch option or
// a state folder that cannot be used costs only the update.
[[noreturn]] void launch(const CliContext& context, const CommandLine& line)
{
    LaunchRequest request{line.game, line.game_command, !line.no_dll_override, {}, false};
    if (line.usage_error) {
        request.held_back.push_back("The launch option has a mistake: " + *line.usage_error + ".");
    }
    // With both state options it is not known which folder was meant.
    if (!(line.state_dir && line.user_state)) {
        try {
            enter_named_state_folder(line);
            request.state_folder_entered = true;
        } catch (const UserError& error) {
            request.held_back.emplace_back(error.what());
        }
    }
    const int status = run_launch(context, request);
    // A release request given up on may still be running: leave without waiting for it.
    std::cout.flush();
    std::cerr.flush();
    std::_Exit(status);
}

} // namespace

std::optional<int> run_command_line(int argc, char* argv[], const LauncherLink& launcher)
{
    const std::vector<std::string> arguments(argv + std::min(argc, 1), argv + argc);
    const auto parsed = parse_command_line(arguments);
    if (const auto* error = std::get_if<UsageError>(&parsed)) {
        std::cerr << "morvane-nightly-updater: " << error->message
                  << "\nRun morvane-nightly-updater --help to see the commands.\n";
        return EXIT_USAGE;
    }
    const CommandLine& line = std::get<CommandLine>(parsed);
    if (!line.command.empty() || line.help || line.version) {
        connect_console_streams();
    }
    if (line.help) {
        std::cout << USAGE << std::flush;
        return std::cout ? 0 : EXIT_FAILED;
    }
    if (line.version) {
        std::cout << "Morvane Nightly Updater " MORVANE_VERSION "\n" << std::flush;
        return std::cout ? 0 : EXIT_FAILED;
    }
    if (line.command == "launch-option") {
        // It keeps no state, so it needs no state folder.
        return run_launch_option(line.game,
                                 line.apply    ? LaunchOptionAction::apply
                                 : line.remove ? LaunchOptionAction::remove
                                               : LaunchOptionAction::print,
                                 launcher.launcher_path);
    }

    CliContext context;
    context.yes = line.yes;
    context.json = line.json;
    context.launcher = launcher;
    // Read before the state folder becomes the working folder, which changes what a relative path names.
    context.starting_folder = working_folder();
    if (line.folder) {
        context.folder = std::filesystem::absolute(*line.folder);
    }
    // A release service other than GitHub's, for a mirror or a test.
    const char* api_url = std::getenv("MORVANE_NIGHTLY_API_URL");
    context.api_url = api_url != nullptr && *api_url != '\0' ? api_url : std::string(API_URL);
    if (line.command == "launch") {
        launch(context, line);
    }
    try {
        enter_named_state_folder(line);
    } catch (const UserError& error) {
        std::cerr << error.what() << '\n';
        return EXIT_FAILED;
    }
    if (line.command == "status") {
        return run_status(context);
    }
    // The other commands change the state file, which belongs to one updater at a time.
    const std::filesystem::path state_folder = working_folder();
    const WorkingFolderClaim claim = claim_working_folder(state_folder);
    if (claim.already_running) {
        std::cerr << already_running_sentence(state_folder) << " Nothing was changed.\n";
        return EXIT_FAILED;
    }
    if (!claim.failure.empty()) {
        std::cerr << running_without_lock_sentence(claim) << '\n';
    }
    if (line.command == "check") {
        return run_check(context);
    }
    if (line.command == "install") {
        return run_install(context, line.game);
    }
    if (line.command == "restore") {
        return run_restore(context, line.game);
    }
    return std::nullopt;
}

} // namespace morvane
