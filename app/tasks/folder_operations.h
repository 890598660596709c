// Installs and restores change game folders, so only one at a time may work on a folder: the others
// wait their turn, in the order they were started. Operations on different folders run side by side.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace morvane {

class FolderOperations;

// One operation's place in its folder's queue, from the moment it is started until release().
class FolderTurn {
public:
    FolderTurn(std::shared_ptr<FolderOperations> owner, std::string folder_key, std::uint64_t number);
    ~FolderTurn();
    FolderTurn(const FolderTurn&) = delete;
    FolderTurn& operator=(const FolderTurn&) = delete;

    // Blocks until every operation started earlier on the folder has ended; calls `on_wait` first when
    // it has to wait. Never on the UI thread.
    void wait(const std::function<void()>& on_wait);
    // Lets the next operation on the folder start. Later calls do nothing.
    void release();

private:
    std::shared_ptr<FolderOperations> owner_;
    std::string folder_key_;
    std::uint64_t number_;
    bool released_ = false;
};

class FolderOperations : public std::enable_shared_from_this<FolderOperations> {
public:
    // Queues an operation on the folder; it counts as active from now until its turn is released.
    std::shared_ptr<FolderTurn> start(const std::filesystem::path& folder);
    // Operations started and not yet released, waiting or working.
    int active() const;
    // Whether an operation on the folder is started and not yet released.
    bool is_busy(const std::filesystem::path& folder) const;
    // Blocks until no operation is active.
    void wait_until_idle() const;

    // The same key for every spelling of one folder: the normalised path, compared case-insensitively
    // where the file system is.
    static std::string folder_key(const std::filesystem::path& folder);

private:
    friend class FolderTurn;
    void wait_for_turn(const std::string& folder_key, std::uint64_t number, const std::function<void()>& on_wait);
    void leave(const std::string& folder_key, std::uint64_t number);

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::map<std::string, std::deque<std::uint64_t>> queues_; // folder key -> turn numbers, oldest first
    std::uint64_t next_number_ = 0;
    int active_ = 0;
};

} // namespace morvane
