/*
 * Tests for the staging helpers, which are used between extracting a downloaded package and
 * copying it into a game folder. list_all_files is checked for its sort order, for skipping
 * folders and for paths relative to the root it is given. resolve_effective_source_root is checked
 * against archives built in memory and unpacked with extract_zip, to show when one wrapping folder
 * is looked through. The last tests cover copy_file_with_dirs, ensure_clean_dir and the game's
 * Backup folder.
 */
#include "install/staging/staging.h"

#include <sys/stat.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/paths.h"
#include "install/archive/zip_extract.h"
#include "tests/support/temp_dir.h"
#include "tests/support/zip_builder.h"

namespace morvane::testing {
namespace {

// Expected listings are written with forward slashes; this turns each into the platform's form, as
// list_all_files returns it, and keeps each name UTF-8 by going through path_from_utf8 and
// path_to_utf8.
PathList native_paths(const std::vector<std::string>& generic_paths)
{
    PathList paths;
    for (const auto& generic : generic_paths) {
        paths.push_back(path_to_utf8(path_from_utf8(generic).make_preferred()));
    }
    return paths;
}

// label names the instantiated test, files are created under a fresh root, and expected is the
// listing in generic form.
struct ListingCase {
    const char* label;
    std::vector<std::string> files;
    std::vector<std::string> expected;
};

class ListingOrder : public ::testing::TestWithParam<ListingCase> {};

TEST_P(ListingOrder, SortsLowerCasedPathsByCodePoint)
{
    TempDir root;
    for (const auto& file : GetParam().files) {
        // Each file holds its own path as content, so every file in a case is distinct.
        root.write_file(path_from_utf8(file), file);
    }
    EXPECT_EQ(list_all_files(root.path()), native_paths(GetParam().expected));
}

// Every expectation follows from comparing lower-cased paths one code point at a time: "." (0x2E)
// sorts before "/" (0x2F), which sorts before "0" (0x30) and "_" (0x5F), while "\" (0x5C) sorts
// after the digits, so the separator cases differ by platform.
const std::vector<ListingCase> LISTING_CASES = {
    {"IgnoresCase", {"b.txt", "A.txt", "sub/c.txt"}, {"A.txt", "b.txt", "sub/c.txt"}},
    // "." < separator < "_" with either separator.
    {"SeparatorIsAnOrdinaryCharacter", {"a_b.txt", "a/b.txt", "a.txt"}, {"a.txt", "a/b.txt", "a_b.txt"}},
#ifdef _WIN32
    {"BackslashSortsAfterDigits", {"a/b.txt", "a0.txt"}, {"a0.txt", "a/b.txt"}},
#else
    {"SlashSortsBeforeDigits", {"a0.txt", "a/b.txt"}, {"a/b.txt", "a0.txt"}},
#endif
    {"NonAsciiAfterAscii", {"\xc3\xa9.txt", "z.txt"}, {"z.txt", "\xc3\xa9.txt"}},
    {"DeepTree", {"x/y/z/deep.txt", "x/top.txt"}, {"x/top.txt", "x/y/z/deep.txt"}},
};

// Each case's label becomes the test name, so labels must be unique and valid as test-name
// identifiers.
INSTANTIATE_TEST_SUITE_P(Staging, ListingOrder, ::testing::ValuesIn(LISTING_CASES),
                         [](const auto& info) { return std::string(info.param.label); });

// A tree that holds only folders lists as empty, and a root that does not exist lists as empty
// rather than throwing.
TEST(Staging, ListingSkipsFoldersAndMissingRoots)
{
    TempDir root;
    root.make_dir("empty/inner");
    EXPECT_TRUE(list_all_files(root.path()).empty());
    EXPECT_TRUE(list_all_files(root / "missing").empty());
}

TEST(Staging, ListingIsRelativeWithOrWithoutATrailingSeparator)
{
    TempDir root;
    root.write_file("sub/a.txt", "a");
    EXPECT_EQ(list_all_files(root.path()), native_paths({"sub/a.txt"}));
    // root / "" appends a trailing separator, and the listing must still be relative: "sub/a.txt",
    // with no leading separator.
    EXPECT_EQ(list_all_files(root / ""), native_paths({"sub/a.txt"}));
}

struct SourceRootCase {
    const char* label;
    std::vector<ZipEntry> entries;
    // expected_files is the listing of whatever folder is resolved as the root.
    std::string expected_root; // below the extraction folder; "" for the folder itself
    std::vector<std::string> expected_files;
};

class EffectiveSourceRoot : public ::testing::TestWithParam<SourceRootCase> {};

TEST_P(EffectiveSourceRoot, UnwrapsOneLoneTopLevelFolder)
{
    TempDir workspace;
    const auto archive = workspace.write_file("package.zip", build_zip(GetParam().entries));
    const auto extract_dir = workspace / "extracted";
    extract_zip(archive, extract_dir);

    const auto root = resolve_effective_source_root(extract_dir);
    // An empty expected_root means no folder was looked through, so the root is the extraction
    // folder itself.
    EXPECT_EQ(root, GetParam().expected_root.empty() ? extract_dir : extract_dir / GetParam().expected_root);
    EXPECT_EQ(list_all_files(root), native_paths(GetParam().expected_files));
}

// Only a folder that stands alone at the top and contains files is looked through, and only one
// level deep. A file beside the folder, a second folder, a folder holding only empty folders, or
// no entries at all leave the extraction folder as the root.
INSTANTIATE_TEST_SUITE_P(
    Staging, EffectiveSourceRoot,
    ::testing::Values(SourceRootCase{"SingleFolder", {{"pkg/a.txt"}, {"pkg/sub/b.txt"}}, "pkg", {"a.txt", "sub/b.txt"}},
                      SourceRootCase{"OnlyOneLevelUnwrapped", {{"pkg/inner/x.txt"}}, "pkg", {"inner/x.txt"}},
                      SourceRootCase{"FileBesideFolder", {{"f.txt"}, {"d/x.txt"}}, "", {"d/x.txt", "f.txt"}},
                      SourceRootCase{"TwoFolders", {{"a/x.txt"}, {"b/y.txt"}}, "", {"a/x.txt", "b/y.txt"}},
                      SourceRootCase{"FolderOfEmptyFolders", {{"pkg/"}, {"pkg/empty/"}}, "", {}},
                      SourceRootCase{"NoEntries", {}, "", {}}),
    [](const auto& info) { return std::string(info.param.label); });

// An archive with no entries creates no extraction folder, which is why the NoEntries case above
// can only give an empty listing.
TEST(Staging, ArchiveWithoutEntriesCreatesNoExtractionFolder)
{
    TempDir workspace;
    const auto archive = workspace.write_file("empty.zip", build_zip({}));
    extract_zip(archive, workspace / "extracted");
    EXPECT_FALSE(fs::exists(workspace / "extracted"));
}

TEST(Staging, CopyCreatesTheFolderChainAndKeepsTimesAndPermissions)
{
    TempDir workspace;
    const auto source = workspace.write_file("source.dll", "new");
    // A read-only mode that differs from the default, so the copy has to carry it over rather than
    // get it by chance.
    fs::permissions(source, fs::perms::owner_read | fs::perms::group_read);
    // The time is moved back 400 days so that a fresh copy cannot end up with the same write time
    // by chance.
    const auto old_time = fs::last_write_time(source) - std::chrono::hours(24 * 400);
    fs::last_write_time(source, old_time);
    const auto target = workspace.write_file("deep/chain/target.dll", "old content");
    // The target path is known, but its folders are removed, so the copy has to create deep/chain
    // itself.
    fs::remove_all(workspace / "deep");

    copy_file_with_dirs(source, target);
    // The access times first: reading the copy may update its own.
#ifndef _WIN32
    struct stat source_status {};
    struct stat target_status {};
    ASSERT_EQ(::stat(source.c_str(), &source_status), 0);
    ASSERT_EQ(::stat(target.c_str(), &target_status), 0);
    // st_atim exists only on POSIX systems, so the access-time checks are left out on Windows.
    EXPECT_EQ(target_status.st_atim.tv_sec, source_status.st_atim.tv_sec);
    EXPECT_EQ(target_status.st_atim.tv_nsec, source_status.st_atim.tv_nsec);
#endif
    EXPECT_EQ(read_file(target), "new");
    EXPECT_EQ(fs::last_write_time(target), old_time);
    EXPECT_EQ(fs::status(target).permissions(), fs::status(source).permissions());

    const auto replacement = workspace.write_file("replacement.dll", "newer");
    // The target now has the source's read-only mode, so the copy must be able to replace a file
    // that cannot be written to.
    copy_file_with_dirs(replacement, target);
    EXPECT_EQ(read_file(target), "newer");
}

TEST(Staging, EnsureCleanDirEmptiesOrCreatesTheFolder)
{
    TempDir workspace;
    workspace.write_file("latest/a/b.dll", "x");
    workspace.write_file("latest/c.dll", "x");
    // The nested contents are removed, but the folder itself stays.
    ensure_clean_dir(workspace / "latest");
    EXPECT_TRUE(fs::is_directory(workspace / "latest"));
    EXPECT_TRUE(fs::is_empty(workspace / "latest"));

    // A missing chain of folders is created.
    ensure_clean_dir(workspace / "new/chain");
    EXPECT_TRUE(fs::is_directory(workspace / "new/chain"));

    workspace.write_file("file", "x");
    // A regular file at the path is not replaced: the call throws.
    EXPECT_THROW(ensure_clean_dir(workspace / "file"), fs::filesystem_error);
}

TEST(Staging, GameBackupFolder)
{
    TempDir game;
    // get_game_backup_dir only computes the path and creates nothing. ensure_game_backup_dir
    // creates the folder, returns the same path, and can be called again on an existing folder.
    EXPECT_EQ(get_game_backup_dir(game.path()), game / "Backup");
    EXPECT_FALSE(fs::exists(game / "Backup"));
    EXPECT_EQ(ensure_game_backup_dir(game.path()), game / "Backup");
    EXPECT_TRUE(fs::is_directory(game / "Backup"));
    EXPECT_EQ(ensure_game_backup_dir(game.path()), game / "Backup");
}

} // namespace
} // namespace morvane::testing
