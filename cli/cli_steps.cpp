/*
 * Shared command-line steps. game_folders builds the list of games and folders, either from the
 * --folder option or from a Steam scan, and folder_of picks one game's entry out of that list.
 * install_if_new first refuses a release that lacks package assets, then records the check, then
 * hands over to install_new_package. install_new_package compares the release with the state,
 * downloads and installs with a progress line, and writes the outcome both to the state and to the
 * report stream. The `state` document is passed by reference throughout and is changed in place by
 * the record_* calls.
 */
#include "cli/cli_steps.h"

#include <iostream>

#include "cli/download_line.h"
#include "commands/nightly_check.h"
#include "commands/nightly_folder_commands.h"
#include "commands/nightly_package.h"
#include "core/catalogue.h"
#include "core/errors.h"
#include "install/nightly_install.h"
#include "releases/signatures.h"
#include "steam/steam_scan.h"

namespace morvane {

DetectedPaths game_folders(const CliContext& context, const std::string& only_game)
{
    // With --folder given, no scan runs. Every catalogue key still gets an entry, so a lookup of
    // any game finds one, but only the key equal to `only_game` gets the folder. For example,
    // only_game "RE4" gives RE4 the folder and every other key none, and an empty only_game leaves
    // every entry none.
    if (context.folder) {
        DetectedPaths folders;
        for (const std::string_view key : GAME_KEYS) {
            folders.emplace_back(std::string(key), key == only_game ? context.folder : std::nullopt);
        }
        return folders;
    }
    return detect_all_games(platform_steam_environment());
}

std::optional<std::filesystem::path> folder_of(const DetectedPaths& folders, std::string_view game_key)
{
    // The first entry with that key decides. A key absent from the list and a key present without
    // a folder both give none, so callers cannot tell the two apart.
    for (const auto& [key, folder] : folders) {
        if (key == game_key) {
            return folder;
        }
    }
    return std::nullopt;
}

InstallOutcome install_new_package(Json& state, const std::string& game_key, const std::filesystem::path& folder,
                                   const NightlyRelease& release, std::ostream& report,
                                   std::optional<std::chrono::steady_clock::time_point> launch_deadline)
{
    // When the state says the package is not new or changed, nothing is downloaded and the state
    // is left as it is.
    if (!is_asset_new_or_changed(game_key, release, state)) {
        report << game_key << ": no new nightly package right now.\n";
        return InstallOutcome::NothingNew;
    }
    Json manifest;
    try {
        // The DownloadLine lives only for the install, so its destructor ends the progress line
        // before any report line below is written.
        DownloadLine download(package_size(release), launch_deadline);
        manifest = backup_and_install(game_key, release, folder, download.callback(), launch_deadline);
    } catch (const AlreadyInstalled& installed) {
        // AlreadyInstalled is not passed on: the release is recorded in the state and the message
        // goes into the report.
        record_nightly_already_installed(state, game_key, release);
        report << game_key << ": " << installed.what() << '\n';
        return InstallOutcome::AlreadyInstalled;
    }
    // The state is written before the report lines; its warning goes to stderr after them, not
    // into `report`.
    const std::optional<std::string> warning = record_nightly_install(state, game_key, release, manifest);
    for (const std::string& line : install_report_lines(
             game_key, folder, manifest, launch_deadline ? LaunchOptionHint::Leave : LaunchOptionHint::Give)) {
        report << line << '\n';
    }
    if (warning) {
        std::cerr << *warning << '\n';
    }
    report << game_key << " update installed successfully.\n";
    return InstallOutcome::Installed;
}

InstallOutcome install_if_new(Json& state, const std::string& game_key, const std::filesystem::path& folder,
                              const NightlyRelease& release, std::ostream& report)
{
    // The asset check comes before the state is touched, so a release missing its package leaves
    // the state unchanged.
    if (const auto problem = missing_assets_sentence(release)) {
        throw UserError(*problem);
    }
    // The lookup gives `folder` for `game_key` and none for any other key.
    record_nightly_check(state, release, [&](std::string_view key) {
        return key == game_key ? std::optional<std::filesystem::path>(folder) : std::nullopt;
    });
    return install_new_package(state, game_key, folder, release, report);
}

} // namespace morvane
