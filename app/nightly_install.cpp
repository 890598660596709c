// The "Install" button of each game row and its enabled-state rule.
#include <QPushButton>

#include "app/app.h"
#include "app/download_reporter.h"
#include "app/event_log_warning.h"
#include "app/nightly_package.h"
#include "app/text_conversion.h"
#include "core/state.h"
#include "core/text.h"
#include "install/backup_store.h"
#include "install/nightly_install.h"
#include "releases/signatures.h"

namespace morvane {

// Under state_lock, each Install button is enabled only when release_data holds a package
// signature, the game's asset is new, and its folder is valid and not busy. A pending signature,
// when present, is compared against the installed signature; otherwise is_asset_new_or_changed
// decides.
void App::refresh_install_button_states()
{
    std::lock_guard lock(state_lock);
    const std::optional<Json> package = release_data ? get_release_signature_for_package(*release_data) : std::nullopt;
    for (auto& [key, button] : install_buttons) {
        bool is_new = false;
        if (package) {
            if (const Json* pending = pending_release_signatures.find(key)) {
                is_new = !signatures_equal(get_installed_asset_signature(key, state), *pending);
            } else {
                is_new = is_asset_new_or_changed(key, *release_data, state);
            }
        }
        const auto folder = get_game_root_for_game(key);
        button->setEnabled(is_new && is_valid_folder(folder) && !is_folder_busy(folder));
    }
}

// The steps run in a fixed order before work starts: a release is known, the folder is valid, no
// package asset is missing, and the user confirms.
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
    // Missing asset names are joined with ", ". For example, two missing assets a and b give the
    // message ending "a, b".
    const std::vector<std::string> missing = missing_package_assets(release);
    if (!missing.empty()) {
        dependencies.dialogs->show_error(QStringLiteral("The latest release is missing required asset(s): %1")
                                             .arg(to_qstring(join_texts(missing, ", "))));
        return;
    }
    // The question has five paragraphs. The backup location it names is the latest_dir of this
    // folder's and game's backup store.
    const QStringList question{
        QStringLiteral("This will download %1, back up any files it is about to overwrite into:")
            .arg(to_qstring(NIGHTLY_PACKAGE_LABEL)),
        path_to_qstring(backup_store_paths(*folder, game_key).latest_dir),
        QStringLiteral("and then install the update into:"),
        path_to_qstring(*folder),
        QStringLiteral("Continue?"),
    };
    // The paragraphs are joined with blank lines. A no answer leaves everything unchanged.
    if (!dependencies.dialogs->ask_yes_no(question.join(QStringLiteral("\n\n")))) {
        return;
    }
    // The lambda gets copies of the folder, game key and release, plus the UI channel and the
    // download progress view, and returns the FinalStep to run afterwards.
    start_folder_operation(
        *folder, game_key,
        [this, ui = ui_channel(), view = download_progress, game_key, folder = *folder, release]() -> FinalStep {
            ui.post([this, game_key] {
                set_status(QStringLiteral("Installing nightly package into %1...").arg(to_qstring(game_key)));
            });
            try {
                Json manifest;
                {
                    // The inner braces end the reporter's life once backup_and_install returns or
                    // throws, before the state is recorded.
                    DownloadReporter download(ui, view, package_size(release));
                    manifest = backup_and_install(game_key, release, folder, download.callback());
                }
                // The state is recorded on the worker. If that throws, the catch-all reports the
                // install as failed.
                const std::optional<QString> warning = record_install(game_key, release, manifest);
                return {[this, game_key, manifest, warning] { complete_install(game_key, manifest, warning); },
                        QStringLiteral("The install into %1 finished, but its result could "
                                       "not be shown: ")
                            .arg(to_qstring(game_key))};
            } catch (...) {
                // Every failure from the download, the install or the state update reaches
                // failure_step with these two prefix texts.
                return failure_step(std::current_exception(), {"Install failed: ", "HTTP error during install: "});
            }
        });
}

// Order matters here. The saved package signature and the game's installed signature are set and
// the state is saved before the pending entry is erased and the event line is attempted. A failed
// event line therefore leaves the state saved and only returns a warning.
std::optional<QString> App::record_install(const std::string& game_key, const NightlyRelease& release,
                                           const Json& manifest)
{
    std::lock_guard lock(state_lock);
    update_saved_package_signature(release, state);
    set_installed_asset_signature(game_key, release, state);
    save_state(state);
    pending_release_signatures.erase(game_key);
    // The event details carry the manifest's release_tag, or a null Json when the manifest has
    // none.
    return append_event_log_or_warning("install", game_key,
                                       package_event_details("success", manifest.value("release_tag", Json())));
}

// Runs on the App side. It logs a summary built from the manifest, then the warning, then updates
// the status, buttons and dialog.
void App::complete_install(const std::string& game_key, const Json& manifest,
                           const std::optional<QString>& event_log_warning)
{
    log(QStringLiteral("%1: install complete.").arg(to_qstring(game_key)));
    log(QStringLiteral("  Assets: %1").arg(field_text(manifest.value("asset_name", Json()))));
    log(QStringLiteral("  Release: %1").arg(field_text(manifest.value("release_tag", Json()))));
    // The backed-up and new-file counts are always logged, even when they are zero.
    log(QStringLiteral("  Backed up files: %1").arg(manifest_list_count(manifest, "overwritten_files")));
    log(QStringLiteral("  New files added: %1").arg(manifest_list_count(manifest, "new_files")));
    // The removed-files line appears only when the count is above zero.
    if (const int removed = manifest_list_count(manifest, "removed_files"); removed > 0) {
        log(QStringLiteral("  Removed files from root: %1").arg(removed));
    }
    // The runtime note is logged only when it exists and is not the empty string.
    if (const Json note = manifest.value("runtime_note", Json()); !note.is_null() && note != "") {
        log(QStringLiteral("  Runtime handling: %1").arg(field_text(note)));
    }
    if (event_log_warning) {
        log(*event_log_warning);
    }
    (*game_status_vars.find(game_key))->set(QStringLiteral("Installed / nothing new at this time"));
    // The refresh runs after the status text has been set, so the button rule sees the state that
    // record_install saved.
    refresh_install_button_states();
    refresh_restore_button_states();
    refresh_open_button_states();
    set_status(QStringLiteral("Nightly install complete"));
    dependencies.dialogs->show_info(QStringLiteral("%1 update installed successfully.").arg(to_qstring(game_key)));
}

} // namespace morvane
