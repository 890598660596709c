// "Check Nightly GitHub" and "Open Nightly Release Page".
#include "app/app.h"
#include "app/nightly/nightly_package.h"
#include "app/shell/event_log_warning.h"
#include "app/widgets/text_conversion.h"
#include "core/records/check_limiter.h"
#include "core/records/state.h"
#include "core/text.h"
#include "releases/signatures.h"

namespace morvane {

void App::on_check_release()
{
    if (!allow_release_check(RELEASE_CHECK_HISTORY, QStringLiteral("GitHub"))) {
        return;
    }
    // The worker may outlive the App when the window is closed: it posts through the channel only.
    start_worker([url = dependencies.nightly_api_url](const UiChannel& ui) {
        ui.post([](App& app) { app.set_status(QStringLiteral("Checking nightly GitHub release...")); });
        try {
            NightlyRelease release = fetch_latest_release(url);
            GameMap<Json> pending;
            if (const auto signature = get_release_signature_for_package(release)) {
                for (const std::string_view key : GAME_KEYS) {
                    pending.insert_or_assign(key, *signature);
                }
            }
            ui.post([release = std::move(release),
                     pending = std::move(pending)](App& app) { app.complete_release_check(release, pending); },
                    QStringLiteral("The release check finished, but its result could not be saved: "));
        } catch (...) {
            ui.post_failure(std::current_exception(),
                            {"Error while checking nightly release: ", "HTTP error while checking nightly release: "});
        }
    });
}

void App::complete_release_check(const NightlyRelease& release, const GameMap<Json>& pending)
{
    {
        std::lock_guard lock(records.state_lock);
        release_data = release;
        records.pending_release_signatures = pending;
        page.release_var->set(QStringLiteral("Nightly Release: %1 (%2)")
                                  .arg(field_text(release.release_name), field_text(release.tag_name)));

        log(QStringLiteral("Latest nightly GitHub release checked successfully."), true);
        log(QStringLiteral("Release name: %1").arg(field_text(release.release_name)));
        log(QStringLiteral("Tag: %1").arg(field_text(release.tag_name)));
        log(QStringLiteral("Published: %1").arg(field_text(release.published_at)));
        log(QStringLiteral("Page: %1").arg(field_text(release.html_url)));
        log(QStringLiteral("Required assets: %1").arg(to_qstring(NIGHTLY_PACKAGE_LABEL)));
        log(QString());

        // A lost event line does not undo the check: the first such failure shows once, as a warning.
        std::optional<QString> event_log_warning;
        const auto note_warning = [&](std::optional<QString> warning) {
            if (warning && !event_log_warning) {
                event_log_warning = std::move(warning);
            }
        };
        const std::vector<std::string> missing = missing_package_assets(release);
        for (const std::string_view key_view : GAME_KEYS) {
            const std::string key(key_view);
            BoundText* row_status = *games.game_status_vars.find(key);
            if (!missing.empty()) {
                row_status->set(QStringLiteral("Required asset missing"));
                log(QStringLiteral("%1: missing required asset(s): %2")
                        .arg(to_qstring(key), to_qstring(join_texts(missing, ", "))));
                note_warning(append_event_log_or_warning("check", key, package_event_details("asset_not_found")));
                continue;
            }
            const Json* pending_signature = records.pending_release_signatures.find(key);
            const bool differs =
                !signatures_equal(get_installed_asset_signature(key, records.state),
                                  pending_signature != nullptr ? std::optional(*pending_signature) : std::nullopt);
            record_latest_seen_package_signature(release, records.state);
            QString text;
            if (differs) {
                text = QStringLiteral("New download available");
                log(QStringLiteral("%1: new or changed nightly package found.").arg(to_qstring(key)));
                note_warning(append_event_log_or_warning("check", key,
                                                         package_event_details("update_available", release.tag_name)));
            } else {
                text = QStringLiteral("Nothing new at this time");
                log(QStringLiteral("%1: no new nightly package right now.").arg(to_qstring(key)));
                note_warning(append_event_log_or_warning("check", key,
                                                         package_event_details("already_installed", release.tag_name)));
            }
            if (!is_valid_folder(get_game_root_for_game(key))) {
                text += QStringLiteral(" / folder missing");
            }
            row_status->set(text);
        }
        if (event_log_warning) {
            log(*event_log_warning);
        }
        record_release_check(records.state, RELEASE_CHECK_HISTORY);
        save_state(records.state);
    }
    refresh_install_button_states();
    refresh_restore_button_states();
    refresh_open_button_states();
    set_status(QStringLiteral("Nightly release check complete"));
}

void App::on_open_release_page()
{
    if (release_data && release_data->html_url.is_string() && !release_data->html_url.get<std::string>().empty()) {
        dependencies.shell->open_url(release_data->html_url.get<std::string>());
        return;
    }
    dependencies.dialogs->show_info(QStringLiteral("Check the nightly GitHub release first."));
}

} // namespace morvane
