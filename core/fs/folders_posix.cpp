/*
 * POSIX folder calls, passed straight to std::filesystem.
 */
#include "core/fs/folders.h"

#include "core/fs/posix_file_types.h"

namespace morvane {

namespace fs = std::filesystem;

std::vector<FolderEntry> list_folder(const fs::path& folder, std::error_code& error)
{
    std::vector<FolderEntry> entries;
    fs::directory_iterator it(folder, error);
    for (const fs::directory_iterator end; !error && it != end; it.increment(error)) {
        std::error_code type_error;
        // symlink_status keeps a link as a link; when it fails, its status type is none, so the
        // entry is listed as missing rather than ending the listing.
        entries.push_back({it->path().filename(), entry_type_of(it->symlink_status(type_error))});
    }
    return entries;
}

bool is_empty_folder(const fs::path& folder, std::error_code& error)
{
    return fs::is_empty(folder, error) && !error;
}

bool create_folder(const fs::path& folder)
{
    return fs::create_directory(folder);
}

} // namespace morvane
