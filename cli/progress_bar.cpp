/*
 * Formats the download progress line: a bar only when the total size is known and above zero, then
 * sizes and speed in megabytes of a million bytes.
 */
#include "cli/progress_bar.h"

#include <algorithm>
#include <cstdio>

namespace morvane {

namespace {

constexpr int BAR_WIDTH = 30;

std::string megabytes(double bytes)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", bytes / 1e6);
    return text;
}

} // namespace

std::string progress_bar_text(std::uint64_t received, std::optional<std::uint64_t> total, double bytes_per_second)
{
    std::string bar;
    if (total && *total > 0) {
        // received is capped at total so an overrun fills the bar without passing it: 12 MB of 40
        // MB gives 12 * 30 / 40 = 9 marks.
        const int filled = static_cast<int>(std::min<std::uint64_t>(received, *total) * BAR_WIDTH / *total);
        bar = "[" + std::string(filled, '#') + std::string(BAR_WIDTH - filled, ' ') + "]  ";
    }
    std::string sizes = megabytes(static_cast<double>(received));
    if (total) {
        sizes += " / " + megabytes(static_cast<double>(*total));
    }
    return bar + sizes + " MB  " + megabytes(bytes_per_second) + " MB/s";
}

} // namespace morvane
