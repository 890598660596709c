/*
 * Builds a status report of each game's nightly package from the state record and the game
 * folders, without contacting the release site. For each detected folder it reads the installed
 * tag and compares the installed signatures with the last check's. It also looks for an active
 * restore point. The limiter's history, read at the same `now`, gives the last check time and the
 * wait before the next check.
 */
#include "commands/nightly_status.h"

#include "commands/nightly_folder_commands.h"
#include "core/catalogue.h"
#include "core/records/check_limiter.h"
#include "install/transaction/backup_store.h"
#include "install/transaction/restore_point.h"
#include "releases/signatures.h"

namespace morvane {

bool matches_last_check(const Json& package_signature, const Json& state)
{
    // A state with no "assets" entry gives an empty object, so every asset comparison below fails.
    const Json seen = state.value("assets", Json::object());
    const Json assets = package_signature.value("assets", Json());
    if (!assets.is_object()) {
        return false;
    }
    for (const std::string_view name_view : NIGHTLY_PACKAGE_ASSETS) {
        const std::string name(name_view);
        // Every package asset must be present on both sides and equal; assets outside the package
        // list are not looked at.
        if (!seen.contains(name) || !assets.contains(name) || !signatures_equal(seen.at(name), assets.at(name))) {
            return false;
        }
    }
    return true;
}

NightlyStatus nightly_status(Json& state, const DetectedPaths& folders, double now)
{
    NightlyStatus status;
    for (const auto& [key, folder] : folders) {
        // A folder that is not a valid directory becomes none here, which also skips its
        // restore-point check.
        GameStatus game{key, is_valid_folder(folder) ? folder : std::nullopt, nullptr, false, false};
        if (const std::optional<Json> installed = get_installed_asset_signature(key, state)) {
            game.installed_tag = installed->value("release_tag", Json());
            game.current = matches_last_check(*installed, state);
        }
        game.restore_point = game.folder && has_active_restore_point(backup_store_paths(*game.folder, key));
        status.games.push_back(std::move(game));
    }
    // The last entry of the history is taken as the last check; an empty history leaves last_check
    // none.
    if (const std::vector<double> history = get_check_history(state, RELEASE_CHECK_HISTORY, now); !history.empty()) {
        status.last_check = history.back();
    }
    // The same `now` is used for the history and for the wait, so both figures come from one
    // moment.
    status.next_check_wait_seconds = get_release_check_remaining_seconds(state, RELEASE_CHECK_HISTORY, now);
    return status;
}

} // namespace morvane
