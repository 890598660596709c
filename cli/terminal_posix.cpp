/*
 * POSIX streams need no connecting; the terminal checks call isatty on the standard descriptors.
 */
#include <unistd.h>

#include "cli/terminal.h"

namespace morvane {

void connect_console_streams() {}

bool input_is_terminal()
{
    return isatty(STDIN_FILENO) == 1;
}

bool error_output_is_terminal()
{
    return isatty(STDERR_FILENO) == 1;
}

} // namespace morvane
