// Helpers of the Windows lane's own tests: running the system's programs and writing the registry with
// them, so that the updater's reader is checked against what Windows itself stores, and holding a file
// open as another program would.
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace morvane::testing {

// Runs a command line (the program's name first) and returns its exit code; throws when it cannot start.
unsigned long run_program(const std::wstring& command_line);

// Whether the program runs under wine, whose prefix the lane makes afresh for its run: tests that
// rewrite the registry run only there.
bool runs_under_wine();

// Imports registry entries, written as in a .reg file below its header line, with the system's reg.exe;
// `view` is "64" or "32", the registry view of a 64-bit or a 32-bit program. Throws when reg.exe fails.
void import_registry(std::wstring_view entries, std::wstring_view view = L"64");

// A handle that another program would hold on a file or folder: open for reading, sharing only `share`
// (by default reading: neither writing nor deleting), so that Windows refuses to replace, rename or
// delete it until the handle is closed.
class HeldFile {
public:
    explicit HeldFile(const std::filesystem::path& path, DWORD share = FILE_SHARE_READ);
    ~HeldFile() { close(); }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    bool is_open() const { return handle_ != INVALID_HANDLE_VALUE; }
    void close();

private:
    HANDLE handle_;
};

} // namespace morvane::testing
