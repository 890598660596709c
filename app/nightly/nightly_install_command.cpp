// The "Install" button of each game row and its enabled-state rule.
#include <QPushButton>

#include "app/app.h"
#include "app/nightly/nightly_package.h"
#include "app/shell/event_log_warning.h"
#include "app/tasks/download_reporter.h"
#include "app/widgets/text_conversion.h"
#include "core/errors.h"
#include "core/records/state.h"
#include "core/text.h"
#include "install/nightly_install.h"
#include "install/transaction/backup_store.h"
#include "releases/signatures.h"

namespace morvane {

namespace {

// The install's state update, on its worker: the installed signature is saved and the event line
// appended. Returns the warning to log when only the event line could not be written.
std::optional<QString> record_install(SharedRecords& records, const std::string& game_key,
                                      const NightlyRelease& release, const Json& manifest)
{
    std::lock_guard lock(records.state_lock);
    update_saved_package_signature(release, records.state);
    set_installed_asset_signature(game_key, release, records.state);
    save_state(records.state);
    records.pending_release_signatures.erase(game_key);
    return append_event_log_or_warning("install", game_key,
                                       package_event_details("success", manifest.value("release_tag", Json())));
}

} // namespace

void App::refresh_install_button_states()
{
    std::lock_guard lock(records.state_lock);
    const std::optional<Json> package = release_data ? get_release_signature_for_package(*release_data) : std::nullopt;
    for (auto& [key, button] : games.install_buttons) {
        bool is_new = false;
        if (package) {
            if (const Json* pending = records.pending_release_signatures.find(key)) {
                is_new = !signatures_equal(get_installed_asset_signature(key, records.state), *pending);
            } else {
                is_new = is_asset_new_or_changed(key, *release_data, records.state);
            }
        }
        const auto folder = get_game_root_for_game(key);
        button->setEnabled(is_new && is_valid_folder(folder) && !is_folder_busy(folder));
    }
}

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
    if (!is_valid_folder(folder)) {
        dependencies.dialogs->show_error(QStringLiteral("%1 root folder is not valid.").arg(to_qstring(game_key)));
        return;
    }
    const std::vector<std::string> missing = missing_package_assets(release);
    if (!missing.empty()) {
        dependencies.dialogs->show_error(QStringLiteral("The latest release is missing required asset(s): %1")
                                             .arg(to_qstring(join_texts(missing, ", "))));
        return;
    }
    const QStringList question{
        QStringLiteral("This will download %1, back up any files it is about to overwrite into:")
            .arg(to_qstring(NIGHTLY_PACKAGE_LABEL)),
        path_to_qstring(backup_store_paths(*folder, game_key).latest_dir),
        QStringLiteral("and then install the update into:"),
        path_to_qstring(*folder),
        QStringLiteral("Continue?"),
    };
    if (!dependencies.dialogs->ask_yes_no(question.join(QStringLiteral("\n\n")))) {
        return;
    }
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
                    DownloadReporter download(ui, ticket, package_size(release));
                    manifest = backup_and_install(game_key, release, folder, download.callback());
                }
                const std::optional<QString> warning = record_install(records, game_key, release, manifest);
                return {[game_key, manifest, warning](App& app) { app.complete_install(game_key, manifest, warning); },
                        QStringLiteral("The install into %1 finished, but its result could "
                                       "not be shown: ")
                            .arg(to_qstring(game_key))};
            } catch (const AlreadyInstalled& installed) {
                // Another copy of the updater installed this build meanwhile: information, not a failure.
                return {[game_key, text = QString::fromUtf8(installed.what())](App& app) {
                            app.log(QStringLiteral("%1: %2").arg(to_qstring(game_key), text));
                            app.set_status(QStringLiteral("Nightly install: nothing to do"));
                            app.dependencies.dialogs->show_info(text);
                        },
                        UiChannel::DEFAULT_FAILURE_PREFIX};
            } catch (...) {
                return failure_step(std::current_exception(), {"Install failed: ", "HTTP error during install: "});
            }
        });
}

void App::complete_install(const std::string& game_key, const Json& manifest,
                           const std::optional<QString>& event_log_warning)
{
    log(QStringLiteral("%1: install complete.").arg(to_qstring(game_key)));
    log(QStringLiteral("  Assets: %1").arg(field_text(manifest.value("asset_name", Json()))));
    log(QStringLiteral("  Release: %1").arg(field_text(manifest.value("release_tag", Json()))));
    log(QStringLiteral("  Backed up files: %1").arg(manifest_list_count(manifest, "overwritten_files")));
    log(QStringLiteral("  New files added: %1").arg(manifest_list_count(manifest, "new_files")));
    if (const int removed = manifest_list_count(manifest, "removed_files"); removed > 0) {
        log(QStringLiteral("  Removed files from root: %1").arg(removed));
    }
    if (const Json note = manifest.value("runtime_note", Json()); !note.is_null() && note != "") {
        log(QStringLiteral("  Runtime handling: %1").arg(field_text(note)));
    }
    if (event_log_warning) {
        log(*event_log_warning);
    }
    (*games.game_status_vars.find(game_key))->set(QStringLiteral("Installed / nothing new at this time"));
    refresh_install_button_states();
    refresh_restore_button_states();
    refresh_open_button_states();
    set_status(QStringLiteral("Nightly install complete"));
    dependencies.dialogs->show_info(QStringLiteral("%1 update installed successfully.").arg(to_qstring(game_key)));
}

} // namespace morvane
