// The form of a path handed to the system's file calls.
#pragma once

#include <filesystem>

namespace morvane {

#ifdef _WIN32
// Windows refuses paths of 260 characters or more in its file calls unless they take the extended-length
// form ("\\?\C:\..." or "\\?\UNC\server\share\..."), absolute and with backslashes only. A game folder
// deep in a library, with the backup store below it, can reach that. Shorter paths are kept as they are.
// Only system calls see this form: errors and messages keep naming the path as given.
std::filesystem::path system_path(const std::filesystem::path& path);
#else
inline const std::filesystem::path& system_path(const std::filesystem::path& path)
{
    return path;
}
#endif

} // namespace morvane
