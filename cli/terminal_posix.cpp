#include <unistd.h>

#include "cli/terminal.h"

namespace morvane {

bool input_is_terminal()
{
    return isatty(STDIN_FILENO) == 1;
}

bool error_output_is_terminal()
{
    return isatty(STDERR_FILENO) == 1;
}

} // namespace morvane
