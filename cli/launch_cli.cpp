/*
 * Carries out the launch command: update the launched game where time allows, then start it.
 * run_launch builds GameStart first, reads the time limit, and runs update_before_launch against a
 * deadline that leaves the rollback reserve free. It then turns a late interrupt into a
 * cancellation, reports and logs the event, and either declines or starts the game.
 * update_before_launch claims the state folder and the game folder's lock and runs recovery. After
 * that it either relies on the last recorded check, while the limiter says to wait, or fetches the
 * release on a detached thread and installs it. Every failure becomes a LaunchEvent instead of an
 * exception, so the game starts unless the launch was cancelled.
 */
#include "cli/launch_cli.h"

#include <future>
#include <iostream>
#include <memory>
#include <thread>

#include "cli/cli_steps.h"
#include "cli/game_start.h"
#include "cli/terminal.h"
#include "commands/launch_event.h"
#include "commands/nightly_check.h"
#include "commands/nightly_folder_commands.h"
#include "commands/nightly_status.h"
#include "commands/worker_errors.h"
#include "commands/working_folder_claim.h"
#include "core/errors.h"
#include "core/fs/process_folders.h"
#include "core/paths.h"
#include "core/records/check_limiter.h"
#include "core/records/state.h"
#include "core/text.h"
#include "install/kept_package.h"
#include "install/transaction/game_folder_lock.h"
#include "install/transaction/recovery.h"
#include "launcher/dll_override.h"
#include "releases/signatures.h"

