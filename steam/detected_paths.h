// The result of a Steam scan: every game key in catalogue order, with its folder or none.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace morvane {

using DetectedPaths = std::vector<std::pair<std::string, std::optional<std::filesystem::path>>>;

} // namespace morvane
