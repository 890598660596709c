/*
 * Turns a fetched nightly release into each game's check result. For each game it compares the
 * installed signature with the release's package signature. It appends a "check" event line and
 * builds the status and log texts. After the loop it records the check in the limiter's history
 * and saves the state once. A failed event line never stops the check; the outcome carries only
 * the first such warning.
 */
#include "commands/nightly_check.h"

#include "commands/event_line.h"
#include "commands/nightly_folder_commands.h"
#include "commands/nightly_package.h"
#include "core/catalogue.h"
#include "core/records/check_limiter.h"
#include "core/records/state.h"
#include "core/text.h"
#include "releases/signatures.h"

namespace morvane {

std::string release_check_wait_sentence(std::string_view checked_site, long wait_seconds)
{
    return std::string(checked_site) + " was checked recently.\n\nPlease wait " + format_remaining_time(wait_seconds) +
           " before checking again.";
}

std::vector<std::string> nightly_release_lines(const NightlyRelease& release)
{
    return {
        "Latest nightly GitHub release checked successfully.", "Release name: " + field_text_utf8(release.release_name),
        "Tag: " + field_text_utf8(release.tag_name),           "Published: " + field_text_utf8(release.published_at),
        "Page: " + field_text_utf8(release.html_url),          "Required assets: " + std::string(NIGHTLY_PACKAGE_LABEL),
    };
}

NightlyCheckOutcome
record_nightly_check(Json& state, const NightlyRelease& release,
                     const std::function<std::optional<std::filesystem::path>(std::string_view)>& game_folder,
                     std::span<const std::string_view> games)
{
    NightlyCheckOutcome outcome;
    // Only the first warning is kept; later failures are dropped so the caller shows a single
    // message.
    const auto note_warning = [&](std::optional<std::string> warning) {
        if (warning && !outcome.event_log_warning) {
            outcome.event_log_warning = std::move(warning);
        }
    };
    const std::vector<std::string> missing = missing_package_assets(release);
    const std::optional<Json> package_signature = get_release_signature_for_package(release);
    for (const std::string_view key_view : games) {
        const std::string key(key_view);
        // When an asset is missing, every game gets the same missing-asset result and no signature
        // is compared or recorded for it. The check is still recorded and saved after the loop.
        if (!missing.empty()) {
            outcome.games.push_back(
                {key, "Required asset missing", key + ": missing required asset(s): " + join_texts(missing, ", ")});
            note_warning(append_event_line_or_warning("check", key, package_event_details("asset_not_found")));
            continue;
        }
        // Any inequality that signatures_equal reports counts as a new or changed package, and the
        // event line then carries the release's tag.
        const bool differs = !signatures_equal(get_installed_asset_signature(key, state), package_signature);
        // This is reached only when the release has every package asset. It runs once per checked
        // game, each time with the same release.
        record_latest_seen_package_signature(release, state);
        GameCheck game{key, "", ""};
        if (differs) {
            game.status_text = "New download available";
            game.log_line = key + ": new or changed nightly package found.";
            note_warning(append_event_line_or_warning("check", key,
                                                      package_event_details("update_available", release.tag_name)));
        } else {
            game.status_text = "Nothing new at this time";
            game.log_line = key + ": no new nightly package right now.";
            note_warning(append_event_line_or_warning("check", key,
                                                      package_event_details("already_installed", release.tag_name)));
        }
        // The folder only adds to the shown status, for example "Nothing new at this time / folder
        // missing". The event line and the log line stay the same.
        if (!is_valid_folder(game_folder(key))) {
            game.status_text += " / folder missing";
        }
        outcome.games.push_back(std::move(game));
    }
    // The check counts against the limiter even when assets were missing or event lines failed.
    // Saving comes last, so one write covers both the signatures and the history. If saving
    // throws, no outcome is returned.
    record_release_check(state, RELEASE_CHECK_HISTORY);
    save_state(state);
    return outcome;
}

} // namespace morvane
