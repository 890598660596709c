// The "Install" button of each game row and its enabled-state rule.
#include <QPushButton>

#include "app/app.h"
#include "app/nightly/nightly_package.h"
#include "app/tasks/download_reporter.h"
#include "app/widgets/text_conversion.h"
#include "core/errors.h"
#include "core/text.h"
#include "install/nightly_install.h"
#include "releases/signatures.h"

namespace morvane {

namespace {

// The install's state update, on its worker. Returns the warning to log when only the event line could
// not be written.
std::optional<QString> record_install(SharedRecords& records, const std::string& game_key,
                                      const NightlyRelease& release, const Json& manifest)
{
    std::lock_guard lock(records.state_lock);
    // record_nightly_install updates records.state and returns text only when the event line
    // failed. Any other failure propagates to the caller.
    const std::optional<std::string> warning = record_nightly_install(records.state, game_key, release, manifest);
    // Erasing this game's pending signature makes refresh_install_button_states judge it with
    // is_asset_new_or_changed against the state just recorded.
    records.pending_release_signatures.erase(game_key);
    return warning ? std::optional(to_qstring(*warning)) : std::nullopt;
}

// Same locking and pending-signature erase as record_install, but it records an already-installed
// build and returns no warning.
void record_already_installed(SharedRecords& records, const std::string& game_key, const NightlyRelease& release)
{
    std::lock_guard lock(records.state_lock);
    record_nightly_already_installed(records.state, game_key, release);
    records.pending_release_signatures.erase(game_key);
}

} // namespace

// A game's Install button is enabled only when a checked release has a package signature, that
// game's asset counts as new, and its folder is valid and not busy. Before any check, release_data
// is empty, so package is nullopt and every button stays disabled.
void App::refresh_install_button_states()
{
    // state_lock is held for the whole loop, so every button is judged against one consistent
    // state and pending map.
    std::lock_guard lock(records.state_lock);
    const std::optional<Json> package = release_data ? get_release_signature_for_package(*release_data) : std::nullopt;
    for (auto& [key, button] : games.install_buttons) {
        bool is_new = false;
        if (package) {
            if (const Json* pending = records.pending_release_signatures.find(key)) {
                // With a pending signature, the game counts as new exactly when its installed
                // signature differs from the pending one.
                is_new = !signatures_equal(get_installed_asset_signature(key, records.state), *pending);
            } else {
                is_new = is_asset_new_or_changed(key, *release_data, records.state);
            }
        }
        const auto folder = get_game_root_for_game(key);
        button->setEnabled(is_new && is_valid_folder(folder) && !is_folder_busy(folder));
    }
}

// The checks run in a fixed order before any work starts: a release is known, the folder is valid,
// all package assets are present, and the user confirms. Only then does start_folder_operation run
// the install on a worker.
void App::on_install_game(const std::string& game_key)
{
    if (!release_data) {
        dependencies.dialogs->show_info(QStringLiteral("Check the nightly GitHub release first."));
        return;
    }
    // The record as validated: a check completing while the question below is open does not change
    // what this install puts in.
    const NightlyRelease release = *release_data;
    const auto folder = get_game_root_for_game(game_key);
    // invalid_folder_sentence returns text only for a problem. When it returns none, folder is
    // known to be usable and is dereferenced below.
    if (const auto problem = invalid_folder_sentence(game_key, folder)) {
        dependencies.dialogs->show_error(to_qstring(*problem));
        return;
    }
    if (const auto problem = missing_assets_sentence(release)) {
        dependencies.dialogs->show_error(to_qstring(*problem));
        return;
    }
    // The question's paragraphs are joined with a blank line between them. Answering no leaves
    // everything unchanged.
    if (!dependencies.dialogs->ask_yes_no(to_qstring(join_texts(install_question(game_key, *folder), "\n\n")))) {
        return;
    }
    // The worker lambda captures the folder and the release by value, together with a progress
    // ticket taken from download_progress. It returns a FinalStep for the App side to run.
    start_folder_operation(
        *folder, game_key,
        [ticket = download_ticket(*page.download_progress), game_key, folder = *folder,
         release](const UiChannel& ui, SharedRecords& records) -> FinalStep {
            ui.post([game_key](App& app) {
                app.set_status(QStringLiteral("Installing nightly package into %1...").arg(to_qstring(game_key)));
            });
            try {
                Json manifest;
                {
                    // The inner braces end the reporter's life as soon as backup_and_install
                    // returns or throws, before the state is recorded.
                    DownloadReporter download(ui, ticket, package_size(release));
                    manifest = backup_and_install(game_key, release, folder, download.callback());
                }
                // The state update runs on the worker under state_lock. If it throws, the
                // catch-all below reports it with NIGHTLY_INSTALL_ERRORS.
                const std::optional<QString> warning = record_install(records, game_key, release, manifest);
                // The FinalStep pairs the App-side completion with the text shown if that
                // completion itself fails.
                return {[game_key, folder, manifest, warning](App& app) {
                            app.complete_install(game_key, folder, manifest, warning);
                        },
                        QStringLiteral("The install into %1 finished, but its result could "
                                       "not be shown: ")
                            .arg(to_qstring(game_key))};
            } catch (const AlreadyInstalled& installed) {
                // Another copy of the updater installed this build meanwhile: information, not a failure,
                // and the package is no longer new for this game.
                try {
                    // If recording the already-installed build fails, the outcome is reported as a
                    // plain install failure instead of the information message.
                    record_already_installed(records, game_key, release);
                } catch (...) {
                    return failure_step(std::current_exception(), {"Install failed: ", ""});
                }
                // what() is copied into a QString now, because the step runs later on the App
                // side, after the exception object has been destroyed.
                return {[game_key, text = QString::fromUtf8(installed.what())](App& app) {
                            // The refresh makes the button reflect the pending signature erased by
                            // record_already_installed.
                            app.refresh_install_button_states();
                            app.log(QStringLiteral("%1: %2").arg(to_qstring(game_key), text));
                            app.set_status(QStringLiteral("Nightly install: nothing to do"));
                            app.dependencies.dialogs->show_info(text);
                        },
                        UiChannel::DEFAULT_FAILURE_PREFIX};
            } catch (...) {
                return failure_step(std::current_exception(), NIGHTLY_INSTALL_ERRORS);
            }
        });
}

// Runs on the App side after the worker has recorded the state. It logs the report and any
// event-log warning, marks the game's status, and refreshes all three button kinds.
void App::complete_install(const std::string& game_key, const std::filesystem::path& folder, const Json& manifest,
                           const std::optional<QString>& event_log_warning)
{
    for (const std::string& line : install_report_lines(game_key, folder, manifest)) {
        log(to_qstring(line));
    }
    if (event_log_warning) {
        log(*event_log_warning);
    }
    (*games.game_status_vars.find(game_key))->set(QStringLiteral("Installed / nothing new at this time"));
    refresh_install_button_states();
    refresh_restore_button_states();
    refresh_open_button_states();
    set_status(QStringLiteral("Nightly install complete"));
    // The success dialog comes last, after the buttons and the status bar already show the new
    // state.
    dependencies.dialogs->show_info(QStringLiteral("%1 update installed successfully.").arg(to_qstring(game_key)));
}

} // namespace morvane
