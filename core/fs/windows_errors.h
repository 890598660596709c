// Windows error codes as the file code reads them.
#pragma once

#include <windows.h>

namespace morvane {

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

} // namespace morvane
