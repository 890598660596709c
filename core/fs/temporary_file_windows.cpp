/*
 * Windows TemporaryFile: the file is named after the target, the process and the thread, and is
 * opened for writing only, with no sharing. write_all fills it, flush_and_close flushes and closes
 * it, and the destructor deletes it unless keep was called.
 */
#include "core/fs/temporary_file.h"

#include <windows.h>

#include <string>
#include <system_error>

#include "core/fs/system_path.h"

namespace morvane {

namespace fs = std::filesystem;

namespace {

// The default argument is evaluated at each call, so the error is read before the exception is
// built.
[[noreturn]] void fail(const char* what, const fs::path& path, unsigned long error = ::GetLastError())
{
    throw fs::filesystem_error(what, path, std::error_code(static_cast<int>(error), std::system_category()));
}

HANDLE native(std::intptr_t handle)
{
    return reinterpret_cast<HANDLE>(handle);
}

} // namespace

TemporaryFile::TemporaryFile(const fs::path& target)
{
    path_ = target.parent_path() / (L"." + target.filename().wstring() + L"." + std::to_wstring(::GetCurrentProcessId()) +
                                    L"-" + std::to_wstring(::GetCurrentThreadId()) + L".tmp");
    // CREATE_ALWAYS truncates a file left under this name; share mode 0 bars other opens while the
    // handle lives.
    const HANDLE handle = ::CreateFileW(system_path(path_).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        fail("cannot create a temporary file beside", target);
    }
    handle_ = reinterpret_cast<std::intptr_t>(handle);
    open_ = true;
}

TemporaryFile::~TemporaryFile()
{
    if (open_) {
        ::CloseHandle(native(handle_));
    }
    if (!kept_) {
        ::DeleteFileW(system_path(path_).c_str());
    }
}

void TemporaryFile::write_all(std::string_view content)
{
    while (!content.empty()) {
        // WriteFile takes a DWORD length, so content goes out in pieces of at most 1 GiB: 3 GiB
        // needs three calls, or more after partial writes.
        const DWORD chunk = content.size() > 1u << 30 ? 1u << 30 : static_cast<DWORD>(content.size());
        DWORD written = 0;
        if (!::WriteFile(native(handle_), content.data(), chunk, &written, nullptr)) {
            fail("cannot write", path_);
        }
        content.remove_prefix(written);
    }
}

void TemporaryFile::flush_and_close()
{
    if (!::FlushFileBuffers(native(handle_))) {
        fail("cannot flush", path_);
    }
    // When the flush throws, open_ stays set and the destructor closes the handle; here it is
    // cleared first, so the destructor will not close it again.
    open_ = false;
    ::CloseHandle(native(handle_));
}

} // namespace morvane
