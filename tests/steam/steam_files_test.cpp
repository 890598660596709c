// Reading libraryfolders.vdf and app manifests.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/paths.h"
#include "steam/steam_scan.h"
#include "tests/steam/steam_test_support.h"
#include "tests/support/temp_dir.h"

namespace morvane {
namespace {

using namespace std::string_literals;
using testing::TempDir;
using testing::with_tmp;

struct LibraryFileCase {
    std::string name;
    std::string vdf;                   // "{tmp}" stands for the temporary folder
    std::vector<std::string> folders;  // created below the temporary folder
    std::vector<std::string> expected; // below the temporary folder, in order
    friend void PrintTo(const LibraryFileCase& row, std::ostream* out) { *out << row.name; }
};

class LibraryFileTest : public ::testing::TestWithParam<LibraryFileCase> {};

TEST_P(LibraryFileTest, ListsExistingLibrariesInFileOrder)
{
    const auto& row = GetParam();
    TempDir tmp;
    for (const auto& folder : row.folders) {
        // Only these folders exist; any entry naming another folder is left out of the result.
        tmp.make_dir(path_from_utf8(folder));
    }
    // with_tmp turns each {tmp} into the temporary folder's path, so the file names real folders;
    // the returned path is what the parser reads.
    const auto vdf = tmp.write_file("libraryfolders.vdf", with_tmp(row.vdf, tmp.path()));

    std::vector<fs::path> expected;
    for (const auto& folder : row.expected) {
        // Expected paths go through normalize_path, the form the parser's results must already be
        // in to compare equal.
        expected.push_back(normalize_path(tmp / path_from_utf8(folder)));
    }
    // Comparing whole vectors checks order and repeats, not just which folders appear.
    EXPECT_EQ(parse_libraryfolders_vdf(vdf), expected);
}

// Keys match in any letter case, but only the whole word path. In InvalidUtf8Dropped the bad bytes
// are removed before matching, so "pa\xc0th" still reads as path and "b\x80" names folder b. The
// value of 1 << 20 = 1048576 letters names a folder that was never made, giving an empty list.
INSTANTIATE_TEST_SUITE_P(
    Cases, LibraryFileTest,
    ::testing::Values(
        LibraryFileCase{"KeyInAnyLetterCase",
                        "\"path\" \"{tmp}/a\"\n\"Path\" \"{tmp}/b\"\n\"PATH\" \"{tmp}/c\"",
                        {"a", "b", "c"},
                        {"a", "b", "c"}},
        LibraryFileCase{"ContentpathIsNotPath", "\"contentpath\" \"{tmp}/a\"\n\"path\" \"{tmp}/b\"", {"a", "b"}, {"b"}},
        LibraryFileCase{"EmptyValueContributesNothing", "\"path\" \"\"\n\"path\" \"{tmp}/a\"", {"a"}, {"a"}},
        LibraryFileCase{"DuplicatesKeptMissingFoldersLeftOut",
                        testing::library_file({"{tmp}/a", "{tmp}/gone", "{tmp}/a"}),
                        {"a"},
                        {"a", "a"}},
        // Here a backslash is part of a folder name, so the collapsed text must name that folder exactly.
        LibraryFileCase{"BackslashPairsCollapse",
                        R"("path" "{tmp}/one\\slash" "path" "{tmp}/two\\\\slashes" "path" "{tmp}/three\\\slashes")",
                        {R"(one\slash)", R"(two\\slashes)", R"(three\\slashes)"},
                        {R"(one\slash)", R"(two\\slashes)", R"(three\\slashes)"}},
        LibraryFileCase{"WhiteSpaceAndLineBreaksBetweenKeyAndValue",
                        "\"libraryfolders\" { \"0\" { \"path\"\n\t\t\n  \"{tmp}/a\" } }",
                        {"a"},
                        {"a"}},
        LibraryFileCase{"InvalidUtf8Dropped",
                        "\xff\xfe\"path\" \"{tmp}/caf\xc3\xa9\"\n\"pa\xc0th\" \"{tmp}/b\x80\"",
                        {"caf\xc3\xa9", "b"},
                        {"caf\xc3\xa9", "b"}},
        LibraryFileCase{"NoPathKeys", "\"libraryfolders\" { \"0\" { \"label\" \"x\" } }", {}, {}},
        // The system would read the name only up to the NUL byte and find "a".
        LibraryFileCase{"NulByteNamesNothing", "\"path\" \"{tmp}/a\0/b\""s, {"a"}, {}},
        LibraryFileCase{"VeryLongValueIsHarmless", "\"path\" \"" + std::string(1 << 20, 'a') + "\"", {}, {}}),
    [](const auto& info) { return info.param.name; });

// expected is empty when no usable installdir entry exists.
struct ManifestCase {
    std::string name;
    std::string manifest;
    std::optional<std::string> expected;
    friend void PrintTo(const ManifestCase& row, std::ostream* out) { *out << row.name; }
};

class ManifestTest : public ::testing::TestWithParam<ManifestCase> {};

TEST_P(ManifestTest, ReadsTheFirstInstallDirectory)
{
    TempDir tmp;
    // The file is named like a client manifest, though the parser is handed its path directly.
    const auto manifest = tmp.write_file("appmanifest_883710.acf", GetParam().manifest);
    EXPECT_EQ(parse_installdir_from_manifest(manifest), GetParam().expected);
}

// Unlike library files, backslash pairs are kept as written: "a\\b" gives a\\b. Empty values are
// skipped, so the first non-empty installdir is the one returned.
INSTANTIATE_TEST_SUITE_P(
    Cases, ManifestTest,
    ::testing::Values(ManifestCase{"FirstOfTwoEntries", "\"installdir\" \"First\"\n\"installdir\" \"Second\"", "First"},
                      ManifestCase{"ClientLayout", testing::app_manifest("883710", "Game Folder"), "Game Folder"},
                      ManifestCase{"CapitalKey", "\"InstallDir\"\t\t\"Game\"", "Game"},
                      ManifestCase{"BackslashesKeptAsWritten", R"("installdir" "a\\b")", R"(a\\b)"},
                      ManifestCase{"EmptyValueSkipped", "\"installdir\" \"\"\n\"installdir\" \"Later\"", "Later"},
                      ManifestCase{"InvalidUtf8Dropped", "\"installdir\" \"Ga\xffme\"", "Game"},
                      ManifestCase{"NoEntry", "\"AppState\" { \"name\" \"Game\" }", std::nullopt}),
    [](const auto& info) { return info.param.name; });

// Neither a missing path nor a folder where a file belongs raises an error: each gives an empty
// list and no install folder.
TEST(SteamFilesTest, MissingFilesAndFoldersInTheirPlaceYieldNothing)
{
    TempDir tmp;
    tmp.make_dir("folder");
    for (const auto& path : {tmp / "missing", tmp / "folder"}) {
        EXPECT_TRUE(parse_libraryfolders_vdf(path).empty()) << path;
        EXPECT_EQ(parse_installdir_from_manifest(path), std::nullopt) << path;
    }
}

} // namespace
} // namespace morvane
