// Where the running program's own file is.
#pragma once

#include <filesystem>
#include <system_error>

namespace morvane {

// The absolute path of the running program's executable file, links resolved (/proc/self/exe on Linux,
// GetModuleFileNameW on Windows). Throws std::filesystem::filesystem_error when the system does not say.
std::filesystem::path running_program_path();
// The same, empty with an error when the system does not say.
std::filesystem::path running_program_path(std::error_code& error);

} // namespace morvane
