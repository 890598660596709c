// The download line of the command line on a terminal: "[#####     ]  12.0 / 40.0 MB  3.1 MB/s".
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace morvane {

std::string progress_bar_text(std::uint64_t received, std::optional<std::uint64_t> total, double bytes_per_second);

} // namespace morvane
