// What the command line needs from the terminal: whether one is there, and Ctrl+C.
#pragma once

namespace morvane {

bool input_is_terminal();
bool error_output_is_terminal();

// From now on Ctrl+C (SIGINT) only marks the process as interrupted, so the running download can be
// cancelled and rolled back instead of the process ending mid-way.
void catch_interrupt();
bool interrupted();

} // namespace morvane
