// Finding the Steam folder, the library list and the games' folders.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "core/catalogue.h"
#include "core/paths.h"
#include "steam/steam_scan.h"
#include "tests/steam/steam_test_support.h"
#include "tests/support/temp_dir.h"

namespace morvane {
namespace {

using testing::app_manifest;
using testing::library_file;
using testing::TempDir;
using testing::with_tmp;

// One registry lookup's three parts. The defaulted <=> orders slots field by field, which std::map
// needs to use them as keys.
struct RegistrySlot {
    RegistryHive hive;
    std::string key;
    std::string value_name;
    auto operator<=>(const RegistrySlot&) const = default;
};

// CurrentUser is read first, then LOCAL_MACHINE, then LOCAL_MACHINE_32, as the fallback rows below
// show. A slot counts only if its value names an existing folder.
const RegistrySlot CURRENT_USER{RegistryHive::current_user, "Software\\Valve\\Steam", "SteamPath"};
const RegistrySlot LOCAL_MACHINE{RegistryHive::local_machine, "Software\\Valve\\Steam", "InstallPath"};
const RegistrySlot LOCAL_MACHINE_32{RegistryHive::local_machine, "SOFTWARE\\WOW6432Node\\Valve\\Steam", "InstallPath"};

// Answers registry reads from a fixed map: a slot in the map gives its string, and any other slot
// reads as absent.
class ScriptedRegistry : public RegistryReader {
public:
    explicit ScriptedRegistry(std::map<RegistrySlot, std::string> values) : values_(std::move(values)) {}

