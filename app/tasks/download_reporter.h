// A worker's side of the download line: turns the engine's per-file progress into the running total
// of the operation's download and posts it to the view, at most ten times a second plus the moment it
// is complete. When the user has stopped the download ("Cancel", or closing the window), the callback
// throws OperationCancelled, which ends the transfer and the operation like any failure. Lives on the
// worker for the download; its end removes the operation's entry.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include "app/tasks/ui_channel.h"
#include "app/widgets/download_cancellation.h"
#include "commands/package_progress.h"
#include "releases/http_client.h"

namespace morvane {

class DownloadProgressView;

// What a reporter needs of the download line, taken from it on the UI thread as the command starts: the
// number of the operation's entry, and what tells that the user stopped the download.
struct DownloadTicket {
    std::uint64_t id;
    std::shared_ptr<const DownloadCancellation> cancellation;
};
DownloadTicket download_ticket(DownloadProgressView& view);

class DownloadReporter {
public:
    // `expected_total`: the size of everything the operation downloads, when the release states it;
    // otherwise the sizes the server announces are used. The progress reaches the App's download line.
    DownloadReporter(UiChannel ui, const DownloadTicket& ticket, std::optional<std::uint64_t> expected_total);
    ~DownloadReporter();
    DownloadReporter(const DownloadReporter&) = delete;
    DownloadReporter& operator=(const DownloadReporter&) = delete;

    // The callback to hand to the engine; valid while this reporter lives. Throws OperationCancelled
    // once the download is stopped.
    DownloadProgress callback();

private:
    void on_progress(std::uint64_t received, std::optional<std::uint64_t> file_total);

    UiChannel ui_;
    std::uint64_t id_;
    std::shared_ptr<const DownloadCancellation> cancellation_;
    std::uint64_t cancellation_round_;
    PackageProgress progress_;
    std::optional<std::chrono::steady_clock::time_point> last_post_;
};

} // namespace morvane
