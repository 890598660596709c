// A command-line download's progress: on a terminal, one line with the whole package's bar, bytes and
// rate, redrawn in place; otherwise nothing. The download stops (OperationCancelled) on Ctrl+C, or
// when its time is up.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "commands/package_progress.h"
#include "releases/http_client.h"

namespace morvane {

class DownloadLine {
public:
    DownloadLine(std::optional<std::uint64_t> expected_total,
                 std::optional<std::chrono::steady_clock::time_point> stop_at = std::nullopt);
    // Ends the line, so what follows starts on a line of its own.
    ~DownloadLine();
    DownloadLine(const DownloadLine&) = delete;
    DownloadLine& operator=(const DownloadLine&) = delete;

    // Valid while this line lives.
    DownloadProgress callback();

private:
    void on_progress(std::uint64_t received, std::optional<std::uint64_t> file_total);

    PackageProgress progress_;
    std::optional<std::chrono::steady_clock::time_point> stop_at_;
    std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
    bool shown_ = false;
    bool drawn_ = false;
};

} // namespace morvane