namespace morvane {

namespace {

using Clock = std::chrono::steady_clock;

// How often a wait for the release service looks for Ctrl+C or SIGTERM.
constexpr std::chrono::milliseconds INTERRUPT_POLL{100};

// A NotUpdated event; report prints `reason`, and the game then starts as it is. `release` stays
// null when no tag is known yet.
LaunchEvent held_back(std::string reason, Json release = nullptr)
{
    return {LaunchResult::NotUpdated, std::move(reason), {}, std::move(release)};
}

// A Cancelled event; run_launch then declines the game and returns EXIT_INTERRUPTED.
LaunchEvent cancelled(std::string reason, Json release = nullptr)
{
    return {LaunchResult::Cancelled, std::move(reason), {}, std::move(release)};
}

// The release request on a thread of its own, given up at `give_up_at` or on Ctrl+C: nothing has changed
// yet while it runs, so a server that does not answer in time is simply left behind. None when it was.
std::optional<NightlyRelease> fetch_release_before(const std::string& url, Clock::time_point give_up_at)
{
    // The promise is shared with the thread, so a thread left behind after a give-up still has a
    // live promise to fill when its request returns.
    auto request = std::make_shared<std::promise<NightlyRelease>>();
    auto answer = request->get_future();
    std::thread([request, url] {
        try {
            // A failing fetch is stored in the future, so answer.get() rethrows it on the calling
            // thread.
            request->set_value(fetch_latest_release(url));
        } catch (...) {
            request->set_exception(std::current_exception());
        }
    }).detach();
    // Each wait lasts at most INTERRUPT_POLL and never goes past give_up_at. With 350 ms left, it
    // waits 100, 100, 100 and then 50 ms, checking for an interrupt after each.
    while (answer.wait_until(std::min(give_up_at, Clock::now() + INTERRUPT_POLL)) != std::future_status::ready) {
        if (interrupted() || Clock::now() >= give_up_at) {
            return std::nullopt;
        }
    }
    return answer.get();
}

// Installs the checked release when its package is new for the game, by `deadline`.
LaunchEvent install_for_launch(Json& state, const std::string& game_key, const std::filesystem::path& folder,
                               const NightlyRelease& release, Clock::time_point deadline)
{
    // The report goes to stderr, like the other launch messages. Any outcome other than Installed,
    // AlreadyInstalled included, is logged as NothingNew.
    const InstallOutcome outcome = install_new_package(state, game_key, folder, release, std::cerr, deadline);
    return {outcome == InstallOutcome::Installed ? LaunchResult::Updated : LaunchResult::NothingNew,
            {},
            {},
            release.tag_name};
}

// While the limiter refuses a check, the last check in the state file decides: either the game already
// has its package, or a package kept from an earlier launch is that package and is installed now, or the
// newer package waits for a later launch.
LaunchEvent use_last_check(Json& state, const std::string& game_key, const std::filesystem::path& folder,
                           long wait_seconds, Clock::time_point deadline, Json& release_tag)
{
    // The status covers this one game only, so games.front() is its entry whenever the list is not
    // empty.
    const NightlyStatus status = nightly_status(state, {{game_key, folder}});
    const std::string checked_recently =
        "GitHub was checked recently; the next check is allowed in " + format_remaining_time(wait_seconds) + ".";
    if (!status.games.empty() && status.games.front().current) {
        std::cerr << checked_recently << ' ' << game_key << " already has the nightly package of the last check.\n";
        return {LaunchResult::NothingNew, {}, {}, status.games.front().installed_tag};
    }
    const auto kept = kept_package_release(backup_store_paths(normalize_path(folder), game_key));
    // A kept package is used only when its signature matches the last recorded check; any other
    // kept package is left for later.
    if (kept && matches_last_check(*get_release_signature_for_package(*kept), state)) {
        std::cerr << checked_recently << " The package it found was downloaded at an earlier launch.\n";
        // Set before installing, so that a failure caught in update_before_launch still names the
        // kept release.
        release_tag = kept->tag_name;
        return install_for_launch(state, game_key, folder, *kept, deadline);
    }
    return held_back(checked_recently + " The last check's package is installed at a launch after that.");
}

// Everything before the game starts, by `deadline`, after which nothing that would need undoing runs.
LaunchEvent update_before_launch(const CliContext& context, const std::string& game_key, Clock::time_point deadline)
{
    std::string recovered;
    // recovered is filled once recovery has run. Events returned through with_recovery after that
    // carry it; the earlier returns leave it empty.
    const auto with_recovery = [&](LaunchEvent event) {
        event.recovered = recovered;
        return event;
    };
    Json release_tag;
    try {
        const std::filesystem::path state_folder = working_folder();
        // The claim, with its lock, stays in scope until the function returns, covering every
        // later step.
        const WorkingFolderClaim claim = claim_working_folder(state_folder);
        if (claim.already_running) {
            return held_back(already_running_sentence(state_folder));
        }
        if (!claim.lock) {
            return held_back("The state folder " + path_to_utf8(state_folder) + " cannot be written to (" +
                             claim.failure + ").");
        }
        // With --folder, only this game is given the folder; otherwise the Steam scan runs and
        // this game's entry is picked out.
        const auto folder = folder_of(game_folders(context, game_key), game_key);
        if (const auto problem = invalid_folder_sentence(game_key, folder)) {
            return held_back(*problem);
        }
        // Waiting for another updater's work could outlast the time limit; the game starts instead.
        const auto folder_lock = GameFolderLock::try_lock(*folder);
        if (!folder_lock) {
            return held_back("Another copy of the updater is working in " + path_to_utf8(*folder) + " right now.");
        }
        // Recovery runs with the folder lock held and before the state is loaded. Its lines are
        // printed, and they are also kept for the launch log.
        const std::vector<std::string> recovery = recover_game_folder(*folder);
        for (const std::string& line : recovery) {
            std::cerr << line << '\n';
        }
        recovered = join_texts(recovery, " ");
        Json state = load_state();
        // A positive wait means the limiter forbids a new check now, so the recorded last check
        // decides, with no network request.
        if (const long wait = get_release_check_remaining_seconds(state); wait > 0) {
            return with_recovery(use_last_check(state, game_key, *folder, wait, deadline, release_tag));
        }
        if (error_output_is_terminal()) {
            std::cerr << "Checking GitHub\u2026\n" << std::flush;
        }
        std::optional<NightlyRelease> release;
        try {
            // The fetch may use all the time up to the deadline; whatever is left after it is what
            // the download and install get.
            release = fetch_release_before(context.api_url, deadline);
        } catch (...) {
            // A failed request, rethrown by answer.get(), becomes a held-back event described with
            // the check's error table.
            return with_recovery(held_back(describe_worker_failure(std::current_exception(), NIGHTLY_CHECK_ERRORS)));
        }
        // None means the wait gave up. An interrupt makes this a cancellation; an expired deadline
        // lets the game start without an update.
        if (!release) {
            return with_recovery(interrupted() ? cancelled("The check of GitHub was stopped.")
                                               : held_back("GitHub did not answer in time."));
        }
        release_tag = release->tag_name;
        if (const auto problem = missing_assets_sentence(*release)) {
            return with_recovery(held_back(*problem, release_tag));
        }
        // Only the launched game was looked at.
        const std::string_view launched[] = {game_key};
        // Unlike install_if_new, the lookup ignores the key, and the list after it names this game
        // alone.
        record_nightly_check(
            state, *release, [&](std::string_view) { return folder; }, launched);
        return with_recovery(install_for_launch(state, game_key, *folder, *release, deadline));
    } catch (const OperationCancelled&) {
        // interrupted() is what tells a Ctrl+C or SIGTERM apart from the deadline passing.
        if (interrupted()) {
            return with_recovery(cancelled("The download was stopped and rolled back.", release_tag));
        }
        return with_recovery(
            held_back("The download did not finish in time, so it was stopped and rolled back.", release_tag));
    } catch (const PackageKept& kept) {
        // PackageKept is what the install throws when it could not end by the deadline; its
        // message is the reason shown.
        return with_recovery(held_back(kept.what(), release_tag));
    } catch (...) {
        // Any other exception, from the lock, recovery, state or install, becomes a sentence from
        // the install error table, so none reaches run_launch.
        return with_recovery(
            held_back(describe_worker_failure(std::current_exception(), NIGHTLY_INSTALL_ERRORS), release_tag));
    }
}

// Says on stderr why the game starts as it is, or does not start.
void report(const std::string& game_key, const LaunchEvent& event)
{
    const std::string game = game_key.empty() ? std::string("The game") : game_key;
    // Updated and NothingNew print nothing here.
    if (event.result == LaunchResult::NotUpdated) {
        std::cerr << event.reason << '\n' << game << " starts without an update.\n";
    } else if (event.result == LaunchResult::Cancelled) {
        std::cerr << event.reason << '\n' << game << " is not started: the launch was asked to stop.\n";
    }
}

} // namespace

int run_launch(const CliContext& context, const LaunchRequest& request)
{
    const GameStart game(context.launcher.channel); // first, before the updater opens anything
    const Clock::time_point started = Clock::now();
    catch_interrupt();
    const LaunchTimeLimit limit = launch_time_limit(std::getenv(LAUNCH_TIME_LIMIT_VARIABLE));
    if (limit.warning) {
        std::cerr << *limit.warning << '\n';
    }
    // The update must end by the limit minus the rollback reserve, so a stopped download still has
    // the reserve to roll back in. For example, with a 60 s limit and a 10 s reserve, the update
    // has 50 s from the start. A request the parse already held back skips the update, and its
    // reasons are joined into one.
    LaunchEvent event = request.held_back.empty() ? update_before_launch(context, request.game_key,
                                                                         started + limit.limit - limit.rollback_reserve)
                                                  : held_back(join_texts(request.held_back, " "));
    // An interrupt that arrives after the update ended still cancels the launch. An installed
    // update stays installed, and the reason says so.
    if (interrupted() && event.result != LaunchResult::Cancelled) {
        event.reason = event.result == LaunchResult::Updated
                           ? "The update was installed, then the launch was stopped before the game started."
                           : "The launch was stopped before the game started.";
        event.result = LaunchResult::Cancelled;
    }
    report(request.game_key, event);
    // The event is logged only when the state folder was entered. A failed write is only a warning
    // and does not stop the launch.
    if (request.state_folder_entered) {
        if (const auto warning = append_launch_event(request.game_key, event)) {
            std::cerr << *warning << '\n';
        }
    }
    if (event.result == LaunchResult::Cancelled) {
        game.decline();
        return EXIT_INTERRUPTED;
    }
    // The override environment is built only when the request asks for it; the Windows run ignores
    // it.
    const auto dll_overrides = request.dll_override ? std::optional(environment_with_dinput8_override()) : std::nullopt;
    return game.run(request.command, context.starting_folder, dll_overrides);
}

} // namespace morvane
