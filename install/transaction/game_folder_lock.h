// One install, restore or recovery at a time per game folder, across threads and processes.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/fs/file_lock.h"

namespace morvane {

// Holds the lock file "updater.lock" in the game's Backup/Morvane-Updater folder (created when missing)
// for the object's lifetime. The whole game folder is locked, not one key, because the nightly package
// and the renderer of RE9 change the same files. A thread that already holds the lock of the folder
// takes it again at once, so an operation may call another that locks too. Throws UserError "The updater
// would write through a link out of the game folder: {linked folder} leads to {where}." when Backup or
// Backup/Morvane-Updater leads out of the game folder through a link, before anything is created.
class GameFolderLock {
public:
    // Waits until the lock is free; calls `on_wait` once first when it has to wait.
    explicit GameFolderLock(const std::filesystem::path& game_root, const std::function<void()>& on_wait = {});
    ~GameFolderLock();
    GameFolderLock(const GameFolderLock&) = delete;
    GameFolderLock& operator=(const GameFolderLock&) = delete;

    // Takes the lock when it is free at once; none while another thread or process holds it.
    static std::unique_ptr<GameFolderLock> try_lock(const std::filesystem::path& game_root);

private:
    struct Unlocked {};
    GameFolderLock(const std::filesystem::path& game_root, Unlocked);
    bool try_take();

    std::filesystem::path lock_path_;
    std::optional<FileLock> lock_; // none when this thread already held the lock
    bool counted_ = false;
};

} // namespace morvane
