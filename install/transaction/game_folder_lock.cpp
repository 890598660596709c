#include "install/transaction/game_folder_lock.h"

#include <chrono>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "core/errors.h"
#include "core/fs/folders.h"
#include "core/paths.h"
#include "install/transaction/backup_store.h"
#include "install/transaction/link_guard.h"

namespace morvane {

namespace {

// The folders whose lock each thread holds, with the number of nested holders. One map for the
// process, keyed by thread, rather than a thread-local one: MinGW's runtime crashes at thread exit when
// a thread-local object has a destructor.
using ThreadFolder = std::pair<std::thread::id, std::string>;
struct HeldFolders {
    std::mutex mutex;
    std::map<ThreadFolder, int> counts;
};

// Never destroyed: a thread still running at exit may let its folder go after static destruction.
HeldFolders& held_folders()
{
    static auto* held = new HeldFolders;
    return *held;
}

constexpr auto RETRY_INTERVAL = std::chrono::milliseconds(50);

} // namespace

GameFolderLock::GameFolderLock(const fs::path& game_root, Unlocked)
    : lock_path_(backup_store_root(normalize_path(game_root)) / "updater.lock")
{
    // The lock, and the store beside it, would lie elsewhere.
    const auto root = normalize_path(game_root);
    if (const auto link = find_folder_leading_out(root, shared_store_folders(root))) {
        throw UserError(write_through_link_sentence("updater", *link));
    }
}

GameFolderLock::GameFolderLock(const fs::path& game_root, const std::function<void()>& on_wait)
    : GameFolderLock(game_root, Unlocked{})
{
    if (try_take()) {
        return;
    }
    if (on_wait) {
        on_wait();
    }
    while (!try_take()) {
        std::this_thread::sleep_for(RETRY_INTERVAL);
    }
}

std::unique_ptr<GameFolderLock> GameFolderLock::try_lock(const fs::path& game_root)
{
    std::unique_ptr<GameFolderLock> lock(new GameFolderLock(game_root, Unlocked{}));
    if (!lock->try_take()) {
        lock.reset();
    }
    return lock;
}

bool GameFolderLock::try_take()
{
    ThreadFolder key{std::this_thread::get_id(), path_to_utf8(lock_path_)};
    auto& folders = held_folders();
    {
        const std::lock_guard guard(folders.mutex);
        if (const auto held = folders.counts.find(key); held != folders.counts.end()) {
            ++held->second;
            counted_ = true;
            return true;
        }
    }
    // Other threads of this process meet the system's lock as other processes do.
    safe_makedirs(lock_path_.parent_path());
    auto lock = FileLock::try_lock(lock_path_);
    if (!lock) {
        return false;
    }
    lock_.emplace(std::move(*lock));
    const std::lock_guard guard(folders.mutex);
    folders.counts[std::move(key)] = 1;
    counted_ = true;
    return true;
}

GameFolderLock::~GameFolderLock()
{
    if (!counted_) {
        return;
    }
    auto& folders = held_folders();
    const std::lock_guard guard(folders.mutex);
    const auto held = folders.counts.find({std::this_thread::get_id(), path_to_utf8(lock_path_)});
    if (held != folders.counts.end() && --held->second == 0) {
        folders.counts.erase(held);
    }
}

} // namespace morvane
