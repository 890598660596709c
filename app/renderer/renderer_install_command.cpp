// "Install / Update Fennick": puts the renderer plug-in of the last check over RE9's dinput8.dll.
#include "app/app.h"
#include "app/nightly/nightly_package.h"
#include "app/tasks/download_reporter.h"
#include "app/widgets/text_conversion.h"
#include "core/records/state.h"
#include "install/renderer_install.h"
#include "install/transaction/backup_store.h"
#include "releases/signatures.h"

namespace morvane {
namespace {

// Only an unsigned JSON number gives a size. A missing, negative or text value gives none, so the
// reporter gets no known total.
std::optional<std::uint64_t> asset_size(const AssetInfo& asset)
{
    return asset.size.is_number_unsigned() ? std::optional(asset.size.get<std::uint64_t>()) : std::nullopt;
}

// The install's state update, on its worker: the installed renderer's signature is saved.
void record_fennick_install(SharedRecords& records, const FennickRelease& release)
{
    // Runs on the install worker under the state lock. The pending signature is cleared only after
    // the saved one is persisted, so is_held_fennick_release_new then falls back to the release
    // record.
    std::lock_guard lock(records.state_lock);
    update_saved_fennick_signature(release, records.state);
    save_state(records.state);
    records.pending_fennick_signature.reset();
}

} // namespace

// Order: a checked release, a valid RE9 folder, the mod confirmation, then the yes/no question
// with the paths. Any refusal returns before anything changes.
void App::on_install_fennick()
{
    if (!fennick_release_data) {
        dependencies.dialogs->show_info(QStringLiteral("Check the Fennick release first."));
        return;
    }
    // The record as validated and named in the question: a check completing while a question is open
    // does not change what this install puts in.
    const FennickRelease release = *fennick_release_data;
    const auto folder = get_game_root_for_game(FENNICK_GAME_KEY);
    if (!is_valid_folder(folder)) {
        dependencies.dialogs->show_error(QStringLiteral("RE9 root folder is not valid."));
        return;
    }
    if (!show_fennick_confirmation_dialog()) {
        return;
    }
    // The question names the asset, the backup's latest directory and the target folder, one per
    // paragraph once joined with blank lines.
    const QStringList question{
        QStringLiteral("This will download %1, back up RE9's current dinput8.dll into:")
            .arg(field_text(release.asset.name)),
        path_to_qstring(backup_store_paths(*folder, FENNICK_BACKUP_KEY).latest_dir),
        QStringLiteral("and then install the Fennick renderer into:"),
        path_to_qstring(*folder),
        QStringLiteral("Continue?"),
    };
    if (!dependencies.dialogs->ask_yes_no(question.join(QStringLiteral("\n\n")))) {
        return;
    }
    // The operation is tied to the folder and game key. The download ticket is taken here on the
    // UI thread, and the folder and release are captured by value for the worker.
    start_folder_operation(
        *folder, FENNICK_GAME_KEY,
        [ticket = download_ticket(*page.download_progress), folder = *folder,
         release](const UiChannel& ui, SharedRecords& records) -> FinalStep {
            ui.post([](App& app) { app.set_status(QStringLiteral("Installing Fennick renderer into RE9...")); });
            try {
                Json manifest;
                {
                    // The reporter exists only for the download and install; it is gone before the
                    // state is recorded.
                    DownloadReporter download(ui, ticket, asset_size(release.asset));
                    manifest = backup_and_install_fennick(release, folder, download.callback());
                }
                // This is reached only when backup_and_install_fennick returns, so a failed
                // install leaves both the saved and the pending signature as they were.
                record_fennick_install(records, release);
                // On success, the final step hands the manifest to complete_fennick_install on the
                // UI thread, with a prefix for a failure there.
                return {[manifest](App& app) { app.complete_fennick_install(manifest); },
                        QStringLiteral("The Fennick install finished, but its result could not "
                                       "be shown: ")};
            } catch (...) {
                // Any exception becomes the final step, using the general and HTTP prefixes as in
                // the check.
                return failure_step(std::current_exception(),
                                    {"Fennick install failed: ", "HTTP error during Fennick install: "});
            }
        });
}

// A key missing from the manifest is logged as the field text of a null value rather than
// throwing.
void App::complete_fennick_install(const Json& manifest)
{
    log(QStringLiteral("RE9 Fennick renderer: install complete."));
    log(QStringLiteral("  Asset: %1").arg(field_text(manifest.value("asset_name", Json()))));
    log(QStringLiteral("  Release: %1").arg(field_text(manifest.value("release_tag", Json()))));
    log(QStringLiteral("  Backed up files: %1").arg(manifest_list_count(manifest, "overwritten_files")));
    log(QStringLiteral("  New files added: %1").arg(manifest_list_count(manifest, "new_files")));
    // The status is set before the refresh, and the refresh decides from the folder and restore
    // point whether the buttons stay enabled.
    renderer.fennick_status_var->set(QStringLiteral("Installed / nothing new at this time"));
    refresh_fennick_button_states();
    set_status(QStringLiteral("Fennick install complete"));
    dependencies.dialogs->show_info(QStringLiteral("Fennick renderer installed successfully for RE9."));
}

} // namespace morvane