    std::optional<std::string> read_string(RegistryHive hive, std::string_view key,
                                           std::string_view value_name) const override
    {
        // All three parts must match exactly, letter case included, since the map compares
        // std::string values.
        const auto found = values_.find({hive, std::string(key), std::string(value_name)});
        return found == values_.end() ? std::nullopt : std::optional<std::string>(found->second);
    }

private:
    std::map<RegistrySlot, std::string> values_;
};

// Every game key in catalogue order, with the folders of `found` (below `base`) and none for the rest.
DetectedPaths expected_games(const fs::path& base, const std::map<std::string, std::string>& found)
{
    // Gives one entry per GAME_KEYS key, so a game the scan misses still appears, with no folder.
    // For example, found {RE2: "X"} gives RE2 -> normalize_path(base/X) and nullopt for every
    // other key.
    DetectedPaths expected;
    for (const auto key : GAME_KEYS) {
        const auto folder = found.find(std::string(key));
        expected.emplace_back(std::string(key), folder == found.end()
                                                    ? std::nullopt
                                                    : std::optional(normalize_path(base / folder->second)));
    }
    return expected;
}

// Gives the folders below base, normalised and in the given order, to compare with a library list.
std::vector<fs::path> below(const fs::path& base, const std::vector<std::string>& folders)
{
    std::vector<fs::path> paths;
    for (const auto& folder : folders) {
        paths.push_back(normalize_path(base / folder));
    }
    return paths;
}

struct ScanCase {
    std::string name;
    std::map<RegistrySlot, std::string> registry;      // "{tmp}" stands for the temporary folder
    std::map<std::string, std::string> files;          // path below the temporary folder -> content
    std::vector<std::string> folders;                  // created below the temporary folder
    std::vector<std::string> expected_libraries;       // below the temporary folder, in order
    std::map<std::string, std::string> expected_games; // game key -> folder below the temporary folder
    friend void PrintTo(const ScanCase& row, std::ostream* out) { *out << row.name; }
};

class ScanTest : public ::testing::TestWithParam<ScanCase> {};

TEST_P(ScanTest, FindsLibrariesAndGames)
{
    const auto& row = GetParam();
    TempDir tmp;
    for (const auto& folder : row.folders) {
        tmp.make_dir(folder);
    }
    for (const auto& [path, content] : row.files) {
        tmp.write_file(path, with_tmp(content, tmp.path()));
    }
    std::map<RegistrySlot, std::string> values;
    for (const auto& [slot, value] : row.registry) {
        // Registry values get the same {tmp} substitution as file contents.
        values[slot] = with_tmp(value, tmp.path());
    }
    // The home roots part is left empty, so only the scripted registry can name the Steam folder.
    const SteamEnvironment environment{std::make_shared<ScriptedRegistry>(values), {}};

    // Unlike parse_libraryfolders_vdf, which keeps repeats, this list drops a folder already
    // listed. In FirstQualifyingLibraryWins the missing Gone and the second LibA go, leaving
    // Steam, LibA, LibB.
    EXPECT_EQ(get_library_paths(environment), below(tmp.path(), row.expected_libraries));
    // RE3 comes from LibB because Steam's manifest for it names a folder that does not exist. RE8
    // gets no folder although Outside exists, since "../../../Outside" leads out of common.
    EXPECT_EQ(detect_all_games(environment), expected_games(tmp.path(), row.expected_games));
}

// "{tmp}//Steam/./" normalises to {tmp}/Steam, and the made folder "steam" adds no second library.
// LOCAL_MACHINE's Other is ignored because the current user value already names a folder. A
// missing folder, an empty value or a value naming a file each pass on to the next slot.
// NoRegistryValues finds nothing despite the installed tree. FoldersWhereFilesBelong shows that
// directories bearing the library file's or a manifest's name are passed over while RE9 is still
// found.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScanTest,
    ::testing::Values(
        // The library file repeats the Steam folder in other letter case; the registry's spelling stands first.
        ScanCase{"CurrentUserValueNormalisedAndFirst",
                 {{CURRENT_USER, "{tmp}//Steam/./"}, {LOCAL_MACHINE, "{tmp}/Other"}},
                 {{"Steam/steamapps/libraryfolders.vdf", library_file({"{tmp}/steam", "{tmp}/Steam", "{tmp}/Lib"})},
                  {"Steam/steamapps/appmanifest_883710.acf", app_manifest("883710", "RE2 Game")}},
                 {"Steam/steamapps/common/RE2 Game", "steam", "Lib", "Other"},
                 {"Steam", "Lib"},
                 {{"RE2", "Steam/steamapps/common/RE2 Game"}}},
        ScanCase{"MissingCurrentUserFolderFallsThrough",
                 {{CURRENT_USER, "{tmp}/Gone"}, {LOCAL_MACHINE, "{tmp}/Steam"}, {LOCAL_MACHINE_32, "{tmp}/Other"}},
                 {{"Steam/steamapps/appmanifest_952060.acf", app_manifest("952060", "RE3")}},
                 {"Steam/steamapps/common/RE3", "Other"},
                 {"Steam"},
                 {{"RE3", "Steam/steamapps/common/RE3"}}},
        ScanCase{"EmptyValueAndFileFallThroughToWow6432Node",
                 {{CURRENT_USER, ""}, {LOCAL_MACHINE, "{tmp}/steam.exe"}, {LOCAL_MACHINE_32, "{tmp}/Steam"}},
                 {{"steam.exe", "binary"}},
                 {"Steam"},
                 {"Steam"},
                 {}},
        ScanCase{"NoRegistryValues",
                 {},
                 {{"Steam/steamapps/appmanifest_883710.acf", app_manifest("883710", "RE2")}},
                 {"Steam/steamapps/common/RE2"},
                 {},
                 {}},
        // RE2 sits in two libraries; RE3's first manifest names a missing folder; RE4's manifest records
        // nothing; RE7 is in the Steam folder and a library; RE8's manifest names a folder outside "common".
        ScanCase{"FirstQualifyingLibraryWins",
                 {{CURRENT_USER, "{tmp}/Steam"}},
                 {{"Steam/steamapps/libraryfolders.vdf",
                   library_file({"{tmp}/Steam", "{tmp}/LibA", "{tmp}/Gone", "{tmp}/LibA", "{tmp}/LibB"})},
                  {"LibA/steamapps/appmanifest_883710.acf", app_manifest("883710", "RE2")},
                  {"LibB/steamapps/appmanifest_883710.acf", app_manifest("883710", "RE2")},
                  {"Steam/steamapps/appmanifest_952060.acf", app_manifest("952060", "Removed")},
                  {"LibB/steamapps/appmanifest_952060.acf", app_manifest("952060", "RE3")},
                  {"Steam/steamapps/appmanifest_2050650.acf", "\"AppState\" { \"name\" \"RE4\" }"},
                  {"Steam/steamapps/appmanifest_418370.acf", app_manifest("418370", "RE7")},
                  {"LibA/steamapps/appmanifest_418370.acf", app_manifest("418370", "RE7")},
                  {"Steam/steamapps/appmanifest_1196590.acf", app_manifest("1196590", "../../../Outside")}},
                 {"LibA/steamapps/common/RE2", "LibB/steamapps/common/RE2", "LibB/steamapps/common/RE3",
                  "Steam/steamapps/common/RE4", "Steam/steamapps/common/RE7", "LibA/steamapps/common/RE7", "Outside"},
                 {"Steam", "LibA", "LibB"},
                 {{"RE2", "LibA/steamapps/common/RE2"},
                  {"RE3", "LibB/steamapps/common/RE3"},
                  {"RE7", "Steam/steamapps/common/RE7"}}},
        ScanCase{"FoldersWhereFilesBelong",
                 {{CURRENT_USER, "{tmp}/Steam"}},
                 {{"Steam/steamapps/appmanifest_3764200.acf", app_manifest("3764200", "RE9")}},
                 {"Steam/steamapps/libraryfolders.vdf", "Steam/steamapps/appmanifest_883710.acf",
                  "Steam/steamapps/common/RE9"},
                 {"Steam"},
                 {{"RE9", "Steam/steamapps/common/RE9"}}}),
    [](const auto& info) { return info.param.name; });

// A Steam tree with RE2 installed in the Steam folder at `steam`.
void install_re2(const fs::path& steam)
{
    // Writes the manifest and makes the folder it names, both of which the scan needs to report
    // RE2.
    testing::write_file(steam / "steamapps" / "appmanifest_883710.acf", app_manifest("883710", "RE2"));
    fs::create_directories(steam / "steamapps" / "common" / "RE2");
}

// With no registry and no fallback roots, the scan has nowhere to look, so the RE2 installed in
// the temporary folder is not found and every game has no folder.
TEST(SteamScanTest, WithoutRegistryOrFallbackFoldersNothingIsFound)
{
    TempDir tmp;
    install_re2(tmp / "Steam");
    EXPECT_EQ(detect_all_games(SteamEnvironment{}), expected_games(tmp.path(), {}));
}

struct HomeCase {
    std::string name;
    std::vector<std::string> steam_folders; // below the home folder, each holding RE2
    std::optional<std::string> expected_root;
    std::vector<std::string> library_lists = {}; // those that also hold a libraryfolders.vdf listing themselves
    std::vector<std::string> empty_folders = {}; // left behind, holding nothing
    friend void PrintTo(const HomeCase& row, std::ostream* out) { *out << row.name; }
};

class HomeSteamRootTest : public ::testing::TestWithParam<HomeCase> {};

TEST_P(HomeSteamRootTest, FirstExistingFolderWithALibraryIsTheSteamRoot)
{
    const auto& row = GetParam();
    TempDir tmp;
    // home is the temporary folder with links resolved; every folder made and every expected path
    // is built from it.
    const auto home = fs::canonical(tmp.path());
    for (const auto& folder : row.steam_folders) {
        install_re2(home / folder);
    }
    for (const auto& folder : row.library_lists) {
        // Each listed folder's library file names that folder itself.
        testing::write_file(home / folder / "steamapps/libraryfolders.vdf",
                            library_file({path_to_utf8(home / folder)}));
    }
    for (const auto& folder : row.empty_folders) {
        fs::create_directories(home / folder);
    }
    // With no registry, candidate roots come only from home_steam_roots, in its order.
    const SteamEnvironment environment{nullptr, home_steam_roots(home)};

    std::map<std::string, std::string> found;
    if (row.expected_root) {
        EXPECT_EQ(get_steam_path(environment), normalize_path(home / *row.expected_root));
        // RE2 is expected only below the chosen root, even when other candidates also hold it.
        found["RE2"] = *row.expected_root + "/steamapps/common/RE2";
    } else {
        EXPECT_EQ(get_steam_path(environment), std::nullopt);
    }
    EXPECT_EQ(detect_all_games(environment), expected_games(home, found));
}

// Without library files the first existing candidate wins, in the order .steam/steam,
// .local/share/Steam, the Flatpak folder, then the Snap folder, and ".steam/other" is never a
// candidate. A candidate holding a library file beats earlier ones without one, even an empty
// leftover. Of two with library files, the earlier one wins.
INSTANTIATE_TEST_SUITE_P(
    Cases, HomeSteamRootTest,
    ::testing::Values(
        HomeCase{"NativeLinkFolderFirst",
                 {".steam/steam", ".local/share/Steam", ".var/app/com.valvesoftware.Steam/.local/share/Steam"},
                 ".steam/steam"},
        HomeCase{"NativeFolderSecond",
                 {".local/share/Steam", ".var/app/com.valvesoftware.Steam/.local/share/Steam"},
                 ".local/share/Steam"},
        HomeCase{"FlatpakFolderLast",
                 {".var/app/com.valvesoftware.Steam/.local/share/Steam"},
                 ".var/app/com.valvesoftware.Steam/.local/share/Steam"},
        HomeCase{
            "SnapFolderAfterFlatpak", {"snap/steam/common/.local/share/Steam"}, "snap/steam/common/.local/share/Steam"},
        HomeCase{"NoSteamFolder", {".steam/other"}, std::nullopt},
        HomeCase{"AFolderWithALibraryBeatsAnEmptyLeftover",
                 {".var/app/com.valvesoftware.Steam/.local/share/Steam"},
                 ".var/app/com.valvesoftware.Steam/.local/share/Steam",
                 {".var/app/com.valvesoftware.Steam/.local/share/Steam"},
                 {".local/share/Steam"}},
        HomeCase{"AFolderWithALibraryBeatsAnEarlierOneWithout",
                 {".local/share/Steam", "snap/steam/common/.local/share/Steam"},
                 "snap/steam/common/.local/share/Steam",
                 {"snap/steam/common/.local/share/Steam"}},
        HomeCase{"OfTwoWithALibraryTheFirst",
                 {".local/share/Steam", ".var/app/com.valvesoftware.Steam/.local/share/Steam"},
                 ".local/share/Steam",
                 {".local/share/Steam", ".var/app/com.valvesoftware.Steam/.local/share/Steam"}}),
    [](const auto& info) { return info.param.name; });

#ifndef _WIN32
// The native Linux client links ~/.steam/steam to its real folder; Windows has no such link.
TEST(SteamScanTest, LinkedSteamFolderAndItsLibraryEntryAreOneLibrary)
{
    TempDir tmp;
    const auto home = fs::canonical(tmp.path());
    const auto real_root = home / ".local/share/Steam";
    install_re2(real_root);
    testing::write_file(real_root / "steamapps/libraryfolders.vdf", library_file({path_to_utf8(real_root)}));
    fs::create_directories(home / ".steam");
    // ~/.steam/steam, the first candidate, is a link to real_root, while the library file names
    // real_root itself.
    fs::create_directory_symlink(real_root, home / ".steam/steam");
    const SteamEnvironment environment{nullptr, home_steam_roots(home)};

    // Both names lead to one folder, so a single library is listed, under the real path rather
    // than the link's.
    EXPECT_EQ(get_library_paths(environment), std::vector{real_root});
    EXPECT_EQ(detect_all_games(environment), expected_games(real_root, {{"RE2", "steamapps/common/RE2"}}));
}
#endif

} // namespace
} // namespace morvane
