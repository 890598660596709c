// "Restore Original Renderer": puts back the dinput8.dll (and plug-in) the last renderer install replaced.
#include "app/app.h"
#include "app/nightly/nightly_package.h"
#include "app/widgets/text_conversion.h"
#include "core/fs/entry_status.h"
#include "core/text.h"
#include "install/renderer_digests.h"
#include "install/renderer_restore.h"
#include "install/transaction/backup_store.h"

namespace morvane {
namespace {

// The nightly package of RE9 writes dinput8.dll too, under its own restore point: when a file the
// restore would put back has changed since the renderer installed it, the player is told before
// deciding, as the backup would otherwise replace a file the renderer no longer owns.
QString changed_files_sentence(const std::vector<std::string>& changed)
{
    // An empty list gives an empty string, which on_restore_fennick takes to mean no warning.
    if (changed.empty()) {
        return {};
    }
    // Every %3 is filled, so one file reads "dinput8.dll ... has changed ... replaced it ...
    // overwrite it". Two files are joined with " and " and read "have ... them".
    const bool one = changed.size() == 1;
    return QStringLiteral("Note: %1 in the RE9 folder %2 changed since the Fennick renderer was installed (another "
                          "install may have replaced %3), and restoring will overwrite %3 with the older backup.")
        .arg(to_qstring(join_texts(changed, " and ")), one ? QStringLiteral("has") : QStringLiteral("have"),
             one ? QStringLiteral("it") : QStringLiteral("them"));
}

} // namespace

// Checks the folder and that a manifest exists, then builds the question, adds the change warning
// when there is one, and asks. The restore itself runs on a worker through start_folder_operation.
void App::on_restore_fennick()
{
    const auto folder = get_game_root_for_game(FENNICK_GAME_KEY);
    if (!is_valid_folder(folder)) {
        dependencies.dialogs->show_error(QStringLiteral("RE9 root folder is not valid."));
        return;
    }
    const BackupStore store = backup_store_paths(*folder, FENNICK_BACKUP_KEY);
    std::error_code error;
    // Only the manifest's presence is checked here; restore_fennick_install reads it on the
    // worker.
    if (!entry_exists(store.manifest_path, error)) {
        dependencies.dialogs->show_info(QStringLiteral("There is no saved Fennick restore point for RE9."));
        return;
    }
    QStringList question{
        QStringLiteral("This will restore the original renderer for RE9 by putting the backed up dinput8.dll back "
                       "and removing FNAFWPlugin.dll if needed."),
        QStringLiteral("Backup location:"),
        path_to_qstring(store.latest_dir),
    };
    // The comparison runs on the UI thread before the question, so the warning reflects the folder
    // as it is when the user decides.
    if (const QString warning = changed_files_sentence(fennick_files_changed_since_install(*folder));
        !warning.isEmpty()) {
        question << warning;
    }
    question << QStringLiteral("Continue?");
    if (!dependencies.dialogs->ask_yes_no(question.join(QStringLiteral("\n\n")))) {
        return;
    }
    start_folder_operation(
        *folder, FENNICK_GAME_KEY, [folder = *folder](const UiChannel& ui, SharedRecords&) -> FinalStep {
            ui.post([](App& app) { app.set_status(QStringLiteral("Restoring original RE9 renderer...")); });
            try {
                const Json manifest = restore_fennick_install(folder);
                return {[manifest](App& app) { app.complete_fennick_restore(manifest); },
                        QStringLiteral("The Fennick restore finished, but its result could not be shown: ")};
            } catch (...) {
                // No HTTP prefix is given, as a restore makes no download.
                return failure_step(std::current_exception(), {"Fennick restore failed: ", ""});
            }
        });
}

// The two counts come from the manifest's overwritten_files and new_files lists: files put back
// and files removed.
void App::complete_fennick_restore(const Json& manifest)
{
    log(QStringLiteral("RE9 Fennick renderer: restore complete."));
    log(QStringLiteral("  Restored overwritten files: %1").arg(manifest_list_count(manifest, "overwritten_files")));
    log(QStringLiteral("  Removed files added by Fennick install: %1").arg(manifest_list_count(manifest, "new_files")));
    renderer.fennick_status_var->set(QStringLiteral("Restored original renderer"));
    refresh_fennick_button_states();
    set_status(QStringLiteral("Fennick restore complete"));
    dependencies.dialogs->show_info(QStringLiteral("RE9 original renderer restored successfully."));
}

} // namespace morvane
