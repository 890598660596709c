// Where the program's standard error stream goes.
#pragma once

#ifdef _WIN32
#include <functional>
#include <string_view>
#endif

namespace morvane {

// A windowed program on Windows starts without a standard error stream, so whatever the program and its
// libraries write there would be lost. This sends it to the debugger output (shown by a debugger or a
// debug-output viewer) and, when the program was started from a console, to that console as well. A
// stream that whoever started the program redirected stays as it is, and so does the stream elsewhere.
void route_standard_error();

#ifdef _WIN32
// Sends every line written to the standard error stream from now on (through the C and C++ streams or
// the process's error handle) to `sink` as UTF-16 text without its line end, on a thread of its own.
// False when the stream cannot be redirected; it then stays as it was.
bool forward_standard_error(std::function<void(std::wstring_view line)> sink);
#endif

} // namespace morvane
