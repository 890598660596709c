// Finding the supported games' folders from what the Steam client leaves on the machine: its folder in
// the registry (or, without a registry, below the home folder), its library list and the app manifests.
// Nothing here throws, writes or caches: every missing or unreadable source contributes nothing.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "steam/detected_paths.h"
#include "steam/steam_environment.h"

namespace morvane {

// The Steam client's folder, normalised, or none.
std::optional<std::filesystem::path> get_steam_path(const SteamEnvironment& environment);

// The existing library folders one libraryfolders.vdf lists, normalised, in file order, duplicates kept.
std::vector<std::filesystem::path> parse_libraryfolders_vdf(const std::filesystem::path& vdf_path);

// The Steam folder followed by the other existing libraries, each once (letter case ignored).
std::vector<std::filesystem::path> get_library_paths(const SteamEnvironment& environment);

// The first install directory name an app manifest records, exactly as written, or none.
std::optional<std::string> parse_installdir_from_manifest(const std::filesystem::path& manifest_path);

// The folder of the game with this Steam app id (decimal text) in the first of the libraries that holds it.
// An install directory name leading out of the library's "common" folder, or naming it, is passed over.
std::optional<std::filesystem::path> detect_game_path(std::string_view appid,
                                                      const std::vector<std::filesystem::path>& library_paths);
std::optional<std::filesystem::path> detect_game_path(std::string_view appid, const SteamEnvironment& environment);

// Every supported game in catalogue order with its folder or none; the library list is read once.
DetectedPaths detect_all_games(const SteamEnvironment& environment);

} // namespace morvane
