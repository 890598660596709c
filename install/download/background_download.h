// A download that runs on a thread of its own while the caller unpacks what arrived before it.
#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <thread>

#include "releases/http_client.h"

namespace morvane {

class BackgroundDownload {
public:
    // Starts `download` on a new thread at once. The progress callback it is given forwards to
    // `progress` (from that thread) and ends the transfer at its next chunk once the download is
    // abandoned.
    BackgroundDownload(std::function<void(const DownloadProgress&)> download, DownloadProgress progress);
    // Abandons a download that was not waited for and waits until its thread has stopped, so nothing
    // writes into a scratch folder that is about to be removed.
    ~BackgroundDownload();
    BackgroundDownload(const BackgroundDownload&) = delete;
    BackgroundDownload& operator=(const BackgroundDownload&) = delete;

    // Waits for the download to end and rethrows its failure.
    void wait();

private:
    std::atomic<bool> abandoned_{false};
    std::exception_ptr failure_;
    std::thread thread_;
};

} // namespace morvane
