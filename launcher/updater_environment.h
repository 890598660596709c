// The environment the launcher gives the updater.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace morvane {

// `own` ("NAME=value" entries, in order) without LD_LIBRARY_PATH and LD_PRELOAD, which would make the
// loader take the libraries of whoever started the launcher (Steam's runtime and overlay) before the
// updater's own, and with the launcher's channel and path (launcher_link.h) in place of any left over.
std::vector<std::string> updater_environment(const std::vector<std::string>& own, int channel,
                                             const std::filesystem::path& launcher_path);

} // namespace morvane
