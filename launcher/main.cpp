// The program a player runs as morvane-nightly-updater on Linux: a small launcher that starts the
// updater's own program beside it and, at the end of a launch, the game in its own place.
//
// Why a launcher: Steam gives every launch option its runtime's LD_LIBRARY_PATH, with an old
// libcurl.so.4 first, and an LD_PRELOAD of its overlay. The loader searches LD_LIBRARY_PATH before a
// RUNPATH, so the bundle's run paths lose to it, and the .deb's program has none. DT_RPATH would outrank
// LD_LIBRARY_PATH but still loads what LD_PRELOAD names, is ignored by the libraries Qt's plug-ins load
// through RUNPATH, and has no place in a package built against the system's libraries. A statically
// linked launcher involves no loader at all, so nothing in the environment changes what it runs. It
// starts the updater without those two variables, so the updater and every library and plug-in it loads
// come from where they were installed; the game then replaces the launcher with Steam's environment
// exactly as Steam gave it.
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "launcher/dll_override.h"
#include "launcher/game_exec.h"
#include "launcher/hand_back.h"
#include "launcher/launch_arguments.h"
#include "launcher/updater_run.h"

namespace fs = std::filesystem;
using namespace morvane;

namespace {

// As a shell reports a Ctrl+C, and as the updater ends a launch that the player stopped.
constexpr int EXIT_STOPPED = 128 + SIGINT;

// Where the updater's program lies from the launcher's folder: libexec/ in the build folder and the
// portable bundle; the installed layout's bin/ and libexec/morvane-nightly-updater/ (.deb, cmake --install).
constexpr std::array<const char*, 2> PROGRAM_PLACES{
    "libexec/morvane-nightly-updater",
    "../libexec/morvane-nightly-updater/morvane-nightly-updater",
};

std::optional<fs::path> program_beside(const fs::path& launcher)
{
    if (!launcher.is_absolute()) {
        return std::nullopt; // the system did not say where the launcher is
    }
    for (const char* place : PROGRAM_PLACES) {
        std::error_code error;
        const fs::path candidate = (launcher.parent_path() / place).lexically_normal();
        if (fs::is_regular_file(candidate, error)) {
            return candidate;
        }
    }
    return std::nullopt;
}

// Why the updater did not hand the game back, in a few words.
std::string why_not_run(const std::optional<fs::path>& program, const fs::path& launcher, const UpdaterRun& run)
{
    if (!program) {
        return "its program is missing from " + launcher.parent_path().string();
    }
    if (run.start_error != 0) {
        return program->string() + ": " + std::strerror(run.start_error);
    }
    if (WIFSIGNALED(run.wait_status)) {
        return "it was ended by signal " + std::to_string(WTERMSIG(run.wait_status)) + ", " +
               ::strsignal(WTERMSIG(run.wait_status));
    }
    return "it ended with exit status " + std::to_string(WEXITSTATUS(run.wait_status));
}

int exit_status_of(int wait_status)
{
    return WIFSIGNALED(wait_status) ? 128 + WTERMSIG(wait_status) : WEXITSTATUS(wait_status);
}

} // namespace

int main(int argc, char* argv[])
{
    const std::vector<std::string> arguments(argv + std::min(argc, 1), argv + argc);
    forward_stop_signals();
    std::error_code error;
    const fs::path launcher = fs::read_symlink("/proc/self/exe", error);
    const std::optional<fs::path> program = program_beside(launcher);
    UpdaterRun run;
    if (program) {
        run = run_updater(*program, arguments, launcher);
    }

    if (const std::optional<HandBack> hand_back = decode_hand_back(run.hand_back)) {
        if (stop_signal_received() || !hand_back->start_game) {
            return EXIT_STOPPED;
        }
        return replace_with_game(hand_back->command, hand_back->dll_overrides);
    }
    const std::optional<GameCommand> game = game_command_of(arguments);
    if (!game) {
        if (!program || run.start_error != 0) {
            std::cerr << "Morvane Nightly Updater could not run: " << why_not_run(program, launcher, run) << ".\n";
            return !program || run.start_error == ENOENT ? EXIT_COMMAND_NOT_FOUND : EXIT_COMMAND_NOT_RUNNABLE;
        }
        return exit_status_of(run.wait_status);
    }
    // A launch: the game starts whatever became of the updater, unless the player stopped it.
    if (stop_signal_received()) {
        return EXIT_STOPPED;
    }
    std::cerr << "Morvane Nightly Updater could not run (" << why_not_run(program, launcher, run)
              << "), so the game starts without an update.\n";
    return replace_with_game(game->command,
                             game->dll_override ? std::optional(environment_with_dinput8_override()) : std::nullopt);
}
