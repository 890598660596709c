// The Steam users' localconfig.vdf files, and a change of a game's launch option in one of them made so
// that no byte is lost: a backup beside the file, the file replaced in one step, and a record of what the
// change added beside it, from which taking the change out gives back the bytes from before.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "steam/steam_environment.h"

namespace morvane {

inline constexpr std::string_view LOCALCONFIG_BACKUP_SUFFIX = ".morvane-backup";
inline constexpr std::string_view LOCALCONFIG_RECORD_SUFFIX = ".morvane-record.json";

struct UserLocalconfig {
    std::string user_id; // the folder name below userdata
    std::filesystem::path file;
};

// Every Steam user's userdata/<id>/config/localconfig.vdf below the Steam folders of the environment (the
// registry's on Windows, every existing one of the others elsewhere, each real folder once), in folder
// and then user order.
std::vector<UserLocalconfig> find_localconfig_files(const SteamEnvironment& environment);

// Puts `words` into the app's launch option in the file (see add_launch_option_words), or, without
// `words`, takes the updater's words for the game out again (see remove_launch_option_words). When the
// text changes, the old bytes are first kept in the file's backup, replacing an older backup, then the
// record beside it is brought up to date and the file replaced in one step. Returns whether the file
// changed. Throws UserError when the file is not of the form Steam writes or cannot be read, and
// std::filesystem::filesystem_error when it cannot be written; the file is left as it was then.
bool change_localconfig_file(const std::filesystem::path& file, std::string_view appid, std::string_view game_key,
                             const std::optional<std::string>& words);

} // namespace morvane
