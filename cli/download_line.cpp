/*
 * Draws one stderr line for a package download and is also the point where the download is
 * cancelled. callback gives the installer a function that runs on_progress on each report.
 * on_progress throws OperationCancelled on an interrupt or once stop_at has passed. Otherwise it
 * adds the report to the package totals and, only on a terminal, redraws the line.
 */
#include "cli/download_line.h"

#include <iostream>

#include "cli/progress_bar.h"
#include "cli/terminal.h"
#include "core/errors.h"

namespace morvane {

DownloadLine::DownloadLine(std::optional<std::uint64_t> expected_total,
                           std::optional<std::chrono::steady_clock::time_point> stop_at)
    : progress_(expected_total), stop_at_(stop_at), shown_(error_output_is_terminal())
{
    catch_interrupt();
}

DownloadLine::~DownloadLine()
{
    if (drawn_) {
        std::cerr << '\n' << std::flush;
    }
}

DownloadProgress DownloadLine::callback()
{
    return [this](std::uint64_t received, std::optional<std::uint64_t> total) { on_progress(received, total); };
}

void DownloadLine::on_progress(std::uint64_t received, std::optional<std::uint64_t> file_total)
{
    if (interrupted() || (stop_at_ && std::chrono::steady_clock::now() >= *stop_at_)) {
        throw OperationCancelled();
    }
    const auto [done, total] = progress_.add(received, file_total);
    if (!shown_) {
        return;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    // '\r' returns to the start of the line and "\033[K" erases whatever a longer earlier text
    // left behind. The rate is bytes done divided by seconds since construction, and 0 when no
    // time has passed yet.
    std::cerr << '\r' << progress_bar_text(done, total, seconds > 0 ? static_cast<double>(done) / seconds : 0.0)
              << "\033[K" << std::flush;
    drawn_ = true;
}

} // namespace morvane
