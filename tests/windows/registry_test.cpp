// The registry reader against values that Windows' own reg.exe stored, and the Steam scan through the
// real registry. These tests rewrite the Steam client's registry values, so they run only under wine, in
// the lane's private prefix.
#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <string>

#include "core/paths.h"
#include "steam/registry.h"
#include "steam/steam_scan.h"
#include "tests/steam/steam_test_support.h"
#include "tests/support/temp_dir.h"
#include "tests/windows/windows_test_support.h"

namespace morvane {
namespace {

using testing::import_registry;
using testing::runs_under_wine;
using testing::TempDir;

// The UTF-16 text of UTF-8 text.
std::wstring wide(std::string_view utf8)
{
    return path_from_utf8(utf8).wstring();
}

void require_private_wine_prefix()
{
    ASSERT_TRUE(runs_under_wine()) << "these tests rewrite the Steam client's registry values and run only "
                                      "under wine, in the Windows lane's own prefix";
}

// A text as a .reg file writes it: quoted, with backslashes and quotes escaped.
std::wstring reg_text(std::wstring_view text)
{
    std::wstring quoted = L"\"";
    for (const wchar_t c : text) {
        if (c == L'\\' || c == L'"') {
            quoted += L'\\';
        }
        quoted += c;
    }
    return quoted + L"\"";
}

const std::string LONG_VALUE = "D:\\" + std::string(2000, 'x');

class RegistryReaderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        require_private_wine_prefix();
        // One import for every row: starting reg.exe costs far more than reading a value.
        const auto text = [](const wchar_t* name, std::wstring_view value) {
            return L"\"" + std::wstring(name) + L"\"=" + reg_text(value) + L"\r\n";
        };
        import_registry(L"[-HKEY_CURRENT_USER\\Software\\Morvane Lane Test]\r\n"
                        L"[HKEY_CURRENT_USER\\Software\\Morvane Lane Test]\r\n" +
                        text(L"Plain", L"C:\\Games\\Steam") +
                        text(L"Accented", L"C:\\Spiele\\J\u00F6rg's St\u00E9am \U0001F600") + text(L"Empty", L"") +
                        text(L"Long", wide(LONG_VALUE)) +
                        L"\"Number\"=dword:00000001\r\n"
                        L"\"Several\"=hex(7):61,00,00,00,62,00,00,00,00,00\r\n"
                        L"[-HKEY_LOCAL_MACHINE\\Software\\Morvane Lane Test]\r\n"
                        L"[HKEY_LOCAL_MACHINE\\Software\\Morvane Lane Test]\r\n" +
                        text(L"Machine", L"E:\\SteamLibrary"));
    }
};

struct ReadCase {
    const char* name;
    RegistryHive hive;
    const char* key;
    const char* value_name;
    std::optional<std::string> expected;
};

class RegistryRead : public RegistryReaderTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(RegistryRead, ReadsStringValuesOnly)
{
    const auto& row = GetParam();
    const auto registry = open_platform_registry();
    ASSERT_NE(registry, nullptr);
    EXPECT_EQ(registry->read_string(row.hive, row.key, row.value_name), row.expected);
}

constexpr auto USER = RegistryHive::current_user;
constexpr auto MACHINE = RegistryHive::local_machine;
constexpr const char* TEST_KEY = "Software\\Morvane Lane Test";

