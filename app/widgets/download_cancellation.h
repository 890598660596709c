// Which downloads the user has stopped, shared by the download line (UI thread) and the workers'
// reporters, which read it as data arrives.
#pragma once

#include <atomic>
#include <cstdint>

namespace morvane {

class DownloadCancellation {
public:
    // A reporter remembers this when its download starts.
    std::uint64_t current_round() const { return round_.load(); }
    // Whether a download started in `round` is to stop.
    bool is_cancelled(std::uint64_t round) const { return stop_all_.load() || round_.load() != round; }

    // Stops the downloads running now; later ones run as usual. Any thread.
    void cancel_running() { ++round_; }
    // Stops every download, running or still to come (the window is closing). Any thread.
    void cancel_all() { stop_all_.store(true); }

private:
    std::atomic<std::uint64_t> round_{0};
    std::atomic<bool> stop_all_{false};
};

} // namespace morvane
