// The "Restore" button of each game row and its enabled-state rule.
#include <QPushButton>

#include "app/app.h"
#include "app/nightly/nightly_package.h"
#include "app/widgets/text_conversion.h"
#include "core/text.h"
#include "install/nightly_restore.h"
#include "install/transaction/backup_store.h"
#include "install/transaction/restore_point.h"
#include "releases/signatures.h"

namespace morvane {

namespace {

// The restore's state update, on its worker. Returns the warning to log when only the event line could
// not be written.
std::optional<QString> record_restore(SharedRecords& records, const std::string& game_key, const Json& manifest)
{
    std::lock_guard lock(records.state_lock);
    // Unlike record_install, this leaves records.pending_release_signatures untouched.
    const std::optional<std::string> warning = record_nightly_restore(records.state, game_key, manifest);
    return warning ? std::optional(to_qstring(*warning)) : std::nullopt;
}

} // namespace

// A game's Restore button is enabled only when its folder is valid and not busy and its backup
// store has an active restore point. && short-circuits, so backup_store_paths is reached only
// after both folder tests pass.
void App::refresh_restore_button_states()
{
    for (auto& [key, button] : games.restore_buttons) {
        const auto folder = get_game_root_for_game(key);
        button->setEnabled(is_valid_folder(folder) && !is_folder_busy(folder) &&
                           has_active_restore_point(backup_store_paths(*folder, key)));
    }
}

// The order is: folder valid, restore point present, user confirms. Only then does the restore
// start on a worker through start_folder_operation.
void App::on_restore_game(const std::string& game_key)
{
    const auto folder = get_game_root_for_game(game_key);
    if (const auto problem = invalid_folder_sentence(game_key, folder)) {
        dependencies.dialogs->show_error(to_qstring(*problem));
        return;
    }
    // A missing restore point is shown as information rather than an error, and nothing else
    // happens.
    if (const auto notice = no_restore_point_sentence(game_key, *folder)) {
        dependencies.dialogs->show_info(to_qstring(*notice));
        return;
    }
    if (!dependencies.dialogs->ask_yes_no(to_qstring(join_texts(restore_question(game_key, *folder), "\n\n")))) {
        return;
    }
    start_folder_operation(
        *folder, game_key, [game_key, folder = *folder](const UiChannel& ui, SharedRecords& records) -> FinalStep {
            ui.post([game_key](App& app) {
                app.set_status(QStringLiteral("Restoring previous version for %1...").arg(to_qstring(game_key)));
            });
            try {
                // Runs on the worker. If the restore or the state update throws, control goes to
                // the catch below and no completion step is posted.
                const Json manifest = restore_previous_install(game_key, folder);
                const std::optional<QString> warning = record_restore(records, game_key, manifest);
                // The completion receives the manifest returned by restore_previous_install, so
                // the App-side report describes what was actually restored.
                return {[game_key, manifest, warning](App& app) { app.complete_restore(game_key, manifest, warning); },
                        QStringLiteral("The restore of %1 finished, but its result could not be shown: ")
                            .arg(to_qstring(game_key))};
            } catch (...) {
                // Every failure here, including one from record_restore, is reported with the
                // "Restore failed: " prefix.
                return failure_step(std::current_exception(), {"Restore failed: ", ""});
            }
        });
}

void App::complete_restore(const std::string& game_key, const Json& manifest,
                           const std::optional<QString>& event_log_warning)
{
    // The report lines come from restore_report_lines. The warning is logged after them, so it is
    // the last line for this restore.
    for (const std::string& line : restore_report_lines(game_key, manifest)) {
        log(to_qstring(line));
    }
    if (event_log_warning) {
        log(*event_log_warning);
    }
    (*games.game_status_vars.find(game_key))->set(QStringLiteral("Restored previous version"));
    // Restore buttons are refreshed first. The install buttons follow because the restored asset
    // signature can make the package count as new again.
    refresh_restore_button_states();
    refresh_install_button_states();
    refresh_open_button_states();
    set_status(QStringLiteral("Nightly restore complete"));
    dependencies.dialogs->show_info(QStringLiteral("%1 restore completed successfully.").arg(to_qstring(game_key)));
}

} // namespace morvane