INSTANTIATE_TEST_SUITE_P(
    Values, RegistryRead,
    ::testing::Values(ReadCase{"Plain", USER, TEST_KEY, "Plain", "C:\\Games\\Steam"},
                      ReadCase{"NonAsciiAsUtf8", USER, TEST_KEY, "Accented",
                               "C:\\Spiele\\J\xC3\xB6rg's St\xC3\xA9"
                               "am \xF0\x9F\x98\x80"},
                      ReadCase{"Empty", USER, TEST_KEY, "Empty", ""},
                      ReadCase{"LongerThanAnyPath", USER, TEST_KEY, "Long", LONG_VALUE},
                      ReadCase{"ValueNameInOtherLetterCase", USER, TEST_KEY, "PLAIN", "C:\\Games\\Steam"},
                      ReadCase{"NumberIsNoText", USER, TEST_KEY, "Number", std::nullopt},
                      ReadCase{"SeveralTextsAreNoText", USER, TEST_KEY, "Several", std::nullopt},
                      ReadCase{"MissingValue", USER, TEST_KEY, "Missing", std::nullopt},
                      ReadCase{"MissingKey", USER, "Software\\Morvane Lane Test\\Missing", "Plain", std::nullopt},
                      ReadCase{"LocalMachine", MACHINE, TEST_KEY, "Machine", "E:\\SteamLibrary"},
                      ReadCase{"OtherHive", MACHINE, TEST_KEY, "Plain", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// The Steam client's three registry values, each set to a folder below the test's folder or left out.
// The 32-bit Steam client writes the local machine's value in the 32-bit registry view, which a 64-bit
// program finds below WOW6432Node.
struct SteamValues {
    std::optional<std::string> current_user;     // SteamPath
    std::optional<std::string> local_machine;    // InstallPath, 64-bit view
    std::optional<std::string> local_machine_32; // InstallPath, 32-bit view
};

void write_steam_values(const SteamValues& values, const fs::path& base)
{
    const auto value = [&](const std::string& folder) { return reg_text(wide(testing::with_tmp(folder, base))); };
    std::wstring entries = LR"([-HKEY_CURRENT_USER\Software\Valve\Steam]
[-HKEY_LOCAL_MACHINE\Software\Valve\Steam]
[-HKEY_LOCAL_MACHINE\Software\WOW6432Node\Valve\Steam]
)";
    if (values.current_user) {
        entries +=
            L"[HKEY_CURRENT_USER\\Software\\Valve\\Steam]\r\n\"SteamPath\"=" + value(*values.current_user) + L"\r\n";
    }
    if (values.local_machine) {
        entries += L"[HKEY_LOCAL_MACHINE\\Software\\Valve\\Steam]\r\n\"InstallPath\"=" + value(*values.local_machine) +
                   L"\r\n";
    }
    import_registry(entries);
    if (values.local_machine_32) {
        import_registry(L"[HKEY_LOCAL_MACHINE\\Software\\Valve\\Steam]\r\n\"InstallPath\"=" +
                            value(*values.local_machine_32),
                        L"32");
    }
}

struct SteamCase {
    const char* name;
    SteamValues values;     // "{tmp}" stands for the test's folder
    const char* steam_root; // below the test's folder, where the Steam client is found
};

class SteamThroughRegistry : public ::testing::TestWithParam<SteamCase> {
protected:
    static void SetUpTestSuite() { require_private_wine_prefix(); }
};

TEST_P(SteamThroughRegistry, FindsTheSteamFolderAndItsGames)
{
    const auto& row = GetParam();
    TempDir tmp;
    // The Steam folder holds RE2; a second library, listed as the client writes it (every backslash
    // doubled, other letter case), holds RE9.
    const auto steam = tmp / row.steam_root;
    const auto library = tmp.make_dir("Second Library");
    testing::write_file(steam / "steamapps" / "appmanifest_883710.acf", testing::app_manifest("883710", "RE2"));
    fs::create_directories(steam / "steamapps" / "common" / "RE2");
    testing::write_file(library / "steamapps" / "appmanifest_3764200.acf", testing::app_manifest("3764200", "RE9"));
    fs::create_directories(library / "steamapps" / "common" / "RE9");
    std::string listed = path_to_utf8(tmp / "SECOND LIBRARY");
    for (auto pos = listed.find('\\'); pos != std::string::npos; pos = listed.find('\\', pos + 2)) {
        listed.insert(pos, 1, '\\');
    }
    testing::write_file(steam / "steamapps" / "libraryfolders.vdf",
                        testing::library_file({path_to_utf8(steam), listed}));
    // Folders that would be found, had the scan taken a value it must pass over.
    fs::create_directories(tmp / "Stale" / "steamapps" / "common" / "RE2");
    write_steam_values(row.values, tmp.path());

    const auto environment = platform_steam_environment();
    ASSERT_NE(environment.registry, nullptr);
    const auto root = get_steam_path(environment);
    ASSERT_TRUE(root.has_value());
    EXPECT_TRUE(fs::equivalent(*root, steam)) << path_to_utf8(*root);
    EXPECT_EQ(path_to_utf8(*root).find('/'), std::string::npos) << path_to_utf8(*root);

    const auto games = detect_all_games(environment);
    ASSERT_EQ(games.size(), 6u);
    ASSERT_TRUE(games.front().second.has_value());
    EXPECT_EQ(*games.front().second, *root / "steamapps" / "common" / "RE2");
    ASSERT_TRUE(games.back().second.has_value());
    EXPECT_EQ(*games.back().second, normalize_path(tmp / "SECOND LIBRARY" / "steamapps" / "common" / "RE9"));
}

INSTANTIATE_TEST_SUITE_P(
    Values, SteamThroughRegistry,
    ::testing::Values(
        // The client writes its own value with forward slashes and in lower case.
        SteamCase{"CurrentUserValue", {"{tmp}/steam", "{tmp}/Stale", std::nullopt}, "steam"},
        SteamCase{"LocalMachineAfterAMissingFolder", {"{tmp}/Gone", "{tmp}/Steam", "{tmp}/Stale"}, "Steam"},
        SteamCase{"LocalMachine32BitView", {std::nullopt, std::nullopt, "{tmp}/Steam (x86)"}, "Steam (x86)"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace morvane
