// The Steam client's settings on Windows: whether it runs, from the process number it keeps in the
// registry, and its users' localconfig.vdf below the folder the registry names. These tests rewrite the
// client's registry values, so they run only under wine, in the lane's private prefix.
#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <string>

#include "core/fs/program_path.h"
#include "core/paths.h"
#include "steam/localconfig_files.h"
#include "steam/steam_running.h"
#include "tests/support/temp_dir.h"
#include "tests/windows/windows_test_support.h"

namespace morvane {
namespace {

using testing::import_registry;
using testing::runs_under_wine;
using testing::TempDir;

// Checked once, before any test of the suite rewrites the client's registry values.
class SteamSettingsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(runs_under_wine()) << "these tests rewrite the Steam client's registry values and run only "
                                          "under wine, in the Windows lane's own prefix";
    }
};

struct ActiveProcessCase {
    const char* name;
    // None deletes the key and writes nothing; 0 writes a pid of zero, as the client leaves after
    // exiting.
    std::optional<DWORD> pid; // none: no value at all
    bool running;
    // Makes gtest print only the row's name instead of its bytes.
    friend void PrintTo(const ActiveProcessCase& row, std::ostream* out) { *out << row.name; }
};

class SteamActiveProcess : public SteamSettingsTest, public ::testing::WithParamInterface<ActiveProcessCase> {};

TEST_P(SteamActiveProcess, NamesALiveProcessWhileTheClientRuns)
{
    // The leading minus deletes the whole key first, so a pid written by an earlier case cannot
    // linger.
    std::wstring entries = L"[-HKEY_CURRENT_USER\\Software\\Valve\\Steam\\ActiveProcess]\r\n";
    if (GetParam().pid) {
        wchar_t value[16];
        // A .reg dword takes exactly eight hex digits, so 0x7FFFFFF0 becomes 7ffffff0; 16
        // characters hold them and the null.
        swprintf(value, 16, L"%08lx", static_cast<unsigned long>(*GetParam().pid));
        entries += L"[HKEY_CURRENT_USER\\Software\\Valve\\Steam\\ActiveProcess]\r\n\"pid\"=dword:" +
                   std::wstring(value) + L"\r\n";
    }
    import_registry(entries);
    const auto running = find_running_steam();
    EXPECT_EQ(running.has_value(), GetParam().running);
    if (running) {
        // Only the Running case gets here, and its pid is this test's own process, which is live
        // by construction.
        EXPECT_EQ(running->pid, static_cast<long long>(::GetCurrentProcessId()));
        EXPECT_EQ(running->named_in, "HKEY_CURRENT_USER\\Software\\Valve\\Steam\\ActiveProcess\\pid");
    }
}

// GetCurrentProcessId is evaluated at instantiation, in the same process that then runs the tests.
INSTANTIATE_TEST_SUITE_P(Values, SteamActiveProcess,
                         ::testing::Values(ActiveProcessCase{"Running", ::GetCurrentProcessId(), true},
                                           ActiveProcessCase{"ExitedCleanly", 0, false},
                                           ActiveProcessCase{"NoProcessOfThatNumber", 0x7FFFFFF0, false},
                                           ActiveProcessCase{"NeverStarted", std::nullopt, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SteamSettingsTest, UsersAreFoundBelowTheRegistrysSteamFolder)
{
    TempDir tmp;
    const auto file = tmp.write_file("Steam/userdata/4242/config/localconfig.vdf", "\"UserLocalConfigStore\"\n{\n}\n");
    std::wstring steam = (tmp / "Steam").wstring();
    std::wstring escaped;
    // A .reg string needs each backslash doubled, so C:\x is written as C:\\x.
    for (const wchar_t c : steam) {
        escaped += c == L'\\' ? std::wstring(L"\\\\") : std::wstring(1, c);
    }
    import_registry(L"[HKEY_CURRENT_USER\\Software\\Valve\\Steam]\r\n\"SteamPath\"=\"" + escaped + L"\"\r\n");

    const auto users = find_localconfig_files(platform_steam_environment());
    // Exactly one user is expected, its id taken from the folder name below userdata.
    ASSERT_EQ(users.size(), 1U);
    EXPECT_EQ(users.front().user_id, "4242");
    EXPECT_TRUE(std::filesystem::equivalent(users.front().file, file));
}

TEST(RunningProgram, IsThisTestsOwnFile)
{
    const auto program = running_program_path();
    EXPECT_TRUE(program.is_absolute());
    // The running program is this test binary, so its name must match the build target's output
    // name.
    EXPECT_EQ(program.filename(), "windows_tests.exe");
}

} // namespace
} // namespace morvane
