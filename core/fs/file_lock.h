// An exclusive lock on a file, shared by no other holder in this or any other process. The operating
// system releases it when the process ends in any way, so a killed program never leaves a folder locked.
#pragma once

#include <filesystem>
#include <optional>

namespace morvane {

class FileLock {
public:
    // Takes the lock on `path`, creating the file, when no one holds it; none while someone does.
    // Throws std::filesystem::filesystem_error when the file cannot be created or opened.
    static std::optional<FileLock> try_lock(const std::filesystem::path& path);

    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&&) = delete;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    // Deletes the lock file and releases the lock.
    ~FileLock();

private:
#ifdef _WIN32
    using Handle = void*;
#else
    using Handle = int;
#endif
    FileLock(std::filesystem::path path, Handle handle);

    std::filesystem::path path_;
    Handle handle_;
    bool owns_ = true;
};

} // namespace morvane
