// What the command line needs from the terminal: whether one is there, and Ctrl+C.
#pragma once

namespace morvane {

// A windowed program on Windows starts with no standard input or output, even from a console: this
// opens them on the console it was started from, unless they were redirected. Nothing elsewhere.
void connect_console_streams();

bool input_is_terminal();
bool error_output_is_terminal();

// From now on Ctrl+C (SIGINT) and SIGTERM, the requests to stop, only mark the process as interrupted,
// so the running download can be cancelled and rolled back instead of the process ending mid-way.
void catch_interrupt();
bool interrupted();

} // namespace morvane
