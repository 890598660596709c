// Where a Steam scan looks for the Steam client.
#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include "steam/registry.h"

namespace morvane {

// A plain value: a worker thread can take its own copy.
struct SteamEnvironment {
    // The registry that records the Steam folder; null where the platform has none.
    std::shared_ptr<const RegistryReader> registry;
    // Folders that may hold the Steam client, in order of preference; looked at only without a registry.
    std::vector<std::filesystem::path> fallback_roots;
};

// Where the Steam client keeps its folder below a home folder on Linux and the Steam Deck: the native
// client's link, its usual real folder, then the Flatpak client's folder and the Snap client's folder.
std::vector<std::filesystem::path> home_steam_roots(const std::filesystem::path& home);

// The running platform's environment: its registry where there is one, otherwise the Steam folders
// below the home folder named by $HOME (none when $HOME is unset or not absolute).
SteamEnvironment platform_steam_environment();

} // namespace morvane
