// The "Restore" button of each game row and its enabled-state rule.
#include <QPushButton>

#include "app/app.h"
#include "app/nightly/nightly_package.h"
#include "app/shell/event_log_warning.h"
#include "app/widgets/text_conversion.h"
#include "core/records/state.h"
#include "install/nightly_restore.h"
#include "install/transaction/backup_store.h"
#include "install/transaction/restore_point.h"
#include "releases/signatures.h"

namespace morvane {

namespace {

// The restore's state update, on its worker: the installed signature is cleared and the event line
// appended. Returns the warning to log when only the event line could not be written.
std::optional<QString> record_restore(SharedRecords& records, const std::string& game_key, const Json& manifest)
{
    std::lock_guard lock(records.state_lock);
    clear_installed_asset_signature(game_key, records.state);
    save_state(records.state);
    return append_event_log_or_warning("restore", game_key,
                                       package_event_details("success", manifest.value("release_tag", Json())));
}

} // namespace

void App::refresh_restore_button_states()
{
    for (auto& [key, button] : games.restore_buttons) {
        const auto folder = get_game_root_for_game(key);
        button->setEnabled(is_valid_folder(folder) && !is_folder_busy(folder) &&
                           has_active_restore_point(backup_store_paths(*folder, key)));
    }
}

void App::on_restore_game(const std::string& game_key)
{
    const auto folder = get_game_root_for_game(game_key);
    if (!is_valid_folder(folder)) {
        dependencies.dialogs->show_error(QStringLiteral("%1 root folder is not valid.").arg(to_qstring(game_key)));
        return;
    }
    const BackupStore store = backup_store_paths(*folder, game_key);
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::symlink_status(store.manifest_path, error))) {
        dependencies.dialogs->show_info(
            QStringLiteral("There is no saved restore point for %1.").arg(to_qstring(game_key)));
        return;
    }
    const QStringList question{
        QStringLiteral("This will restore the previous version for %1 using the updater backup stored in:")
            .arg(to_qstring(game_key)),
        path_to_qstring(store.latest_dir),
        QStringLiteral("Continue?"),
    };
    if (!dependencies.dialogs->ask_yes_no(question.join(QStringLiteral("\n\n")))) {
        return;
    }
    start_folder_operation(
        *folder, game_key, [game_key, folder = *folder](const UiChannel& ui, SharedRecords& records) -> FinalStep {
            ui.post([game_key](App& app) {
                app.set_status(QStringLiteral("Restoring previous version for %1...").arg(to_qstring(game_key)));
            });
            try {
                const Json manifest = restore_previous_install(game_key, folder);
                const std::optional<QString> warning = record_restore(records, game_key, manifest);
                return {[game_key, manifest, warning](App& app) { app.complete_restore(game_key, manifest, warning); },
                        QStringLiteral("The restore of %1 finished, but its result could not be shown: ")
                            .arg(to_qstring(game_key))};
            } catch (...) {
                return failure_step(std::current_exception(), {"Restore failed: ", ""});
            }
        });
}

void App::complete_restore(const std::string& game_key, const Json& manifest,
                           const std::optional<QString>& event_log_warning)
{
    log(QStringLiteral("%1: restore complete.").arg(to_qstring(game_key)));
    log(QStringLiteral("  Restored overwritten files: %1").arg(manifest_list_count(manifest, "overwritten_files")));
    log(QStringLiteral("  Restored removed files: %1").arg(manifest_list_count(manifest, "removed_files")));
    log(QStringLiteral("  Removed files added by last update: %1").arg(manifest_list_count(manifest, "new_files")));
    if (event_log_warning) {
        log(*event_log_warning);
    }
    (*games.game_status_vars.find(game_key))->set(QStringLiteral("Restored previous version"));
    refresh_restore_button_states();
    refresh_install_button_states();
    refresh_open_button_states();
    set_status(QStringLiteral("Nightly restore complete"));
    dependencies.dialogs->show_info(QStringLiteral("%1 restore completed successfully.").arg(to_qstring(game_key)));
}

} // namespace morvane
