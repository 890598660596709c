// A running Steam client found from its steam.pid files: the native and Snap clients' numbers name
// processes here; the Flatpak client's is its sandbox's own number, looked up through the processes'
// namespaces (a process folder like /proc's, written for the test).
#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <string>

#include "steam/steam_running.h"
#include "tests/support/temp_dir.h"

namespace morvane {
namespace {

using testing::TempDir;

const std::string FLATPAK_PID_FILE = "home/.var/app/com.valvesoftware.Steam/.steam/steam.pid";
// Beyond any pid_max the kernel allows, so no process has it.
const std::string NO_PROCESS = "2147480000";

std::string own_pid()
{
    return std::to_string(::getpid());
}

// A process below `processes`: its status and the .flatpak-info at its root.
void add_process(const TempDir& tmp, const std::string& pid, long long uid, const std::string& namespace_pids,
                 const std::string& flatpak_app)
{
    tmp.write_file("proc/" + pid + "/status", "Name:\tsteam\nUid:\t" + std::to_string(uid) + "\t" +
                                                  std::to_string(uid) + "\t0\t0\nNSpid:\t" + namespace_pids + "\n");
    tmp.write_file("proc/" + pid + "/root/.flatpak-info", "[Application]\nname=" + flatpak_app + "\nruntime=x\n");
}

struct RunningCase {
    const char* name;
    std::function<void(const TempDir&)> prepare;
    std::optional<std::string> named_in; // below the temporary folder; none when Steam is not running
    friend void PrintTo(const RunningCase& row, std::ostream* out) { *out << row.name; }
};

class SteamRunningTest : public ::testing::TestWithParam<RunningCase> {};

TEST_P(SteamRunningTest, IsFoundFromTheClientsPidFiles)
{
    TempDir tmp;
    tmp.make_dir("proc");
    GetParam().prepare(tmp);
    const auto running = find_running_steam(tmp / "home", tmp / "proc");
    if (GetParam().named_in) {
        ASSERT_TRUE(running.has_value());
        EXPECT_EQ(running->named_in, (tmp / *GetParam().named_in).string());
    } else {
        EXPECT_FALSE(running.has_value()) << running->named_in;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SteamRunningTest,
    ::testing::Values(
        RunningCase{"NoPidFile", [](const TempDir&) {}, std::nullopt},
        RunningCase{"NativeClientLive",
                    [](const TempDir& tmp) { tmp.write_file("home/.steam/steam.pid", own_pid() + "\n"); },
                    "home/.steam/steam.pid"},
        RunningCase{"SnapClientLive",
                    [](const TempDir& tmp) { tmp.write_file("home/snap/steam/common/.steam/steam.pid", own_pid()); },
                    "home/snap/steam/common/.steam/steam.pid"},
        RunningCase{"NativeClientGone", [](const TempDir& tmp) { tmp.write_file("home/.steam/steam.pid", NO_PROCESS); },
                    std::nullopt},
        RunningCase{"NotANumber",
                    [](const TempDir& tmp) { tmp.write_file("home/.steam/steam.pid", own_pid() + " 12\n"); },
                    std::nullopt},
        RunningCase{"FlatpakClientInItsSandbox",
                    [](const TempDir& tmp) {
                        tmp.write_file(FLATPAK_PID_FILE, "7\n");
                        add_process(tmp, "4242", ::getuid(), "4242\t7", "com.valvesoftware.Steam");
                    },
                    FLATPAK_PID_FILE},
        // The sandbox's number names some other process out here, or none: it is never looked up here.
        RunningCase{"FlatpakNumberIsNotThisNamespaces",
                    [](const TempDir& tmp) { tmp.write_file(FLATPAK_PID_FILE, own_pid()); }, std::nullopt},
        RunningCase{"FlatpakNumberInAnotherAppsSandbox",
                    [](const TempDir& tmp) {
                        tmp.write_file(FLATPAK_PID_FILE, "7");
                        add_process(tmp, "4242", ::getuid(), "4242\t7", "org.example.Browser");
                    },
                    std::nullopt},
        RunningCase{"FlatpakClientOfAnotherUser",
                    [](const TempDir& tmp) {
                        tmp.write_file(FLATPAK_PID_FILE, "7");
                        add_process(tmp, "4242", ::getuid() + 1, "4242\t7", "com.valvesoftware.Steam");
                    },
                    std::nullopt},
        RunningCase{"FlatpakSandboxWithoutTheNumber",
                    [](const TempDir& tmp) {
                        tmp.write_file(FLATPAK_PID_FILE, "7");
                        add_process(tmp, "4242", ::getuid(), "4242\t8", "com.valvesoftware.Steam");
                    },
                    std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SteamRunningTest, WithoutAHomeNothingIsKnown)
{
    EXPECT_FALSE(find_running_steam(std::nullopt, "/proc").has_value());
}

} // namespace
} // namespace morvane
