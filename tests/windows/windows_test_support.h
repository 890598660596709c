// Helpers of the Windows lane's own tests: running the system's programs and writing the registry with
// them, so that the updater's reader is checked against what Windows itself stores.
#pragma once

#include <string>
#include <string_view>

namespace morvane::testing {

// Runs a command line (the program's name first) and returns its exit code; throws when it cannot start.
unsigned long run_program(const std::wstring& command_line);

// Imports registry entries, written as in a .reg file below its header line, with the system's reg.exe;
// `view` is "64" or "32", the registry view of a 64-bit or a 32-bit program. Throws when reg.exe fails.
void import_registry(std::wstring_view entries, std::wstring_view view = L"64");

} // namespace morvane::testing
