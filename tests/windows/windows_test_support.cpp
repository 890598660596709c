/*
 * Implements the Windows test helpers. run_program starts a command with CreateProcessW and waits
 * for its exit code, which import_registry uses to run reg.exe on a UTF-16 .reg file in a
 * temporary folder. runs_under_wine probes ntdll, and HeldFile keeps a read handle whose sharing
 * mode blocks others.
 */
#include "tests/windows/windows_test_support.h"

#include <windows.h>

#include <stdexcept>

#include "core/fs/system_path.h"
#include "tests/support/temp_dir.h"

namespace morvane::testing {

unsigned long run_program(const std::wstring& command_line)
{
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into the command-line buffer, so it gets a writable copy.
    std::wstring writable = command_line;
    if (!::CreateProcessW(nullptr, writable.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                          &startup, &process)) {
        throw std::runtime_error("cannot start a program, error " + std::to_string(::GetLastError()));
    }
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD exit_code = 0;
    ::GetExitCodeProcess(process.hProcess, &exit_code);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return exit_code;
}

bool runs_under_wine()
{
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    // Only wine's ntdll exports wine_get_version.
    return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

void import_registry(std::wstring_view entries, std::wstring_view view)
{
    // reg.exe reads a .reg file in UTF-16 with its byte-order mark, so every character comes through.
    const std::wstring text = L"\xFEFFWindows Registry Editor Version 5.00\r\n\r\n" + std::wstring(entries) + L"\r\n";
    TempDir dir;
    const auto file = dir / "entries.reg";
    // The wide string's bytes, mark included, are written as they are, two per wchar_t on Windows.
    write_file(file, std::string_view(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t)));
    const auto exit_code = run_program(L"reg.exe import \"" + file.wstring() + L"\" /reg:" + std::wstring(view));
    if (exit_code != 0) {
        throw std::runtime_error("reg.exe import failed with exit code " + std::to_string(exit_code));
    }
}

// FILE_FLAG_BACKUP_SEMANTICS lets folders open too; a failed open leaves INVALID_HANDLE_VALUE, so
// is_open is false.
HeldFile::HeldFile(const std::filesystem::path& path, DWORD share)
    : handle_(::CreateFileW(system_path(path).c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS, nullptr))
{
}

void HeldFile::close()
{
    if (is_open()) {
        ::CloseHandle(handle_);
        // A later close, such as the destructor's, then does nothing.
        handle_ = INVALID_HANDLE_VALUE;
    }
}

} // namespace morvane::testing
