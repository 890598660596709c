/*
 * Reads the target of Linux's /proc/self/exe link, which names the running executable.
 */
#include "core/fs/program_path.h"

namespace morvane {

std::filesystem::path running_program_path()
{
    return std::filesystem::read_symlink("/proc/self/exe");
}

std::filesystem::path running_program_path(std::error_code& error)
{
    return std::filesystem::read_symlink("/proc/self/exe", error);
}

} // namespace morvane
