/*
 * Builds the updater's environment from the launcher's own entries. Four names are dropped, and
 * the fresh channel and path are appended at the end.
 */
#include "launcher/updater_environment.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "launcher/launcher_link.h"

namespace morvane {

std::vector<std::string> updater_environment(const std::vector<std::string>& own, int channel,
                                             const std::filesystem::path& launcher_path)
{
    const std::array<std::string_view, 4> left_out{"LD_LIBRARY_PATH", "LD_PRELOAD", LAUNCHER_CHANNEL_VARIABLE,
                                                   LAUNCHER_PATH_VARIABLE};
    std::vector<std::string> environment;
    for (const std::string& entry : own) {
        // The name is everything before the first '='. An entry without one is compared whole.
        const std::string_view name = std::string_view(entry).substr(0, entry.find('='));
        // The two launcher variables are dropped as well, so a leftover copy never stands beside
        // the fresh ones appended below.
        if (std::find(left_out.begin(), left_out.end(), name) == left_out.end()) {
            environment.push_back(entry);
        }
    }
    // For example, channel 5 adds "MORVANE_LAUNCHER_FD=5".
    environment.push_back(std::string(LAUNCHER_CHANNEL_VARIABLE) + "=" + std::to_string(channel));
    environment.push_back(std::string(LAUNCHER_PATH_VARIABLE) + "=" + launcher_path.string());
    return environment;
}

} // namespace morvane
