/*
 * Builds the SteamEnvironment a scan uses: the platform registry where there is one, otherwise the
 * candidate Steam folders below $HOME.
 */
#include "steam/steam_environment.h"

#include <cstdlib>

namespace morvane {

namespace fs = std::filesystem;

std::vector<fs::path> home_steam_roots(const fs::path& home)
{
    return {
        home / ".steam" / "steam",
        home / ".local" / "share" / "Steam",
        home / ".var" / "app" / "com.valvesoftware.Steam" / ".local" / "share" / "Steam",
        home / "snap" / "steam" / "common" / ".local" / "share" / "Steam",
    };
}

SteamEnvironment platform_steam_environment()
{
    SteamEnvironment environment;
    environment.registry = open_platform_registry();
    if (!environment.registry) {
        const char* home = std::getenv("HOME");
        // A relative $HOME is ignored, so the candidates never depend on the working directory.
        if (home != nullptr && fs::path(home).is_absolute()) {
            environment.fallback_roots = home_steam_roots(home);
        }
    }
    return environment;
}

} // namespace morvane
