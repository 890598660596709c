#include "install/transaction/game_folder_lock.h"

#include <chrono>
#include <thread>
#include <unordered_map>

#include "core/fs/folders.h"
#include "core/paths.h"
#include "install/transaction/backup_store.h"

namespace morvane {

namespace {

// The folders whose lock this thread holds, with the number of nested holders.
thread_local std::unordered_map<std::string, int> held_by_this_thread;

constexpr auto RETRY_INTERVAL = std::chrono::milliseconds(50);

} // namespace

GameFolderLock::GameFolderLock(const fs::path& game_root, Unlocked)
    : lock_path_(backup_store_root(normalize_path(game_root)) / "updater.lock")
{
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
    const auto key = path_to_utf8(lock_path_);
    if (const auto held = held_by_this_thread.find(key); held != held_by_this_thread.end()) {
        ++held->second;
        counted_ = true;
        return true;
    }
    safe_makedirs(lock_path_.parent_path());
    auto lock = FileLock::try_lock(lock_path_);
    if (!lock) {
        return false;
    }
    lock_.emplace(std::move(*lock));
    held_by_this_thread[key] = 1;
    counted_ = true;
    return true;
}

GameFolderLock::~GameFolderLock()
{
    if (!counted_) {
        return;
    }
    const auto held = held_by_this_thread.find(path_to_utf8(lock_path_));
    if (held != held_by_this_thread.end() && --held->second == 0) {
        held_by_this_thread.erase(held);
    }
}

} // namespace morvane
