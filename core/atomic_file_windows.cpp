/*
 * Implements the Windows side of atomic replacement. The bytes go to a temporary file beside the
 * target; commit flushes and closes it, then moves it over the target, retrying while another
 * program briefly holds the file. If commit does not complete, the destructor deletes the
 * temporary file.
 */
#include "core/atomic_file.h"

#include <windows.h>

#include <string>
#include <system_error>
#include <utility>

#include "core/busy_file_retry.h"

namespace morvane {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const char* what, const fs::path& path, unsigned long error = ::GetLastError())
{
    throw fs::filesystem_error(what, path, std::error_code(static_cast<int>(error), std::system_category()));
}

} // namespace

struct AtomicFileWriter::TemporaryFile {
    explicit TemporaryFile(const fs::path& target)
    {
        // The name joins the target's name, process id and thread id, for example
        // s.json.tmp1234-5678. CREATE_ALWAYS truncates a leftover of the same name, and share mode
        // 0 keeps other programs out while writing.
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
            // WriteFile takes a DWORD count, so at most 1 GiB is written per call and the loop
            // advances by what was actually written.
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
        // The handle is cleared before the move, so the destructor neither closes it again nor
        // blocks the rename.
        handle_ = INVALID_HANDLE_VALUE;
        // A scanner or indexer holding the target makes MoveFileExW fail as busy, so the move is
        // retried through the busy-file waits.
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

    fs::path path_;
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    bool committed_ = false;
};

AtomicFileWriter::AtomicFileWriter(fs::path target)
    : target_(std::move(target)), temporary_(std::make_unique<TemporaryFile>(target_))
{
}

AtomicFileWriter::~AtomicFileWriter() = default;

void AtomicFileWriter::write(std::string_view bytes)
{
    temporary_->write_all(bytes);
}

void AtomicFileWriter::commit()
{
    temporary_->commit(target_);
}

} // namespace morvane
