#include "core/fs/entry_status.h"

#include <windows.h>

#include <optional>
#include <string>

#include "core/fs/system_path.h"
#include "core/fs/unique_handle_windows.h"
#include "core/fs/windows_file_codes.h"

namespace morvane {

namespace fs = std::filesystem;

namespace {

EntryType type_of_attributes(DWORD attributes)
{
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? EntryType::folder : EntryType::file;
}

HANDLE open_for_attributes(const fs::path& path, DWORD flags)
{
    return ::CreateFileW(system_path(path).c_str(), FILE_READ_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr);
}

// The attributes of the entry itself, or nothing when it is missing (then without an error).
std::optional<WIN32_FILE_ATTRIBUTE_DATA> attributes_of(const fs::path& path, std::error_code& error)
{
    error.clear();
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (::GetFileAttributesExW(system_path(path).c_str(), GetFileExInfoStandard, &data)) {
        return data;
    }
    if (!means_missing(::GetLastError())) {
        error = last_error();
    }
    return std::nullopt;
}

// The identity and attributes of what `path` leads to, or nothing when that is missing.
std::optional<BY_HANDLE_FILE_INFORMATION> target_information(const fs::path& path, std::error_code& error)
{
    error.clear();
    const UniqueHandle handle(open_for_attributes(path, 0));
    BY_HANDLE_FILE_INFORMATION information{};
    if (handle && ::GetFileInformationByHandle(handle.get(), &information)) {
        return information;
    }
    if (handle || !means_missing(::GetLastError())) {
        error = last_error();
    }
    return std::nullopt;
}

// The path of the file or folder behind `handle` as the system names it, links resolved, without the
// extended-length prefix ("\\?\C:\..." becomes "C:\...", "\\?\UNC\server\..." becomes "\\server\...").
std::optional<fs::path> final_path(HANDLE handle, std::error_code& error)
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()),
                                                         FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0) {
            error = last_error();
            return std::nullopt;
        }
        // Too small a buffer is answered with the length it needs, its terminating null included.
        const bool fits = length < path.size();
        path.resize(length);
        if (fits) {
            break;
        }
    }
    if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) {
        return fs::path(L"\\\\" + path.substr(8));
    }
    if (path.rfind(L"\\\\?\\", 0) == 0) {
        return fs::path(path.substr(4));
    }
    return fs::path(path);
}

} // namespace

EntryType entry_type(const fs::path& path, std::error_code& error)
{
    const auto data = attributes_of(path, error);
    if (!data) {
        return EntryType::missing;
    }
    if (!(data->dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        return type_of_attributes(data->dwFileAttributes);
    }
    const UniqueHandle handle(open_for_attributes(path, FILE_FLAG_OPEN_REPARSE_POINT));
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (!handle || !::GetFileInformationByHandleEx(handle.get(), FileAttributeTagInfo, &tag, sizeof tag)) {
        error = last_error();
        return EntryType::missing;
    }
    return is_link_tag(tag.ReparseTag) ? EntryType::link : type_of_attributes(data->dwFileAttributes);
}

EntryType target_type(const fs::path& path, std::error_code& error)
{
    const auto data = attributes_of(path, error);
    if (!data) {
        return EntryType::missing;
    }
    if (!(data->dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        return type_of_attributes(data->dwFileAttributes);
    }
    const auto target = target_information(path, error);
    return target ? type_of_attributes(target->dwFileAttributes) : EntryType::missing;
}

std::uintmax_t file_size_of(const fs::path& path, std::error_code& error)
{
    const auto target = target_information(path, error);
    if (!target) {
        if (!error) {
            error = std::make_error_code(std::errc::no_such_file_or_directory);
        }
        return static_cast<std::uintmax_t>(-1);
    }
    if (target->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        error = std::make_error_code(std::errc::is_a_directory);
        return static_cast<std::uintmax_t>(-1);
    }
    return (static_cast<std::uintmax_t>(target->nFileSizeHigh) << 32) | target->nFileSizeLow;
}

bool same_file(const fs::path& left, const fs::path& right, std::error_code& error)
{
    const auto left_target = target_information(left, error);
    if (error) {
        return false;
    }
    const auto right_target = target_information(right, error);
    if (error || !left_target || !right_target) {
        return false;
    }
    return left_target->dwVolumeSerialNumber == right_target->dwVolumeSerialNumber &&
           left_target->nFileIndexHigh == right_target->nFileIndexHigh &&
           left_target->nFileIndexLow == right_target->nFileIndexLow;
}

fs::path resolved_path(const fs::path& path, std::error_code& error)
{
    error.clear();
    // The system resolves the longest leading part that exists; Windows applies ".." before it looks at
    // the disk, so what follows is appended as written.
    std::error_code naming_error;
    fs::path existing = path;
    fs::path rest;
    for (;;) {
        const UniqueHandle handle(open_for_attributes(existing, 0));
        if (handle) {
            if (const auto resolved = final_path(handle.get(), naming_error)) {
                return rest.empty() ? *resolved : (*resolved / rest).lexically_normal();
            }
            // The system opens some paths it cannot name (one on a volume without a drive letter; under
            // wine, one past 260 characters): the part above is resolved instead.
        } else if (!means_missing(::GetLastError())) {
            error = last_error();
            return path;
        }
        const fs::path parent = existing.parent_path();
        if (parent.empty() || parent == existing) {
            error = naming_error;
            return error ? path : path.lexically_normal();
        }
        rest = rest.empty() ? existing.filename() : existing.filename() / rest;
        existing = parent;
    }
}

} // namespace morvane
