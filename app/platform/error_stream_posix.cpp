#include "app/platform/error_stream.h"

namespace morvane {

void route_standard_error()
{
    // The error stream of a program started from a terminal or a desktop already leads somewhere.
}

} // namespace morvane
