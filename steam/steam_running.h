// Whether this user's Steam client is running, which rewrites its users' localconfig.vdf when it exits.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace morvane {

struct RunningSteam {
    long long pid = 0;
    std::string named_in; // the steam.pid file, or the registry value, that names the process
};

// The running client of this user, or none. On Windows the live process the registry's
// HKCU\Software\Valve\Steam\ActiveProcess "pid" names; elsewhere as below, with $HOME and /proc.
std::optional<RunningSteam> find_running_steam();

#ifndef _WIN32
// A live process of this user named in <home>/.steam/steam.pid (the native client) or in the Snap
// client's steam.pid. The Flatpak client writes the number its own process namespace gives it, which
// names another process or none outside: it runs when a process of this user in a namespace below ours
// has that number there and a root holding the client's .flatpak-info (`processes` is /proc).
std::optional<RunningSteam> find_running_steam(const std::optional<std::filesystem::path>& home,
                                               const std::filesystem::path& processes);
#endif

} // namespace morvane
