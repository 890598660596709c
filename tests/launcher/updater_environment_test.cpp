// What the launcher changes in the environment it gives the updater, and what it keeps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launcher/updater_environment.h"

using namespace morvane;

namespace {

TEST(UpdaterEnvironmentTest, DropsTheLoadersVariablesAndAddsTheLaunchersOwnOnce)
{
    const std::vector<std::string> steam{
        "HOME=/home/deck",
        "LD_LIBRARY_PATH=/steam/pinned_libs_64:/usr/lib",
        "SYSTEM_LD_LIBRARY_PATH=/usr/lib",
        "LD_PRELOAD=/steam/gameoverlayrenderer.so",
        "MORVANE_LAUNCHER_FD=9",
        "LD_LIBRARY_PATH_EXTRA=kept",
        "MORVANE_LAUNCHER_PATH=/old/launcher",
        "EMPTY=",
        "NO_EQUALS_SIGN",
    };
    // With descriptor 5, the LD_LIBRARY_PATH and LD_PRELOAD entries and the old
    // MORVANE_LAUNCHER_FD and MORVANE_LAUNCHER_PATH entries are dropped. Names that only begin
    // alike, an empty value, and an entry without '=' are kept in order. The two launcher
    // variables are then appended once, at the end, from the arguments.
    EXPECT_EQ(updater_environment(steam, 5, "/opt/morvane-nightly-updater/morvane-nightly-updater"),
              (std::vector<std::string>{
                  "HOME=/home/deck",
                  "SYSTEM_LD_LIBRARY_PATH=/usr/lib",
                  "LD_LIBRARY_PATH_EXTRA=kept",
                  "EMPTY=",
                  "NO_EQUALS_SIGN",
                  "MORVANE_LAUNCHER_FD=5",
                  "MORVANE_LAUNCHER_PATH=/opt/morvane-nightly-updater/morvane-nightly-updater",
              }));
}

} // namespace
