// "Check Fennick Release" and "Open Fennick Release Page".
#include "app/app.h"
#include "app/nightly/nightly_package.h"
#include "app/widgets/text_conversion.h"
#include "core/records/check_limiter.h"
#include "core/records/state.h"
#include "install/renderer_install.h"
#include "releases/signatures.h"

namespace morvane {

// Runs the fetch and the signature lookup on a worker thread. The results go back to the UI
// thread, where complete_fennick_check stores them.
void App::on_check_fennick_release()
{
    // When allow_release_check refuses for this history key, no worker is started.
    if (!allow_release_check(FENNICK_RELEASE_CHECK_HISTORY, QStringLiteral("Fennick GitHub"))) {
        return;
    }
    // The worker may outlive the App when the window is closed: it posts through the channel only.
    start_worker([url = dependencies.fennick_releases_url](const UiChannel& ui) {
        ui.post([](App& app) { app.set_status(QStringLiteral("Checking Fennick release...")); });
        try {
            // The fetch and the signature both run on the worker. If either throws, nothing but
            // the failure is posted.
            FennickRelease release = fetch_latest_fennick_release(url);
            Json signature = get_fennick_release_signature(release);
            // The release and the signature move into the posted step; the text is the prefix
            // shown if that step fails on the UI thread.
            ui.post([release = std::move(release),
                     signature = std::move(signature)](App& app) { app.complete_fennick_check(release, signature); },
                    QStringLiteral("The Fennick release check finished, but its result could not be saved: "));
        } catch (...) {
            // The first prefix is the general error text and the second is the HTTP one, the same
            // pairing the install uses.
            ui.post_failure(std::current_exception(),
                            {"Error while checking Fennick release: ", "HTTP error while checking Fennick release: "});
        }
    });
}

// Stores the checked release and its signature, then updates the labels and the log and persists
// the check history. The button refresh follows after the locked block.
void App::complete_fennick_check(const FennickRelease& release, const Json& signature)
{
    {
        std::lock_guard lock(records.state_lock);
        fennick_release_data = release;
        // The pending signature stays held until an install records it;
        // is_held_fennick_release_new compares it with the saved one.
        records.pending_fennick_signature = signature;
        page.fennick_var->set(QStringLiteral("Fennick Renderer: %1 (%2)%3")
                                  .arg(field_text(release.release_name), field_text(release.tag_name),
                                       release.is_prerelease ? QStringLiteral(" pre-release") : QString()));

        log(QStringLiteral("Fennick release checked successfully."));
        log(QStringLiteral("Fennick release name: %1").arg(field_text(release.release_name)));
        log(QStringLiteral("Fennick tag: %1").arg(field_text(release.tag_name)));
        log(QStringLiteral("Fennick published: %1").arg(field_text(release.published_at)));
        log(QStringLiteral("Fennick asset: %1").arg(field_text(release.asset.name)));
        log(QStringLiteral("Fennick page: %1").arg(to_qstring(release.html_url)));

        const auto folder = get_game_root_for_game(FENNICK_GAME_KEY);
        const bool valid = is_valid_folder(folder);
        QString text;
        // A new signature always wins; otherwise an installed plug-in in a valid folder gives
        // "Nothing new at this time". An invalid folder appends its note, so a valid new release
        // with no folder set reads "New renderer download available / RE9 folder missing".
        if (is_held_fennick_release_new()) {
            text = QStringLiteral("New renderer download available");
        } else if (valid && is_fennick_renderer_installed(*folder)) {
            text = QStringLiteral("Nothing new at this time");
        } else {
            text = QStringLiteral("Ready to install");
        }
        if (!valid) {
            text += QStringLiteral(" / RE9 folder missing");
        }
        renderer.fennick_status_var->set(text);

        // The check is added to the history first, so save_state writes it along with the rest of
        // the state.
        record_release_check(records.state, FENNICK_RELEASE_CHECK_HISTORY);
        save_state(records.state);
    }
    refresh_fennick_button_states();
    set_status(QStringLiteral("Fennick release check complete"));
}

void App::on_open_fennick_release_page()
{
    // When no check has run, or the release had no page, the fallback address is opened instead.
    const bool has_page = fennick_release_data && !fennick_release_data->html_url.empty();
    dependencies.shell->open_url(has_page ? fennick_release_data->html_url
                                          : std::string(FENNICK_RELEASE_PAGE_FALLBACK));
}

} // namespace morvane
