// "Check Nightly GitHub" and "Open Nightly Release Page".
#include "app/app.h"
#include "app/nightly/nightly_package.h"
#include "app/widgets/text_conversion.h"
#include "commands/nightly_check.h"
#include "core/records/check_limiter.h"
#include "releases/signatures.h"

namespace morvane {

void App::on_check_release()
{
    // When allow_release_check refuses, the method returns before any worker starts, so no status
    // text, release record or pending signature changes.
    if (!allow_release_check(RELEASE_CHECK_HISTORY, QStringLiteral("GitHub"))) {
        return;
    }
    // The worker may outlive the App when the window is closed: it posts through the channel only.
    start_worker([url = dependencies.nightly_api_url](const UiChannel& ui) {
        // The status text is posted before the network call, so it appears while
        // fetch_latest_release may still be blocking on the worker.
        ui.post([](App& app) { app.set_status(QStringLiteral("Checking nightly GitHub release...")); });
        try {
            NightlyRelease release = fetch_latest_release(url);
            GameMap<Json> pending;
            // Every key in GAME_KEYS gets the same package signature as pending. If the release
            // yields no signature, the map stays empty, and refresh_install_button_states then
            // falls back to is_asset_new_or_changed for each game.
            if (const auto signature = get_release_signature_for_package(release)) {
                for (const std::string_view key : GAME_KEYS) {
                    pending.insert_or_assign(key, *signature);
                }
            }
            // The release and the pending map are moved into the posted step, so the App-side
            // completion works on its own copies and the worker keeps nothing after posting.
            ui.post([release = std::move(release),
                     pending = std::move(pending)](App& app) { app.complete_release_check(release, pending); },
                    QStringLiteral("The release check finished, but its result could not be saved: "));
        } catch (...) {
            // Any exception from the fetch or the signature lookup ends here and is handed to the
            // UI with NIGHTLY_CHECK_ERRORS, so complete_release_check never runs for a failed
            // check.
            ui.post_failure(std::current_exception(), NIGHTLY_CHECK_ERRORS);
        }
    });
}

// Runs on the App side. Under state_lock it replaces release_data and the whole pending map, so
// pending signatures from an earlier check are dropped rather than merged.
void App::complete_release_check(const NightlyRelease& release, const GameMap<Json>& pending)
{
    {
        std::lock_guard lock(records.state_lock);
        release_data = release;
        records.pending_release_signatures = pending;
        page.release_var->set(QStringLiteral("Nightly Release: %1 (%2)")
                                  .arg(field_text(release.release_name), field_text(release.tag_name)));

        const std::vector<std::string> release_lines = nightly_release_lines(release);
        for (std::size_t index = 0; index < release_lines.size(); ++index) {
            // Only the first release line passes true as log's second argument; every later line
            // passes false.
            log(to_qstring(release_lines[index]), index == 0);
        }
        log(QString());

        // record_nightly_check is given a lambda to look up each game's root folder, and returns
        // one GameCheck per game plus an optional warning.
        const NightlyCheckOutcome outcome = record_nightly_check(
            records.state, release, [this](std::string_view key) { return get_game_root_for_game(key); });
        for (const GameCheck& game : outcome.games) {
            log(to_qstring(game.log_line));
            (*games.game_status_vars.find(game.key))->set(to_qstring(game.status_text));
        }
        if (outcome.event_log_warning) {
            log(to_qstring(*outcome.event_log_warning));
        }
    }
    // These calls come after the braced block has released state_lock, because
    // refresh_install_button_states takes that same lock itself.
    refresh_install_button_states();
    refresh_restore_button_states();
    refresh_open_button_states();
    set_status(QStringLiteral("Nightly release check complete"));
}

void App::on_open_release_page()
{
    // The page opens only when a check has stored a release whose html_url is a non-empty string.
    // open_url still throws std::runtime_error for anything that is not an http or https address.
    if (release_data && release_data->html_url.is_string() && !release_data->html_url.get<std::string>().empty()) {
        dependencies.shell->open_url(release_data->html_url.get<std::string>());
        return;
    }
    dependencies.dialogs->show_info(QStringLiteral("Check the nightly GitHub release first."));
}

} // namespace morvane
