#include "core/fs/file_read.h"

#include <windows.h>

#include "core/fs/system_path.h"
#include "core/fs/unique_handle_windows.h"

namespace morvane {

std::optional<std::string> read_regular_file(const std::filesystem::path& path)
{
    // Without backup semantics a folder cannot be opened, and the type check refuses pipes and devices.
    const UniqueHandle file(::CreateFileW(system_path(path).c_str(), GENERIC_READ,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file || ::GetFileType(file.get()) != FILE_TYPE_DISK) {
        return std::nullopt;
    }
    std::string bytes;
    char chunk[16384];
    for (;;) {
        DWORD count = 0;
        if (!::ReadFile(file.get(), chunk, sizeof chunk, &count, nullptr)) {
            return std::nullopt;
        }
        if (count == 0) {
            return bytes;
        }
        bytes.append(chunk, count);
    }
}

} // namespace morvane
