/*
 * Windows versions of the platform file operations, plus hard linking, replacing rename and a
 * volume sync that does nothing. Files are opened with handles that only have attribute access.
 * HandleCloser closes each handle on every exit path, including the throws. throw_last_error reads
 * GetLastError right after the failing call, before anything else can overwrite it.
 */
#include "install/platform_files.h"

#include <windows.h>

namespace morvane {

namespace fs = std::filesystem;

namespace {

// Closes its handle at scope end; INVALID_HANDLE_VALUE means there is nothing to close.
struct HandleCloser {
    HANDLE handle;
    ~HandleCloser()
    {
        if (handle != INVALID_HANDLE_VALUE) {
            CloseHandle(handle);
        }
    }
};

[[noreturn]] void throw_last_error(const char* what, const fs::path& path)
{
    throw fs::filesystem_error(what, path, std::error_code(static_cast<int>(GetLastError()), std::system_category()));
}

HANDLE open_attributes(const fs::path& path, DWORD access)
{
    // FILE_FLAG_BACKUP_SEMANTICS lets CreateFileW open folders as well as files. The full share
    // mode keeps the open from conflicting with other handles on the same entry.
    return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

} // namespace

void copy_file_metadata(const fs::path& source, const fs::path& target)
{
    HandleCloser source_handle{open_attributes(source, FILE_READ_ATTRIBUTES)};
    if (source_handle.handle == INVALID_HANDLE_VALUE) {
        throw_last_error("cannot read file times", source);
    }
    FILETIME accessed{};
    FILETIME modified{};
    // Creation time is passed as null, so it is neither read here nor set on the target.
    if (!GetFileTime(source_handle.handle, nullptr, &accessed, &modified)) {
        throw_last_error("cannot read file times", source);
    }
    HandleCloser target_handle{open_attributes(target, FILE_WRITE_ATTRIBUTES)};
    // A failed open and a failed SetFileTime are reported with the same message; GetLastError
    // holds the code of whichever call failed.
    if (target_handle.handle == INVALID_HANDLE_VALUE ||
        !SetFileTime(target_handle.handle, nullptr, &accessed, &modified)) {
        throw_last_error("cannot set file times", target);
    }
}

bool remove_entry(const fs::path& path, std::error_code& error)
{
    if (fs::remove(path, error)) {
        return true;
    }
    // Only when plain removal fails is the read-only attribute checked. Any other cause returns
    // false with the first removal's error.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_READONLY)) {
        return false;
    }
    // The outcome of clearing the attribute is not checked here; the second removal reports any
    // failure through error.
    SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    return fs::remove(path, error);
}

bool try_hard_link(const fs::path& existing, const fs::path& new_link)
{
    // CreateHardLinkW takes the new link first and the existing file second. Any failure gives
    // false, with no error detail.
    return ::CreateHardLinkW(new_link.c_str(), existing.c_str(), nullptr) != 0;
}

void rename_replacing(const fs::path& from, const fs::path& to)
{
    // MOVEFILE_WRITE_THROUGH makes the call return only once the move has reached the disk, which
    // is why sync_file_system can do nothing.
    if (!::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        throw fs::filesystem_error("cannot rename", from, to,
                                   std::error_code(static_cast<int>(::GetLastError()), std::system_category()));
    }
}

void sync_file_system(const fs::path&)
{
    // Every rename of a transaction is written through (rename_replacing), and flushing a whole volume
    // needs administrator rights, so there is nothing more to do here.
}

} // namespace morvane
