/*
 * Checks extract_zip against archives that build_zip makes in memory and that are written into a
 * TempDir. Entry names that climb out with parent steps, or that carry an absolute, drive or UNC
 * prefix, dot components or characters Windows forbids, must land beneath the extraction folder in
 * a cleaned form. Further cases check three things: entries are written in archive order, so a
 * later entry with the same cleaned path replaces an earlier one; a folder entry whose name cleans
 * to nothing still creates the extraction folder; and extracted files take the extraction time and
 * none of the stored permission bits.
 */
#include "install/zip_extract.h"

#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"
#include "tests/support/zip_builder.h"

namespace morvane::testing {
namespace {

// One hostile name: label becomes the generated test's name, and stored_name goes into the archive
// exactly as given.
struct HostileNameCase {
    const char* label;
    std::string stored_name;
    std::string expected; // generic path below the extraction folder
};

class HostileEntryName : public ::testing::TestWithParam<HostileNameCase> {};

TEST_P(HostileEntryName, StaysBeneathTheExtractionFolder)
{
    TempDir workspace;
    const auto archive = workspace.write_file("archive.zip", build_zip({{GetParam().stored_name, "payload"}}));
    // The extraction folder sits three levels down, so a name that climbs two parents, such as
    // ../../x.dll, would land inside the workspace and be caught by the tree check below.
    const auto extract_dir = workspace / "a/b/out";

    extract_zip(archive, extract_dir);

    EXPECT_EQ(read_file(extract_dir / GetParam().expected), "payload");
    // Every path in the whole workspace must be the archive, one of the two parent folders, or
    // something under a/b/out, and any escaped file is printed by its relative path.
    for (const auto& [rel_path, content] : snapshot_tree(workspace.path())) {
        const bool expected_place =
            rel_path == "archive.zip" || rel_path == "a" || rel_path == "a/b" || rel_path.starts_with("a/b/out");
        EXPECT_TRUE(expected_place) << rel_path;
    }
}

// Traced from the rows: 'a/./b/../c' keeps b, so '..' is dropped rather than resolved. In 'dir.
// /x.dll. .', each component loses its trailing dots and spaces. Each of : < > | " ? * becomes one
// underscore, and '//server/share/dir/x.dll' loses its server and share components.
INSTANTIATE_TEST_SUITE_P(ZipExtract, HostileEntryName,
                         ::testing::Values(HostileNameCase{"ParentClimb", "../../x.dll", "x.dll"},
                                           HostileNameCase{"BackslashParentClimb", "..\\..\\sub\\x.dll", "sub/x.dll"},
                                           HostileNameCase{"Absolute", "/x.dll", "x.dll"},
                                           HostileNameCase{"DriveLetter", "C:\\x.dll", "x.dll"},
                                           HostileNameCase{"DriveRelative", "C:x.dll", "x.dll"},
                                           HostileNameCase{"UncPrefix", "\\\\server\\share\\x.dll", "x.dll"},
                                           HostileNameCase{"ForwardUncPrefix", "//server/share/dir/x.dll", "dir/x.dll"},
                                           HostileNameCase{"DotComponents", "a/./b/../c", "a/b/c"},
                                           HostileNameCase{"ManyDots", ".../x.dll", "x.dll"},
                                           HostileNameCase{"ForbiddenCharacters", "ab:c<d>e|f\"g?h*.txt",
                                                           "ab_c_d_e_f_g_h_.txt"},
                                           HostileNameCase{"TrailingDotsAndSpaces", "dir. /x.dll. .", "dir/x.dll"}),
                         [](const auto& info) { return std::string(info.param.label); });

// The backslash name dir\x.txt cleans to the same path as dir/x.txt, so 'second' surviving shows
// archive order is kept. The trailing slash makes empty/ a directory.
TEST(ZipExtract, EntriesAreWrittenInOrderAndLaterOnesReplaceEarlier)
{
    TempDir workspace;
    const auto archive =
        workspace.write_file("archive.zip", build_zip({{"dir\\x.txt", "first"}, {"empty/"}, {"dir/x.txt", "second"}}));
    extract_zip(archive, workspace / "out");
    EXPECT_EQ(read_file(workspace / "out/dir/x.txt"), "second");
    EXPECT_TRUE(fs::is_directory(workspace / "out/empty"));
}

TEST(ZipExtract, AFolderEntryWhoseNameCleansToNothingCreatesTheExtractionFolder)
{
    TempDir workspace;
    // '../' cleans to an empty name, so this folder entry can only produce the extraction folder
    // itself, which must be left empty.
    const auto archive = workspace.write_file("archive.zip", build_zip({{"../"}}));
    extract_zip(archive, workspace / "out");
    EXPECT_TRUE(fs::is_directory(workspace / "out"));
    EXPECT_TRUE(fs::is_empty(workspace / "out"));
}

TEST(ZipExtract, FilesCarryExtractionTimeAndNoStoredPermissions)
{
    TempDir workspace;
    ZipEntry entry{"tool.exe", "binary"};
    // A stored time far in the past and a mode with every execute bit set, so the checks below
    // show that both are ignored.
    entry.mtime = 978307200; // 2001-01-01
    entry.unix_mode = 0100777;
    const auto archive = workspace.write_file("archive.zip", build_zip({entry}));
    // Five seconds of slack before extraction; the file's write time must not be older than this.
    const auto before = fs::file_time_type::clock::now() - std::chrono::seconds(5);

    extract_zip(archive, workspace / "out");

    EXPECT_GE(fs::last_write_time(workspace / "out/tool.exe"), before);
    EXPECT_EQ(fs::status(workspace / "out/tool.exe").permissions() & fs::perms::owner_exec, fs::perms::none);
}

} // namespace
} // namespace morvane::testing
