/*
 * A mutex-guarded count of worker threads, raised before each thread launches and lowered when its
 * work ends.
 */
#include "app/tasks/worker_count.h"

namespace morvane {

void WorkerCount::started()
{
    std::lock_guard lock(mutex_);
    ++running_;
}

void WorkerCount::finished()
{
    std::lock_guard lock(mutex_);
    --running_;
}

int WorkerCount::running() const
{
    std::lock_guard lock(mutex_);
    return running_;
}

} // namespace morvane
