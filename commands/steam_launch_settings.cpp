/*
 * Refuses to change anything while a Steam client is running, then adds or removes the game's
 * updater launch option in each user's localconfig.vdf. Each file is handled separately, so one
 * failure does not stop the others, and each produces one sentence in the outcome. `failed` is set
 * when the work is refused, no user is found, or any file is left alone. A closing sentence about
 * the backups is added only when at least one file really changed.
 */
#include "commands/steam_launch_settings.h"

#include <exception>
#include <filesystem>

#include "core/catalogue.h"
#include "core/paths.h"
#include "steam/localconfig_files.h"

namespace morvane {

SteamLaunchSettingsOutcome change_steam_launch_settings(const SteamEnvironment& environment,
                                                        const std::optional<RunningSteam>& running,
                                                        std::string_view game_key,
                                                        const std::optional<std::string>& words)
{
    SteamLaunchSettingsOutcome outcome;
    const std::string game(game_key);
    // The check comes before any file is touched, because a running client would overwrite the
    // edited files with its own copy when it exits.
    if (running) {
        outcome.lines.push_back("Steam is running (process " + std::to_string(running->pid) + ", named in " +
                                running->named_in +
                                "), and it writes its own copy of the launch options over the files when it "
                                "exits. Nothing was changed: close Steam, then run this again.");
        outcome.failed = true;
        return outcome;
    }
    // An empty list ends the command here, so nothing below runs without a user file.
    const std::vector<UserLocalconfig> users = find_localconfig_files(environment);
    if (users.empty()) {
        outcome.lines.push_back("No Steam user was found (no userdata/<id>/config/localconfig.vdf in the Steam "
                                "folder), so nothing was changed. Sign in to Steam once, close it, then run this "
                                "again.");
        outcome.failed = true;
        return outcome;
    }
    bool any_changed = false;
    // Every user is tried even after an earlier failure, so the outcome can hold a mix of changed,
    // unchanged and failed lines.
    for (const UserLocalconfig& user : users) {
        const std::string start = "Steam user " + user.user_id + ": ";
        const std::string file = " (" + path_to_utf8(user.file) + ")";
        try {
            const bool changed = change_localconfig_file(user.file, appid_of(game_key), game_key, words);
            // `changed` is false when the file already held the requested state, so the backup
            // sentence at the end is added only for real writes.
            any_changed = any_changed || changed;
            // With `words` the option is being added; without them the updater's words are being
            // removed, and each direction has its own wording.
            if (words) {
                outcome.lines.push_back(start +
                                        (changed ? game + "'s launch option now runs the updater"
                                                 : game + "'s launch option already runs the updater") +
                                        file + ".");
            } else {
                outcome.lines.push_back(start +
                                        (changed ? "the updater was taken out of " + game + "'s launch option"
                                                 : game + "'s launch option does not run the updater") +
                                        file + ".");
            }
        } catch (const std::filesystem::filesystem_error& error) {
            // filesystem_error derives from std::exception, so it must be caught first to give the
            // write-specific sentence with the system's error message.
            outcome.lines.push_back(start + path_to_utf8(user.file) + " was left alone: it could not be written (" +
                                    error.code().message() + ").");
            outcome.failed = true;
        } catch (const std::exception& error) {
            outcome.lines.push_back(start + path_to_utf8(user.file) + " was left alone: " + error.what() + ".");
            outcome.failed = true;
        }
    }
    // The backup sentence names the suffix once for all files rather than once per user.
    if (any_changed) {
        outcome.lines.push_back("Each changed file's earlier bytes are kept beside it, in localconfig.vdf" +
                                std::string(LOCALCONFIG_BACKUP_SUFFIX) + ".");
    }
    return outcome;
}

} // namespace morvane
