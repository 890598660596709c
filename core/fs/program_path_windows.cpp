/*
 * Asks GetModuleFileNameW for the executable's path, growing the buffer until the path fits; the
 * throwing form wraps the error-code form.
 */
#include "core/fs/program_path.h"

#include <windows.h>

#include <string>

namespace morvane {

std::filesystem::path running_program_path(std::error_code& error)
{
    error.clear();
    // The path may be longer than MAX_PATH; the call says so by filling the whole buffer.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) {
            error = std::error_code(static_cast<int>(::GetLastError()), std::system_category());
            return {};
        }
        if (length < path.size()) {
            path.resize(length);
            return std::filesystem::path(path);
        }
        // A full buffer means truncation: a 300-character path fills all 260, then fits in 520 and
        // is cut to its 300.
        path.resize(path.size() * 2);
    }
}

std::filesystem::path running_program_path()
{
    std::error_code error;
    auto path = running_program_path(error);
    if (error) {
        throw std::filesystem::filesystem_error("The program's own path is not known", error);
    }
    return path;
}

} // namespace morvane
