// Writing a game's launch option into every Steam user's settings, and taking it out again, while the
// Steam client is not running (it writes its own copy of them over the files when it exits).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "steam/steam_environment.h"
#include "steam/steam_running.h"

namespace morvane {

struct SteamLaunchSettingsOutcome {
    std::vector<std::string> lines; // a sentence per user's file, or the one saying why nothing was done
    bool failed = false;            // refused, no user found, or a file left alone
};

// Puts `words` (see updater_launch_words) into the game's launch option in each user's localconfig.vdf
// below the environment's Steam folders, or, without `words`, takes the updater's words out again. Does
// nothing while `running` names a running client. Each file is changed on its own (see
// change_localconfig_file): one that cannot be read or changed is left alone and named.
SteamLaunchSettingsOutcome change_steam_launch_settings(const SteamEnvironment& environment,
                                                        const std::optional<RunningSteam>& running,
                                                        std::string_view game_key,
                                                        const std::optional<std::string>& words);

} // namespace morvane
