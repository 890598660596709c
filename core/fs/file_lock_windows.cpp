#include "core/fs/file_lock.h"

#include <windows.h>

#include <system_error>
#include <utility>

#include "core/fs/system_path.h"

namespace morvane {

namespace fs = std::filesystem;

std::optional<FileLock> FileLock::try_lock(const fs::path& path)
{
    // No sharing at all: a second opener fails until this handle closes, which the system does when the
    // process ends; the file is deleted with the last handle.
    HANDLE handle = ::CreateFileW(system_path(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        // A file whose deletion is pending (its last holder is closing it) refuses access for a moment.
        if (error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED) {
            return std::nullopt;
        }
        throw fs::filesystem_error("cannot open the lock file", path,
                                   std::error_code(static_cast<int>(error), std::system_category()));
    }
    return FileLock(path, handle);
}

FileLock::FileLock(fs::path path, Handle handle) : path_(std::move(path)), handle_(handle) {}

FileLock::FileLock(FileLock&& other) noexcept
    : path_(std::move(other.path_)), handle_(other.handle_), owns_(std::exchange(other.owns_, false))
{
}

FileLock::~FileLock()
{
    if (owns_) {
        ::CloseHandle(handle_);
    }
}

} // namespace morvane
