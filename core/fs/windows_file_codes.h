// Windows codes as the file code reads them: errors and reparse tags.
#pragma once

#include <windows.h>

#include <system_error>

namespace morvane {

// The error of the last failed system call of this thread.
inline std::error_code last_error()
{
    return std::error_code(static_cast<int>(::GetLastError()), std::system_category());
}

// Whether the error of a file call means that nothing is at the path (or on the way to it).
inline bool means_missing(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_NOT_READY:
        return true;
    default:
        return false;
    }
}

// Only symbolic links and junctions lead elsewhere; other reparse points (cloud placeholders,
// deduplicated files) are the files and folders they look like.
inline bool is_link_tag(DWORD tag)
{
    return tag == IO_REPARSE_TAG_SYMLINK || tag == IO_REPARSE_TAG_MOUNT_POINT;
}

} // namespace morvane
