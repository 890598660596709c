// A Windows file handle that closes itself.
#pragma once

#include <windows.h>

namespace morvane {

// Owns one handle, which the destructor closes once; copies are deleted so no second owner closes
// it. INVALID_HANDLE_VALUE, what CreateFileW returns on failure, marks no handle.
class UniqueHandle {
public:
    explicit UniqueHandle(HANDLE handle) : handle_(handle) {}
    ~UniqueHandle()
    {
        if (handle_ != INVALID_HANDLE_VALUE) {
            ::CloseHandle(handle_);
        }
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;

    HANDLE get() const { return handle_; }
    explicit operator bool() const { return handle_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle_;
};

} // namespace morvane
