#include "launcher/launcher_link.h"

namespace morvane {

// The Windows program is started directly: its libraries are found beside it whatever the environment.
LauncherLink take_launcher_link()
{
    return {};
}

} // namespace morvane
