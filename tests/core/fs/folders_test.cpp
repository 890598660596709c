/*
 * Exercises the folder and file helpers on a scratch folder: creating folder chains, copying only
 * to a free name, telling an entry's own type from the type of what a link leads to, listing
 * folders, and doing all of these on paths past 260 characters. Helpers given a std::error_code
 * report failure there, while the others throw std::filesystem::filesystem_error, and the tests
 * check both forms.
 */
#include "core/fs/folders.h"

#include <algorithm>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "core/fs/atomic_file.h"
#include "core/fs/disk_space.h"
#include "core/fs/file_operations.h"
#include "core/fs/file_read.h"
#include "core/paths.h"
#include "tests/support/temp_dir.h"

namespace morvane {
namespace {

namespace fs = std::filesystem;

// Maps each listed name, as UTF-8, to its entry type, and fails the calling test if the listing
// reported an error.
std::map<std::string, EntryType> listing(const fs::path& folder)
{
    std::error_code error;
    std::map<std::string, EntryType> names;
    for (const auto& entry : list_folder(folder, error)) {
        names[path_to_utf8(entry.name)] = entry.type;
    }
    EXPECT_FALSE(error) << error.message();
    return names;
}

TEST(SafeMakedirs, CreatesChainsAcceptsExistingFoldersAndRejectsFiles)
{
    testing::TempDir dir;
    safe_makedirs(dir / "a" / "b" / "c");
    EXPECT_TRUE(fs::is_directory(dir / "a" / "b" / "c"));
    EXPECT_NO_THROW(safe_makedirs(dir / "a" / "b"));

    const auto file = dir.write_file("plain.txt", "x");
    // A file on the path, at its end or as a parent, makes the call throw.
    EXPECT_THROW(safe_makedirs(file), fs::filesystem_error);
    EXPECT_THROW(safe_makedirs(file / "below"), fs::filesystem_error);

    std::error_code error;
    // The error_code form reports the same failure instead of throwing.
    safe_makedirs(file / "below", error);
    EXPECT_TRUE(error);
    safe_makedirs(dir / "d" / "e", error);
    EXPECT_FALSE(error) << error.message();
    EXPECT_TRUE(is_folder(dir / "d" / "e", error));
}

TEST(CopyFileToFreeName, CopiesOnlyWhereNoFileIs)
{
    testing::TempDir dir;
    const auto source = dir.write_file("state.json", "new");
    const auto taken = dir.write_file("taken.json", "old");
    std::error_code error;
    EXPECT_TRUE(copy_file_to_free_name(source, dir / "copy.json", error));
    EXPECT_FALSE(error) << error.message();
    EXPECT_EQ(testing::read_file(dir / "copy.json"), "new");

    // An existing destination is left as it was, with false and an error; a missing source fails
    // the same way.
    EXPECT_FALSE(copy_file_to_free_name(source, taken, error));
    EXPECT_TRUE(error);
    EXPECT_EQ(testing::read_file(taken), "old");
    EXPECT_FALSE(copy_file_to_free_name(dir / "missing", dir / "other.json", error));
    EXPECT_TRUE(error);
}

TEST(EntryStatus, TellsEntriesFromWhatTheyLeadTo)
{
    testing::TempDir dir;
    const auto file = dir.write_file("file.dll", "abc");
    const auto folder = dir.make_dir("folder");
    std::error_code error;

    EXPECT_EQ(entry_type(file, error), EntryType::file);
    EXPECT_EQ(entry_type(folder, error), EntryType::folder);
    EXPECT_EQ(entry_type(dir / "missing", error), EntryType::missing);
    // Asking about a path below a missing folder gives missing without setting the error.
    EXPECT_EQ(target_type(dir / "missing" / "below", error), EntryType::missing);
    EXPECT_FALSE(error) << error.message();
    EXPECT_EQ(file_size_of(file, error), 3u);
    // The ".." path names the same file, so same_file compares the files reached rather than the
    // text.
    EXPECT_TRUE(same_file(file, dir / "folder" / ".." / "file.dll", error));
    EXPECT_FALSE(same_file(file, folder, error));
    EXPECT_FALSE(same_file(file, dir / "missing", error));
    EXPECT_FALSE(error) << error.message();

    if (!testing::symbolic_links_supported()) {
        GTEST_SKIP() << "symbolic links cannot be made here";
    }
    fs::create_directory_symlink(folder, dir / "to-folder");
    fs::create_symlink(dir / "gone", dir / "dangling");
    // entry_type describes the link itself and target_type what it leads to, and a link to nothing
    // still exists as an entry.
    EXPECT_EQ(entry_type(dir / "to-folder", error), EntryType::link);
    EXPECT_EQ(target_type(dir / "to-folder", error), EntryType::folder);
    EXPECT_EQ(entry_type(dir / "dangling", error), EntryType::link);
    EXPECT_EQ(target_type(dir / "dangling", error), EntryType::missing);
    EXPECT_TRUE(entry_exists(dir / "dangling", error));
    // Listing gives links as links and does not follow them.
    EXPECT_EQ(listing(dir.path()), (std::map<std::string, EntryType>{{"dangling", EntryType::link},
                                                                     {"file.dll", EntryType::file},
                                                                     {"folder", EntryType::folder},
                                                                     {"to-folder", EntryType::link}}));
    // A link to a folder goes without what it leads to.
    remove_tree_ignoring_errors(dir / "to-folder");
    EXPECT_EQ(entry_type(dir / "to-folder", error), EntryType::missing);
    EXPECT_EQ(entry_type(folder, error), EntryType::folder);
}

TEST(ListFolder, ReportsAFolderItCannotList)
{
    testing::TempDir dir;
    std::error_code error;
    // A folder that cannot be listed gives an empty list and sets the error, and is_empty_folder
    // answers false, so an empty list alone does not mean an empty folder.
    EXPECT_TRUE(list_folder(dir / "missing", error).empty());
    EXPECT_TRUE(error);
    EXPECT_FALSE(is_empty_folder(dir / "missing", error));
    EXPECT_TRUE(error);
}

// Game folders deep in a library, with the backup store below them, pass 260 characters: the limit of
// Windows file calls unless a path takes the extended-length form.
TEST(LongPaths, EveryFolderAndFileHelperWorksBeyond260Characters)
{
    testing::TempDir dir;
    // The two 150-character names alone take the path past 300 characters.
    const auto deep = dir / std::string(150, 'a') / std::string(150, 'b') / "Backup";
    ASSERT_GT(path_to_utf8(deep).size(), 300u);

    safe_makedirs(deep / "latest");
    // create_folder gives false for a folder that already exists.
    EXPECT_FALSE(create_folder(deep / "latest"));
    std::error_code error;
    EXPECT_TRUE(is_folder(deep / "latest", error));
    EXPECT_TRUE(is_empty_folder(deep / "latest", error));

    replace_file_atomically(deep / "manifest.json", "{}");
    // The second call replaces the file the first one wrote.
    replace_file_atomically(deep / "manifest.json", "{\"files\": 1}");
    EXPECT_EQ(read_regular_file(deep / "manifest.json"), "{\"files\": 1}");
    // {"files": 1} is 12 bytes.
    EXPECT_EQ(file_size_of(deep / "manifest.json", error), 12u);
    copy_file_replacing(deep / "manifest.json", deep / "latest" / "copy.json");
    copy_file_metadata(deep / "manifest.json", deep / "latest" / "copy.json");
    rename_path(deep / "latest" / "copy.json", deep / "latest" / "moved.json");
    EXPECT_TRUE(copy_file_to_free_name(deep / "manifest.json", deep / "latest" / "kept.json", error));
    // A hard link may not be possible here, so it is checked only when one was made, and it is
    // removed again so that the listings below stay the same.
    if (try_hard_link(deep / "manifest.json", deep / "linked.json")) {
        EXPECT_TRUE(same_file(deep / "manifest.json", deep / "linked.json", error));
        EXPECT_TRUE(remove_entry(deep / "linked.json", error));
    }
    EXPECT_EQ(listing(deep),
              (std::map<std::string, EntryType>{{"latest", EntryType::folder}, {"manifest.json", EntryType::file}}));
    EXPECT_EQ(listing(deep / "latest"),
              (std::map<std::string, EntryType>{{"kept.json", EntryType::file}, {"moved.json", EntryType::file}}));
    EXPECT_GT(free_disk_space(deep), 0u);
    EXPECT_FALSE(error) << error.message();

    // Errors name the path as the program knows it.
    try {
        // create_folder makes no missing parents, so this throws.
        create_folder(deep / "missing" / "below");
        ADD_FAILURE() << "a folder below a missing one was created";
    } catch (const fs::filesystem_error& failure) {
        EXPECT_EQ(failure.path1(), deep / "missing" / "below");
        EXPECT_EQ(std::string(failure.what()).find("\\\\?\\"), std::string::npos) << failure.what();
    }

    // Removing the top folder takes everything below it.
    remove_tree_ignoring_errors(dir / std::string(150, 'a'));
    EXPECT_EQ(entry_type(dir / std::string(150, 'a'), error), EntryType::missing);
}

} // namespace
} // namespace morvane
