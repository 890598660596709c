#include "core/fs/process_folders.h"

namespace morvane {

namespace fs = std::filesystem;

// The standard library's calls serve every system alike here.

fs::path working_folder()
{
    return fs::current_path();
}

fs::path working_folder(std::error_code& error)
{
    return fs::current_path(error);
}

void enter_working_folder(const fs::path& folder, std::error_code& error)
{
    fs::current_path(folder, error);
}

fs::path system_temporary_folder()
{
    return fs::temp_directory_path();
}

} // namespace morvane
