/*
 * Supports the nightly install and restore of one game folder. The sentence checks return none
 * when their test passes, so a caller shows a text only when there is one. The questions name the
 * backup store's latest directory and the game folder. The record functions change the state and
 * save it before appending the event line. An event line that cannot be written therefore comes
 * back as a warning while the state change is already on disk. The report lines summarise the
 * manifest and may end with a Linux-only Proton launch option hint.
 */
#include "commands/nightly_folder_commands.h"

#include <system_error>

#include "commands/event_line.h"
#include "commands/nightly_package.h"
#include "core/catalogue.h"
#include "core/fs/entry_status.h"
#include "core/paths.h"
#include "core/records/state.h"
#include "core/text.h"
#include "install/transaction/backup_store.h"
#include "releases/signatures.h"

namespace morvane {

bool is_valid_folder(const std::optional<std::filesystem::path>& folder)
{
    // The error_code overload keeps a filesystem error from throwing; only the boolean answer
    // decides validity.
    std::error_code error;
    return folder && is_folder(*folder, error);
}

std::optional<std::string> invalid_folder_sentence(std::string_view game_key,
                                                   const std::optional<std::filesystem::path>& folder)
{
    if (is_valid_folder(folder)) {
        return std::nullopt;
    }
    return std::string(game_key) + " root folder is not valid.";
}

std::optional<std::string> missing_assets_sentence(const NightlyRelease& release)
{
    const std::vector<std::string> missing = missing_package_assets(release);
    if (missing.empty()) {
        return std::nullopt;
    }
    return "The latest release is missing required asset(s): " + join_texts(missing, ", ");
}

std::optional<std::string> no_restore_point_sentence(std::string_view game_key, const std::filesystem::path& folder)
{
    std::error_code error;
    // A restore point is judged only by whether the backup store's manifest file exists.
    if (entry_exists(backup_store_paths(folder, game_key).manifest_path, error)) {
        return std::nullopt;
    }
    return "There is no saved restore point for " + std::string(game_key) + ".";
}

std::vector<std::string> install_question(std::string_view game_key, const std::filesystem::path& folder)
{
    // The backup directory and the game folder each take a paragraph of their own, so a caller can
    // show the paths apart from the sentences.
    return {
        "This will download " + std::string(NIGHTLY_PACKAGE_LABEL) +
            ", back up any files it is about to overwrite into:",
        path_to_utf8(backup_store_paths(folder, game_key).latest_dir),
        "and then install the update into:",
        path_to_utf8(folder),
        "Continue?",
    };
}

std::vector<std::string> restore_question(std::string_view game_key, const std::filesystem::path& folder)
{
    return {
        "This will restore the previous version for " + std::string(game_key) + " using the updater backup stored in:",
        path_to_utf8(backup_store_paths(folder, game_key).latest_dir),
        "Continue?",
    };
}

std::optional<std::string> record_nightly_install(Json& state, std::string_view game_key, const NightlyRelease& release,
                                                  const Json& manifest)
{
    // Both signatures change in memory before the single save, so they reach the state file
    // together.
    update_saved_package_signature(release, state);
    set_installed_asset_signature(game_key, release, state);
    save_state(state);
    // The tag comes from the manifest, not the release, so the line names what was installed. A
    // manifest without release_tag gives null, which leaves the release out of the line.
    return append_event_line_or_warning("install", game_key,
                                        package_event_details("success", manifest.value("release_tag", Json())));
}

void record_nightly_already_installed(Json& state, std::string_view game_key, const NightlyRelease& release)
{
    // No event line is written here, since this run installed nothing.
    set_installed_asset_signature(game_key, release, state);
    save_state(state);
}

std::optional<std::string> record_nightly_restore(Json& state, std::string_view game_key, const Json& manifest)
{
    // Clearing the installed signature means the state no longer records any nightly package as
    // installed for this game.
    clear_installed_asset_signature(game_key, state);
    save_state(state);
    return append_event_line_or_warning("restore", game_key,
                                        package_event_details("success", manifest.value("release_tag", Json())));
}

std::vector<std::string> install_report_lines(std::string_view game_key, const std::filesystem::path& folder,
                                              const Json& manifest, LaunchOptionHint hint)
{
    std::vector<std::string> lines{
        std::string(game_key) + ": install complete.",
        "  Assets: " + field_text_utf8(manifest.value("asset_name", Json())),
        "  Release: " + field_text_utf8(manifest.value("release_tag", Json())),
        "  Backed up files: " + std::to_string(manifest_list_count(manifest, "overwritten_files")),
        "  New files added: " + std::to_string(manifest_list_count(manifest, "new_files")),
    };
    // The removed-files line appears only when the manifest lists at least one removed file.
    if (const int removed = manifest_list_count(manifest, "removed_files"); removed > 0) {
        lines.push_back("  Removed files from root: " + std::to_string(removed));
    }
    // A runtime note that is null or an empty string adds no line; any other value is shown
    // through field_text_utf8.
    if (const Json note = manifest.value("runtime_note", Json()); !note.is_null() && note != "") {
        lines.push_back("  Runtime handling: " + field_text_utf8(note));
    }
    // The Proton line is worked out even when the hint is Leave, but it is appended only with
    // Give.
    if (auto proton_line = proton_override_line(game_key, folder); proton_line && hint == LaunchOptionHint::Give) {
        lines.push_back(std::move(*proton_line));
    }
    return lines;
}

std::vector<std::string> restore_report_lines(std::string_view game_key, const Json& manifest)
{
    return {
        std::string(game_key) + ": restore complete.",
        "  Restored overwritten files: " + std::to_string(manifest_list_count(manifest, "overwritten_files")),
        "  Restored removed files: " + std::to_string(manifest_list_count(manifest, "removed_files")),
        "  Removed files added by last update: " + std::to_string(manifest_list_count(manifest, "new_files")),
    };
}

std::optional<std::string> proton_override_line(std::string_view game_key, const std::filesystem::path& folder)
{
#ifdef _WIN32
    (void)game_key;
    (void)folder;
    return std::nullopt;
#else
    std::string_view appid;
    // The loop does not stop at a match, so with a repeated key the last appid wins. An unknown
    // key leaves appid empty, which gives no line.
    for (const GameAppId& game : GAME_APPIDS) {
        if (game.key == game_key) {
            appid = game.appid;
        }
    }
    // A game folder is {library}/steamapps/common/{installdir}; Proton keeps its prefix beside "common".
    const std::filesystem::path steamapps = normalize_path(folder).parent_path().parent_path();
    std::error_code error;
    // For folder /lib/steamapps/common/RE2 this looks for /lib/steamapps/compatdata/{appid}. An
    // error while looking is treated as no Proton prefix.
    if (appid.empty() || !is_folder(steamapps / "compatdata" / appid, error)) {
        return std::nullopt;
    }
    return "  Proton: set the game's Steam launch option to WINEDLLOVERRIDES=\"dinput8=n,b\" %command% so "
           "Proton loads the framework's dinput8.dll, or to morvane-nightly-updater --user-state launch " +
           std::string(game_key) + " -- %command%, which also installs each new nightly as the game starts.";
#endif
}

} // namespace morvane
