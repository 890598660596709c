/*
 * Runs the status, check, install and restore commands over the state loaded from the working
 * folder. Check and install both go through fetch_if_allowed, so the release request is made only
 * when the check limiter allows it, and a refusal exits with EXIT_LIMITED. Install and restore
 * first test the game folder, then ask for confirmation, and only then change anything. Failures
 * from the workers become one sentence on stderr through describe_worker_failure, and status and
 * check print either a JSON document or plain lines depending on --json.
 */
#include "cli/nightly_cli.h"

#include <iostream>
#include <map>

#include "cli/cli_steps.h"
#include "cli/terminal.h"
#include "commands/launch_history.h"
#include "commands/nightly_check.h"
#include "commands/nightly_folder_commands.h"
#include "commands/nightly_package.h"
#include "commands/nightly_status.h"
#include "commands/worker_errors.h"
#include "core/errors.h"
#include "core/paths.h"
#include "core/records/check_limiter.h"
#include "core/records/event_log.h"
#include "core/records/state.h"
#include "core/text.h"
#include "install/nightly_restore.h"

namespace morvane {

namespace {

// Writes the sentence to stderr and hands back the exit status, so callers can return it in one
// line; the status is EXIT_FAILED unless one is given.
int fail(const std::string& sentence, int status = EXIT_FAILED)
{
    std::cerr << sentence << '\n';
    return status;
}

// The question on the terminal, or --yes; without a terminal and --yes the answer is no, with a
// sentence saying how to answer it.
bool confirmed(const CliContext& context, const std::vector<std::string>& question, std::string_view command)
{
    if (context.yes) {
        return true;
    }
    if (!input_is_terminal()) {
        std::cerr << "Nothing was changed: there is no terminal to ask on. Pass --yes to " << command
                  << " without being asked.\n";
        return false;
    }
    // The question's paragraphs are separated by a blank line, and the default shown is no.
    std::cout << join_texts(question, "\n\n") << " [y/N] " << std::flush;
    std::string answer;
    std::getline(std::cin, answer);
    // Only y, Y or yes agree; an empty line, end of input or any other text is a no.
    return answer == "y" || answer == "Y" || answer == "yes";
}

// The limiter, then the release request. Prints nothing; throws what the request throws.
std::optional<NightlyRelease> fetch_if_allowed(Json& state, const CliContext& context, int& refused_status)
{
    // A positive wait means the limiter refuses a check now; the status goes back through
    // refused_status because the return value only says whether there is a release.
    if (const long wait = get_release_check_remaining_seconds(state, RELEASE_CHECK_HISTORY); wait > 0) {
        refused_status = fail(release_check_wait_sentence("GitHub", wait), EXIT_LIMITED);
        return std::nullopt;
    }
    return fetch_latest_release(context.api_url);
}

} // namespace

int run_status(const CliContext& context)
{
    Json state = load_state();
    const NightlyStatus status = nightly_status(state, game_folders(context));
    // Launch history is read apart from the state and keyed by game; a game with no entry gets a
    // null last_launch.
    const std::map<std::string, LastLaunch> launches = read_last_launches();
    // Returns a pointer into the map, or null, so both output forms test for a launch the same
    // way.
    const auto last_launch_of = [&](const std::string& key) {
        const auto found = launches.find(key);
        return found == launches.end() ? nullptr : &found->second;
    };
    if (context.json) {
        Json games = Json::array();
        for (const GameStatus& game : status.games) {
            Json last_launch;
            if (const LastLaunch* launch = last_launch_of(game.key)) {
                // The time is stored as a long long integer, and a missing reason becomes JSON
                // null.
                last_launch = {{"time", static_cast<long long>(launch->time)},
                               {"updated", launch->updated()},
                               {"reason", launch->reason ? Json(*launch->reason) : Json()}};
            }
            games.push_back({{"game", game.key},
                             {"folder", game.folder ? Json(path_to_utf8(*game.folder)) : Json()},
                             {"installed_release", game.installed_tag},
                             {"current", game.current},
                             {"restore_point", game.restore_point},
                             {"last_launch", last_launch}});
        }
        const Json document{{"games", games},
                            {"last_check", status.last_check ? Json(*status.last_check) : Json()},
                            {"next_check_in_seconds", status.next_check_wait_seconds}};
        std::cout << document.dump(2) << '\n';
        return 0;
    }
    for (const GameStatus& game : status.games) {
        std::string line = game.key + ": " + (game.folder ? path_to_utf8(*game.folder) : "not found");
        // A null installed tag means nothing is installed; whether it is current is only shown
        // when there is a tag.
        if (game.installed_tag.is_null()) {
            line += "; nothing installed";
        } else {
            line += "; installed " + field_text_utf8(game.installed_tag) +
                    (game.current ? ", current with the last check" : ", not the package of the last check");
        }
        line += game.restore_point ? "; restore point saved" : "; no restore point";
        std::cout << line << '\n';
        if (const LastLaunch* launch = last_launch_of(game.key)) {
            std::cout << "  " << last_launch_sentence(*launch) << '\n';
        }
    }
    std::cout << "Last check: " << (status.last_check ? format_event_timestamp(*status.last_check) : "never") << '\n';
    // A wait of zero or less means a check is allowed now.
    if (status.next_check_wait_seconds > 0) {
        std::cout << "Next check allowed in " << format_remaining_time(status.next_check_wait_seconds) << '\n';
    } else {
        std::cout << "Next check allowed now\n";
    }
    return 0;
}

int run_check(const CliContext& context)
{
    Json state = load_state();
    try {
        // Stays 0 unless the limiter refuses.
        int refused = 0;
        const std::optional<NightlyRelease> release = fetch_if_allowed(state, context, refused);
        if (!release) {
            // Returns the limiter's EXIT_LIMITED when it refused, and 0 if the request itself gave
            // no release.
            return refused;
        }
        const DetectedPaths folders = game_folders(context);
        // record_nightly_check gets a lookup from game key to folder, built over the folders found
        // once before the call.
        const NightlyCheckOutcome outcome =
            record_nightly_check(state, *release, [&](std::string_view key) { return folder_of(folders, key); });
        if (context.json) {
            Json games = Json::array();
            for (const GameCheck& game : outcome.games) {
                games.push_back({{"game", game.key}, {"status", game.status_text}});
            }
            const Json document{{"release",
                                 {{"name", release->release_name},
                                  {"tag", release->tag_name},
                                  {"published", release->published_at},
                                  {"page", release->html_url}}},
                                {"games", games},
                                {"warning", outcome.event_log_warning ? Json(*outcome.event_log_warning) : Json()}};
            std::cout << document.dump(2) << '\n';
        } else {
            for (const std::string& line : nightly_release_lines(*release)) {
                std::cout << line << '\n';
            }
            for (const GameCheck& game : outcome.games) {
                std::cout << game.key << ": " << game.status_text << '\n';
            }
        }
        // With --json the warning is already inside the document, so it goes to stderr only for
        // plain output.
        if (outcome.event_log_warning && !context.json) {
            std::cerr << *outcome.event_log_warning << '\n';
        }
        return 0;
    } catch (...) {
        // Any exception, from the request or from the recording, becomes one failure sentence
        // using the check's error descriptions.
        return fail(describe_worker_failure(std::current_exception(), NIGHTLY_CHECK_ERRORS));
    }
}

int run_install(const CliContext& context, const std::string& game_key)
{
    Json state = load_state();
    const auto folder = folder_of(game_folders(context, game_key), game_key);
    // A sentence here means the folder cannot be used, and the command stops before asking
    // anything.
    if (const auto problem = invalid_folder_sentence(game_key, folder)) {
        return fail(*problem);
    }
    // Asked before the request, so a refusal costs none of the hour's checks.
    if (!confirmed(context, install_question(game_key, *folder), "install")) {
        // A refusal, or no terminal without --yes, is a failure exit with nothing changed.
        return EXIT_FAILED;
    }
    try {
        // The install needs the release as it is now: it is a check, with its limit and event lines.
        int refused = 0;
        const std::optional<NightlyRelease> release = fetch_if_allowed(state, context, refused);
        if (!release) {
            return refused;
        }
        // Progress and results are written to std::cout by install_if_new.
        install_if_new(state, game_key, *folder, *release, std::cout);
        return 0;
    } catch (const OperationCancelled& cancelled) {
        return fail(cancelled.what(), EXIT_INTERRUPTED);
    } catch (...) {
        return fail(describe_worker_failure(std::current_exception(), NIGHTLY_INSTALL_ERRORS));
    }
}

int run_restore(const CliContext& context, const std::string& game_key)
{
    Json state = load_state();
    const auto folder = folder_of(game_folders(context, game_key), game_key);
    if (const auto problem = invalid_folder_sentence(game_key, folder)) {
        return fail(*problem);
    }
    // A notice here stops the command before the question is asked.
    if (const auto notice = no_restore_point_sentence(game_key, *folder)) {
        return fail(*notice);
    }
    if (!confirmed(context, restore_question(game_key, *folder), "restore")) {
        return EXIT_FAILED;
    }
    try {
        // The folder is restored first and recorded after; a problem recording it comes back as a
        // warning on stderr, and the restore still reports success.
        const Json manifest = restore_previous_install(game_key, *folder);
        const std::optional<std::string> warning = record_nightly_restore(state, game_key, manifest);
        for (const std::string& line : restore_report_lines(game_key, manifest)) {
            std::cout << line << '\n';
        }
        if (warning) {
            std::cerr << *warning << '\n';
        }
        std::cout << game_key << " restore completed successfully.\n";
        return 0;
    } catch (...) {
        // Restore is given an inline pair of texts rather than a shared error table, so its
        // failures read as starting with "Restore failed: ".
        return fail(describe_worker_failure(std::current_exception(), {"Restore failed: ", ""}));
    }
}

} // namespace morvane
