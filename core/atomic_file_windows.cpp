#include "core/atomic_file.h"

#include <windows.h>

#include <string>
#include <system_error>

#include "core/busy_file_retry.h"

namespace morvane {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const char* what, const fs::path& path, unsigned long error = ::GetLastError())
{
    throw fs::filesystem_error(what, path, std::error_code(static_cast<int>(error), std::system_category()));
}

class TemporaryFile {
public:
    explicit TemporaryFile(const fs::path& target)
    {
        path_ =
            target.parent_path() / (target.filename().wstring() + L".tmp" + std::to_wstring(::GetCurrentProcessId()) +
                                    L"-" + std::to_wstring(::GetCurrentThreadId()));
        handle_ =
            ::CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle_ == INVALID_HANDLE_VALUE) {
            fail("cannot create a temporary file beside", target);
        }
    }
    ~TemporaryFile()
    {
        if (handle_ != INVALID_HANDLE_VALUE) {
            ::CloseHandle(handle_);
        }
        if (!committed_) {
            ::DeleteFileW(path_.c_str());
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    void write_all(std::string_view content)
    {
        while (!content.empty()) {
            const DWORD chunk = content.size() > 1u << 30 ? 1u << 30 : static_cast<DWORD>(content.size());
            DWORD written = 0;
            if (!::WriteFile(handle_, content.data(), chunk, &written, nullptr)) {
                fail("cannot write", path_);
            }
            content.remove_prefix(written);
        }
    }

    void commit(const fs::path& target)
    {
        if (!::FlushFileBuffers(handle_)) {
            fail("cannot flush", path_);
        }
        ::CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
        const unsigned long error = retry_while_busy([&]() -> unsigned long {
            return ::MoveFileExW(path_.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
                       ? ERROR_SUCCESS
                       : ::GetLastError();
        });
        if (error != ERROR_SUCCESS) {
            fail("cannot replace", target, error);
        }
        committed_ = true;
    }

private:
    fs::path path_;
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    bool committed_ = false;
};

} // namespace

void replace_file_atomically(const fs::path& target, std::string_view content)
{
    TemporaryFile temporary(target);
    temporary.write_all(content);
    temporary.commit(target);
}

} // namespace morvane
