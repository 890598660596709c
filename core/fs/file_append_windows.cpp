#include "core/fs/file_append.h"

#include <windows.h>

#include <algorithm>
#include <system_error>

#include "core/errors.h"
#include "core/fs/system_path.h"
#include "core/fs/unique_handle_windows.h"
#include "core/paths.h"

namespace morvane {

namespace {

[[noreturn]] void fail(const char* what, const std::filesystem::path& path, DWORD error)
{
    throw std::filesystem::filesystem_error(what, path,
                                            std::error_code(static_cast<int>(error), std::system_category()));
}

} // namespace

void append_to_regular_file(const std::filesystem::path& path, std::string_view bytes)
{
    // Append-only access makes every write land at the end of the file, whoever else writes to it.
    const UniqueHandle file(::CreateFileW(system_path(path).c_str(), FILE_APPEND_DATA | SYNCHRONIZE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                          FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        const DWORD error = ::GetLastError();
        // A folder cannot be opened as a file and reports only "access denied"; say what is in the way.
        const DWORD attributes = ::GetFileAttributesW(system_path(path).c_str());
        if (error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
            (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            throw std::filesystem::filesystem_error("cannot open", path,
                                                    std::make_error_code(std::errc::is_a_directory));
        }
        fail("cannot open", path, error);
    }
    if (::GetFileType(file.get()) != FILE_TYPE_DISK) {
        throw UserError(path_to_utf8(path) + " is not a regular file, so nothing was written to it.");
    }
    while (!bytes.empty()) {
        DWORD written = 0;
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        if (!::WriteFile(file.get(), bytes.data(), chunk, &written, nullptr)) {
            fail("cannot write", path, ::GetLastError());
        }
        bytes.remove_prefix(written);
    }
}

} // namespace morvane
