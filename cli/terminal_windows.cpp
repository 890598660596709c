/*
 * Attaches a windowed Windows program to its parent's console and reopens missing standard streams
 * on it; the terminal checks call _isatty on the C runtime's descriptors.
 */
#include <windows.h>

#include <io.h>
#include <stdio.h>

#include <cstdio>

#include "cli/terminal.h"

namespace morvane {

namespace {

bool has_handle(DWORD which)
{
    const HANDLE handle = ::GetStdHandle(which);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

} // namespace

void connect_console_streams()
{
    // The standard error stream is already routed to the console by then, which attached it.
    if (::GetConsoleWindow() == nullptr && !::AttachConsole(ATTACH_PARENT_PROCESS)) {
        // Without a console of its own or a parent's to attach to, the streams stay as they were.
        return;
    }
    if (!has_handle(STD_OUTPUT_HANDLE) && std::freopen("CONOUT$", "w", stdout) != nullptr) {
        ::SetStdHandle(STD_OUTPUT_HANDLE, reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stdout))));
    }
    if (!has_handle(STD_INPUT_HANDLE) && std::freopen("CONIN$", "r", stdin) != nullptr) {
        ::SetStdHandle(STD_INPUT_HANDLE, reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stdin))));
    }
}

bool input_is_terminal()
{
    return _isatty(_fileno(stdin)) != 0;
}

bool error_output_is_terminal()
{
    return _isatty(_fileno(stderr)) != 0;
}

} // namespace morvane
