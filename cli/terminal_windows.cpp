#include <io.h>
#include <stdio.h>

#include "cli/terminal.h"

namespace morvane {

bool input_is_terminal()
{
    return _isatty(_fileno(stdin)) != 0;
}

bool error_output_is_terminal()
{
    return _isatty(_fileno(stderr)) != 0;
}

} // namespace morvane
