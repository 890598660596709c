/*
 * Turns the engine's progress calls into posts to the download line. Each call first checks the
 * cancellation round taken at construction, then adds the file's bytes to the operation's running
 * total. It then posts that total unless the last post was under 100 ms ago and the download is
 * not yet complete. The destructor removes the entry only if at least one progress post was made.
 */
#include "app/tasks/download_reporter.h"

#include "app/app.h"
#include "app/widgets/download_progress_view.h"
#include "core/errors.h"

namespace morvane {
namespace {

constexpr auto MINIMUM_POST_INTERVAL = std::chrono::milliseconds(100);

} // namespace

DownloadTicket download_ticket(DownloadProgressView& view)
{
    return {view.new_download_id(), view.cancellation()};
}

DownloadReporter::DownloadReporter(UiChannel ui, const DownloadTicket& ticket,
                                   std::optional<std::uint64_t> expected_total)
    : ui_(std::move(ui)), id_(ticket.id), cancellation_(ticket.cancellation),
      cancellation_round_(cancellation_->current_round()), progress_(expected_total)
{
}

DownloadReporter::~DownloadReporter()
{
    if (last_post_) {
        ui_.post([id = id_](App& app) { app.page.download_progress->end_progress(id); });
    }
}

DownloadProgress DownloadReporter::callback()
{
    return [this](std::uint64_t received, std::optional<std::uint64_t> total) { on_progress(received, total); };
}

void DownloadReporter::on_progress(std::uint64_t received, std::optional<std::uint64_t> file_total)
{
    // The round was taken at construction, so a Cancel pressed before this download began does not
    // stop it.
    if (cancellation_->is_cancelled(cancellation_round_)) {
        throw OperationCancelled();
    }
    const auto [done, total] = progress_.add(received, file_total);
    const bool complete = total && done >= *total;
    const auto now = std::chrono::steady_clock::now();
    if (last_post_ && !complete && now - *last_post_ < MINIMUM_POST_INTERVAL) {
        return;
    }
    last_post_ = now;
    ui_.post([id = id_, done, total](App& app) { app.page.download_progress->show_progress(id, done, total); });
}

} // namespace morvane
