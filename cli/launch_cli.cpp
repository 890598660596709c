#include "cli/launch_cli.h"

#include <future>
#include <iostream>
#include <memory>
#include <thread>

#include "cli/cli_steps.h"
#include "cli/game_start.h"
#include "cli/terminal.h"
#include "commands/event_line.h"
#include "commands/nightly_folder_commands.h"
#include "commands/nightly_status.h"
#include "commands/worker_errors.h"
#include "commands/working_folder_claim.h"
#include "core/errors.h"
#include "core/paths.h"
#include "core/records/check_limiter.h"
#include "core/records/state.h"
#include "install/transaction/game_folder_lock.h"
#include "install/transaction/recovery.h"
#include "launcher/dll_override.h"

namespace morvane {

namespace {

using Clock = std::chrono::steady_clock;

// Says on stderr and in the event log why the game starts as it is.
void report_not_updated(const std::string& game_key, const std::string& reason)
{
    std::cerr << reason << '\n' << game_key << " starts without an update.\n";
    if (const auto warning =
            append_event_line_or_warning("launch", game_key, Json{{"result", "not_updated"}, {"reason", reason}})) {
        std::cerr << *warning << '\n';
    }
}

// The release request on a thread of its own, given up at `give_up_at`: nothing has changed yet while
// it runs, so a server that does not answer in time is simply left behind. None when it was.
std::optional<NightlyRelease> fetch_release_before(const std::string& url, Clock::time_point give_up_at)
{
    auto request = std::make_shared<std::promise<NightlyRelease>>();
    auto answer = request->get_future();
    std::thread([request, url] {
        try {
            request->set_value(fetch_latest_release(url));
        } catch (...) {
            request->set_exception(std::current_exception());
        }
    }).detach();
    if (answer.wait_until(give_up_at) != std::future_status::ready) {
        return std::nullopt;
    }
    return answer.get();
}

// While the limiter refuses a check, the last check in the state file decides: either the game
// already has its package, or the newer one waits for a later launch.
void use_last_check(Json& state, const std::string& game_key, const std::filesystem::path& folder, long wait_seconds)
{
    const NightlyStatus status = nightly_status(state, {{game_key, folder}});
    const std::string checked_recently =
        "GitHub was checked recently; the next check is allowed in " + format_remaining_time(wait_seconds) + ".";
    if (!status.games.empty() && status.games.front().current) {
        std::cerr << checked_recently << ' ' << game_key << " already has the nightly package of the last check.\n";
        return;
    }
    report_not_updated(game_key, checked_recently + " The last check's package is installed at a launch after that.");
}

// Everything before the game starts. Returns false when the player pressed Ctrl+C, which ends the
// launch instead of starting the game.
bool update_before_launch(const CliContext& context, const std::string& game_key, Clock::time_point started)
{
    const Clock::time_point stop_at = started + LAUNCH_TIME_LIMIT - ROLLBACK_RESERVE;
    try {
        const std::filesystem::path state_folder = std::filesystem::current_path();
        const WorkingFolderClaim claim = claim_working_folder(state_folder);
        if (claim.already_running) {
            report_not_updated(game_key, already_running_sentence(state_folder));
            return true;
        }
        const auto folder = folder_of(game_folders(context, game_key), game_key);
        if (const auto problem = invalid_folder_sentence(game_key, folder)) {
            report_not_updated(game_key, *problem);
            return true;
        }
        // Waiting for another updater's work could outlast the time limit; the game starts instead.
        const auto folder_lock = GameFolderLock::try_lock(*folder);
        if (!folder_lock) {
            report_not_updated(game_key,
                               "Another copy of the updater is working in " + path_to_utf8(*folder) + " right now.");
            return true;
        }
        for (const std::string& line : recover_game_folder(*folder)) {
            std::cerr << line << '\n';
        }
        Json state = load_state();
        if (const long wait = get_release_check_remaining_seconds(state); wait > 0) {
            use_last_check(state, game_key, *folder, wait);
            return true;
        }
        std::optional<NightlyRelease> release;
        try {
            release = fetch_release_before(context.api_url, stop_at);
        } catch (...) {
            report_not_updated(game_key, describe_worker_failure(std::current_exception(), NIGHTLY_CHECK_ERRORS));
            return true;
        }
        if (!release) {
            report_not_updated(game_key, "GitHub did not answer in time.");
            return true;
        }
        install_if_new(state, game_key, *folder, *release, std::cerr, stop_at);
    } catch (const OperationCancelled&) {
        if (interrupted()) {
            std::cerr << OperationCancelled().what() << '\n';
            return false;
        }
        report_not_updated(game_key, "The download did not finish in time, so it was stopped and rolled back.");
    } catch (...) {
        report_not_updated(game_key, describe_worker_failure(std::current_exception(), NIGHTLY_INSTALL_ERRORS));
    }
    return true;
}

} // namespace

int run_launch(const CliContext& context, const std::string& game_key, const LaunchRequest& request)
{
    const GameStart game(context.launcher.channel); // first, before the updater opens anything
    if (!update_before_launch(context, game_key, Clock::now())) {
        game.decline();
        return EXIT_INTERRUPTED;
    }
    const auto dll_overrides = request.dll_override ? std::optional(environment_with_dinput8_override()) : std::nullopt;
    return game.run(request.command, context.starting_folder, dll_overrides);
}

} // namespace morvane
