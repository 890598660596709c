/*
 * Keeps one first-in, first-out queue of turn numbers per folder key, all under one mutex with one
 * condition variable. start takes a number and appends it. FolderTurn::wait blocks until its
 * number is at the front of its folder's queue. release, or the turn's destructor, removes the
 * number, drops an emptied queue and wakes every waiter. The active count rises in start and falls
 * in leave, so wait_until_idle counts queued operations as well as working ones.
 */
#include "app/tasks/folder_operations.h"

#include <algorithm>

#include "app/widgets/text_conversion.h"
#include "core/paths.h"

namespace morvane {

FolderTurn::FolderTurn(std::shared_ptr<FolderOperations> owner, std::string folder_key, std::uint64_t number)
    : owner_(std::move(owner)), folder_key_(std::move(folder_key)), number_(number)
{
}

FolderTurn::~FolderTurn()
{
    // A turn dropped without a release still leaves its queue, so later operations on the folder
    // are not blocked behind it forever.
    release();
}

void FolderTurn::wait(const std::function<void()>& on_wait)
{
    owner_->wait_for_turn(folder_key_, number_, on_wait);
}

void FolderTurn::release()
{
    if (!released_) {
        released_ = true;
        owner_->leave(folder_key_, number_);
    }
}

std::shared_ptr<FolderTurn> FolderOperations::start(const std::filesystem::path& folder)
{
    std::string key = folder_key(folder);
    std::lock_guard lock(mutex_);
    const std::uint64_t number = next_number_++;
    queues_[key].push_back(number);
    ++active_;
    return std::make_shared<FolderTurn>(shared_from_this(), std::move(key), number);
}

int FolderOperations::active() const
{
    std::lock_guard lock(mutex_);
    return active_;
}

bool FolderOperations::is_busy(const std::filesystem::path& folder) const
{
    const std::string key = folder_key(folder);
    std::lock_guard lock(mutex_);
    return queues_.contains(key);
}

void FolderOperations::wait_until_idle() const
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return active_ == 0; });
}

std::string FolderOperations::folder_key(const std::filesystem::path& folder)
{
    const QString normalised = path_to_qstring(normalize_path(folder));
#ifdef _WIN32
    return normalised.toCaseFolded().toStdString();
#else
    return normalised.toStdString();
#endif
}

void FolderOperations::wait_for_turn(const std::string& folder_key, std::uint64_t number,
                                     const std::function<void()>& on_wait)
{
    std::unique_lock lock(mutex_);
    const auto is_first = [&] { return queues_.at(folder_key).front() == number; };
    if (is_first()) {
        return;
    }
    // The lock is dropped around on_wait so the callback can post to the UI without holding up
    // start, leave or other waiters.
    lock.unlock();
    if (on_wait) {
        on_wait();
    }
    lock.lock();
    changed_.wait(lock, is_first);
}

void FolderOperations::leave(const std::string& folder_key, std::uint64_t number)
{
    {
        std::lock_guard lock(mutex_);
        auto& queue = queues_.at(folder_key);
        // The number is always present here, because released_ lets each turn leave only once.
        queue.erase(std::find(queue.begin(), queue.end(), number));
        if (queue.empty()) {
            queues_.erase(folder_key);
        }
        --active_;
    }
    changed_.notify_all();
}

} // namespace morvane
