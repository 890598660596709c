#include "core/fs/program_path.h"

#include <windows.h>

#include <string>
#include <system_error>

namespace morvane {

std::filesystem::path running_program_path()
{
    // The path may be longer than MAX_PATH; the call says so by filling the whole buffer.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) {
            throw std::filesystem::filesystem_error(
                "The program's own path is not known",
                std::error_code(static_cast<int>(::GetLastError()), std::system_category()));
        }
        if (length < path.size()) {
            path.resize(length);
            return std::filesystem::path(path);
        }
        path.resize(path.size() * 2);
    }
}

} // namespace morvane
