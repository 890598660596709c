#include "core/fs/entry_status.h"

#include <windows.h>

#include <optional>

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

} // namespace morvane
