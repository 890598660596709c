/*
 * Runs a download on its own thread, wrapping its progress callback so that the abandon flag set
 * by the destructor ends the transfer by throwing. Any exception is captured and rethrown by wait.
 */
#include "install/download/background_download.h"

#include <stdexcept>
#include <utility>

namespace morvane {

BackgroundDownload::BackgroundDownload(std::function<void(const DownloadProgress&)> download, DownloadProgress progress)
{
    thread_ = std::thread([this, download = std::move(download), progress = std::move(progress)] {
        try {
            download([this, &progress](std::uint64_t received, std::optional<std::uint64_t> total) {
                if (abandoned_) {
                    throw std::runtime_error("The download was abandoned.");
                }
                if (progress) {
                    progress(received, total);
                }
            });
        } catch (...) {
            // Kept rather than thrown, since an exception escaping a thread's function calls
            // std::terminate; it is read only after join.
            failure_ = std::current_exception();
        }
    });
}

BackgroundDownload::~BackgroundDownload()
{
    abandoned_ = true;
    if (thread_.joinable()) {
        thread_.join();
    }
}

void BackgroundDownload::wait()
{
    thread_.join();
    if (failure_) {
        std::rethrow_exception(failure_);
    }
}

} // namespace morvane
