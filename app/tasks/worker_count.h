// How many worker threads are running. Every worker shares it, so it outlives the App while the last
// workers end.
#pragma once

#include <mutex>

namespace morvane {

class WorkerCount {
public:
    void started();
    void finished();
    int running() const;

private:
    mutable std::mutex mutex_;
    int running_ = 0;
};

} // namespace morvane
