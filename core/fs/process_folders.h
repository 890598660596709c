// The folders the process is given: its working folder, against which relative paths are taken, and the
// system's folder for temporary files.
#pragma once

#include <filesystem>
#include <system_error>

namespace morvane {

// The working folder. The form without an error code throws std::filesystem::filesystem_error.
std::filesystem::path working_folder();
std::filesystem::path working_folder(std::error_code& error);

// Makes `folder` the working folder; with an error the working folder stays as it was.
void enter_working_folder(const std::filesystem::path& folder, std::error_code& error);

// The system's folder for temporary files ($TMPDIR or /tmp; on Windows the user's Temp folder).
// Throws std::filesystem::filesystem_error when it names no folder.
std::filesystem::path system_temporary_folder();

} // namespace morvane
