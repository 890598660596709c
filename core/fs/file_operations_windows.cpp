#include "core/fs/file_operations.h"

#include <windows.h>

#include "core/fs/busy_file_retry.h"
#include "core/fs/system_path.h"
#include "core/fs/windows_file_codes.h"

namespace morvane {

namespace fs = std::filesystem;

namespace {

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
    throw fs::filesystem_error(what, path, last_error());
}

HANDLE open_attributes(const fs::path& path, DWORD access)
{
    return CreateFileW(system_path(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// MoveFileExW with `flags`, tried again while another program holds the file for a moment (a scanner
// or indexer); the error of the last try.
std::error_code move_while_busy(const fs::path& from, const fs::path& to, DWORD flags)
{
    const unsigned long result = retry_while_busy([&]() -> unsigned long {
        return MoveFileExW(system_path(from).c_str(), system_path(to).c_str(), flags) ? ERROR_SUCCESS : GetLastError();
    });
    return std::error_code(static_cast<int>(result), std::system_category());
}

// Sets the attributes of the file behind `handle`, leaving its times as they are (times of zero).
void set_attributes(HANDLE handle, DWORD attributes)
{
    FILE_BASIC_INFO info{};
    info.FileAttributes = attributes;
    SetFileInformationByHandle(handle, FileBasicInfo, &info, sizeof info);
}

// Windows refuses to replace a read-only file, so its attribute is lifted for the rename. The attribute
// belongs to the file, not to the name: when the file has another hard link (a game file and its restore
// point's copy), the old file gets it back through its file id. No handle may stay open on `to` across the
// rename, since Windows refuses to replace a file that is open.
std::error_code replace_read_only(const fs::path& from, const fs::path& to, DWORD attributes)
{
    BY_HANDLE_FILE_INFORMATION old_file{};
    {
        const HandleCloser file{open_attributes(to, FILE_READ_ATTRIBUTES)};
        if (file.handle == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(file.handle, &old_file)) {
            old_file.nNumberOfLinks = 1;
        }
    }
    SetFileAttributesW(system_path(to).c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    const auto error = move_while_busy(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (error) {
        SetFileAttributesW(system_path(to).c_str(), attributes);
    } else if (old_file.nNumberOfLinks > 1) {
        const HandleCloser folder{open_attributes(to.parent_path(), FILE_READ_ATTRIBUTES)};
        FILE_ID_DESCRIPTOR id{};
        id.dwSize = sizeof id;
        id.Type = FileIdType;
        id.FileId.QuadPart =
            static_cast<LONGLONG>((static_cast<ULONGLONG>(old_file.nFileIndexHigh) << 32) | old_file.nFileIndexLow);
        const HandleCloser old_link{OpenFileById(folder.handle, &id, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                 FILE_FLAG_BACKUP_SEMANTICS)};
        if (old_link.handle != INVALID_HANDLE_VALUE) {
            set_attributes(old_link.handle, attributes);
        }
    }
    return error;
}

} // namespace

void copy_file_replacing(const fs::path& source, const fs::path& target)
{
    if (!CopyFileW(system_path(source).c_str(), system_path(target).c_str(), FALSE)) {
        throw fs::filesystem_error("cannot copy", source, target, last_error());
    }
}

bool copy_file_to_free_name(const fs::path& source, const fs::path& target, std::error_code& error)
{
    error.clear();
    if (!CopyFileW(system_path(source).c_str(), system_path(target).c_str(), TRUE)) {
        error = last_error();
        return false;
    }
    return true;
}

void rename_path(const fs::path& from, const fs::path& to, std::error_code& error)
{
    error = move_while_busy(from, to, MOVEFILE_WRITE_THROUGH);
}

void rename_path(const fs::path& from, const fs::path& to)
{
    std::error_code error;
    rename_path(from, to, error);
    if (error) {
        throw fs::filesystem_error("cannot rename", from, to, error);
    }
}

void copy_file_metadata(const fs::path& source, const fs::path& target)
{
    HandleCloser source_handle{open_attributes(source, FILE_READ_ATTRIBUTES)};
    FILE_BASIC_INFO source_info{};
    if (source_handle.handle == INVALID_HANDLE_VALUE ||
        !GetFileInformationByHandleEx(source_handle.handle, FileBasicInfo, &source_info, sizeof source_info)) {
        throw_last_error("cannot read file times", source);
    }
    HandleCloser target_handle{open_attributes(target, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES)};
    FILE_BASIC_INFO target_info{};
    if (target_handle.handle == INVALID_HANDLE_VALUE ||
        !GetFileInformationByHandleEx(target_handle.handle, FileBasicInfo, &target_info, sizeof target_info)) {
        throw_last_error("cannot set file times", target);
    }
    // Creation and change times stay (zero leaves a time as it is). A file that the copy replaced may
    // have kept its own attributes, so the read-only attribute is carried over here too.
    target_info.CreationTime.QuadPart = 0;
    target_info.ChangeTime.QuadPart = 0;
    target_info.LastAccessTime = source_info.LastAccessTime;
    target_info.LastWriteTime = source_info.LastWriteTime;
    target_info.FileAttributes = (target_info.FileAttributes & ~FILE_ATTRIBUTE_READONLY) |
                                 (source_info.FileAttributes & FILE_ATTRIBUTE_READONLY);
    if (target_info.FileAttributes == 0) {
        target_info.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    }
    if (!SetFileInformationByHandle(target_handle.handle, FileBasicInfo, &target_info, sizeof target_info)) {
        throw_last_error("cannot set file times", target);
    }
}

bool remove_entry(const fs::path& path, std::error_code& error)
{
    error.clear();
    const auto system = system_path(path);
    const DWORD attributes = GetFileAttributesW(system.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        if (!means_missing(GetLastError())) {
            error = last_error();
        }
        return false;
    }
    // A folder, and a link or junction to one, goes with RemoveDirectoryW (a link without what it leads to).
    const auto remove = [&] {
        return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? RemoveDirectoryW(system.c_str()) : DeleteFileW(system.c_str());
    };
    if (remove()) {
        return true;
    }
    if (!(attributes & FILE_ATTRIBUTE_READONLY)) {
        error = last_error();
        return false;
    }
    // The attribute belongs to the file, not to this name: another hard link to it (a game file and its
    // restore point's copy) must keep it, so it is set again through a handle that outlives the name.
    const HandleCloser file{open_attributes(path, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES)};
    SetFileAttributesW(system.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    const bool removed = remove();
    if (!removed) {
        error = last_error();
    }
    if (file.handle != INVALID_HANDLE_VALUE) {
        set_attributes(file.handle, attributes);
    }
    return removed;
}

bool try_hard_link(const fs::path& existing, const fs::path& new_link)
{
    return ::CreateHardLinkW(system_path(new_link).c_str(), system_path(existing).c_str(), nullptr) != 0;
}

void rename_replacing(const fs::path& from, const fs::path& to)
{
    const DWORD attributes = GetFileAttributesW(system_path(to).c_str());
    const bool read_only = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    if (const auto error = read_only ? replace_read_only(from, to, attributes)
                                     : move_while_busy(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        throw fs::filesystem_error("cannot rename", from, to, error);
    }
}

void start_writeback(const fs::path&)
{
    // Nothing to start: sync_file_system has nothing to wait for here.
}

void sync_file_system(const fs::path&)
{
    // Every rename of a transaction is written through (rename_replacing), and flushing a whole volume
    // needs administrator rights, so there is nothing more to do here.
}

} // namespace morvane
