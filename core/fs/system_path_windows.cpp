#include "core/fs/system_path.h"

#include <windows.h>

#include <string>

namespace morvane {

namespace {

// CreateDirectoryW's limit: a folder's path must leave room for an 8.3 file name below it.
constexpr std::size_t SHORT_FORM_LIMIT = MAX_PATH - 12;
// The longest path any file call takes, in either form.
constexpr std::size_t LONGEST_PATH = 32767 - 8;

bool starts_with(const std::wstring& text, const wchar_t* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

std::wstring full_path(const std::wstring& path)
{
    std::wstring full(path.size() + MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0) {
            return path;
        }
        if (length < full.size()) {
            full.resize(length);
            return full;
        }
        full.resize(length);
    }
}

} // namespace

std::filesystem::path system_path(const std::filesystem::path& path)
{
    const auto& native = path.native();
    if ((native.size() < SHORT_FORM_LIMIT && path.is_absolute()) || starts_with(native, L"\\\\?\\") ||
        starts_with(native, L"\\\\.\\")) {
        return path;
    }
    // GetFullPathNameW also turns forward slashes into backslashes and resolves "." and "..", which the
    // extended form takes literally.
    auto full = full_path(native);
    // Beyond the longest path the system's own refusal is the answer; a longer extended form would not
    // even fit its length field.
    if (full.size() < SHORT_FORM_LIMIT || full.size() > LONGEST_PATH) {
        return path;
    }
    if (starts_with(full, L"\\\\")) {
        return std::filesystem::path(L"\\\\?\\UNC\\" + full.substr(2));
    }
    return std::filesystem::path(L"\\\\?\\" + full);
}

} // namespace morvane
