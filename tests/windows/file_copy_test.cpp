// Copies that keep the read-only attribute and the times, replacing existing files, read-only files
// replaced by a rename, and every file helper in folders whose paths pass 260 characters.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "core/fs/atomic_file.h"
#include "core/fs/file_operations.h"
#include "core/fs/folders.h"
#include "core/json/json_document.h"
#include "core/paths.h"
#include "install/staging/staging.h"
#include "tests/support/temp_dir.h"

namespace morvane {
namespace {

using testing::read_file;
using testing::TempDir;

struct FileTimes {
    FILETIME accessed{};
    FILETIME modified{};
};

FileTimes file_times(const fs::path& path)
{
    const HANDLE handle = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    FileTimes times;
    if (handle != INVALID_HANDLE_VALUE) {
        ::GetFileTime(handle, nullptr, &times.accessed, &times.modified);
        ::CloseHandle(handle);
    }
    return times;
}

// Sets both times to 2001-02-03 04:05:06 UTC, far from the time of any copy the test makes.
void set_old_times(const fs::path& path)
{
    SYSTEMTIME system_time{2001, 2, 6, 3, 4, 5, 6, 0};
    FILETIME old{};
    ::SystemTimeToFileTime(&system_time, &old);
    const HANDLE handle = ::CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(::SetFileTime(handle, nullptr, &old, &old));
    ::CloseHandle(handle);
}

bool same_time(const FILETIME& a, const FILETIME& b)
{
    return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}

bool is_read_only(const fs::path& path)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

void make_read_only(const fs::path& path)
{
    ASSERT_TRUE(::SetFileAttributesW(path.c_str(), ::GetFileAttributesW(path.c_str()) | FILE_ATTRIBUTE_READONLY));
}

struct CopyCase {
    const char* name;
    bool source_read_only;
    bool target_exists;
};

class CopyKeepsMetadata : public ::testing::TestWithParam<CopyCase> {};

TEST_P(CopyKeepsMetadata, ContentAttributeAndTimes)
{
    const auto& row = GetParam();
    TempDir dir;
    const auto source = dir.write_file("game/re2.dll", "new content");
    set_old_times(source);
    if (row.source_read_only) {
        make_read_only(source);
    }
    const auto target = dir / "Backup" / "Morvane-Updater" / "RE2" / "latest" / "re2.dll";
    if (row.target_exists) {
        dir.write_file(target.lexically_relative(dir.path()), "older and longer content");
    }

    copy_file_with_dirs(source, target);

    // Times first: reading a file may change its access time.
    const auto source_times = file_times(source);
    const auto target_times = file_times(target);
    EXPECT_TRUE(same_time(target_times.modified, source_times.modified));
    EXPECT_TRUE(same_time(target_times.accessed, source_times.accessed));
    EXPECT_EQ(is_read_only(target), row.source_read_only);
    EXPECT_EQ(read_file(target), "new content");
}

INSTANTIATE_TEST_SUITE_P(Cases, CopyKeepsMetadata,
                         ::testing::Values(CopyCase{"IntoANewFolderChain", false, false},
                                           CopyCase{"ReadOnlySource", true, false},
                                           CopyCase{"OverAnExistingFile", false, true},
                                           CopyCase{"ReadOnlySourceOverAnExistingFile", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FileCopy, ReadOnlyBackupsCanBeRemoved)
{
    TempDir dir;
    const auto backup = dir.write_file("latest/sub/re2.dll", "backup");
    make_read_only(backup);
    remove_tree_ignoring_errors(dir / "latest");
    EXPECT_FALSE(fs::exists(dir / "latest"));
}

// A read-only game file whose restore point holds a hard link of it: the rename replaces the game's
// name, and the restore point's name keeps the old content and the read-only attribute. The restore
// point lies inside the game folder, as the engine keeps it (wine finds a file by its id only below the
// folder it is asked from; Windows anywhere on the volume).
TEST(ReadOnlyReplace, TheOtherLinkOfTheReplacedFileStaysReadOnly)
{
    TempDir dir;
    const auto target = dir.write_file("game/re2.dll", "old content");
    const auto restore_point_copy = dir / "game" / "Backup" / "Morvane-Updater" / "RE2" / "latest" / "re2.dll";
    fs::create_directories(restore_point_copy.parent_path());
    ASSERT_TRUE(try_hard_link(target, restore_point_copy));
    make_read_only(target);
    const auto replacement = dir.write_file("game/.re2.dll.morvane-new", "new content");

    rename_replacing(replacement, target);

    EXPECT_EQ(read_file(target), "new content");
    EXPECT_FALSE(fs::exists(replacement));
    EXPECT_EQ(read_file(restore_point_copy), "old content");
    EXPECT_TRUE(is_read_only(restore_point_copy)) << "the attribute belongs to the old file, not to its name";
}

TEST(ReadOnlyReplace, AFailedReplaceLeavesTheTargetReadOnly)
{
    TempDir dir;
    const auto target = dir.write_file("game/re2.dll", "old content");
    make_read_only(target);

    EXPECT_THROW(rename_replacing(dir / "game" / "missing.dll", target), fs::filesystem_error);

    EXPECT_EQ(read_file(target), "old content");
    EXPECT_TRUE(is_read_only(target));
}

// A game folder that itself passes 260 characters, the limit of Windows file calls unless a path takes
// the extended-length form; its backup copies go further still.
TEST(LongPaths, EveryFileHelperWorksBeyond260Characters)
{
    TempDir dir;
    const auto game = dir / ("Some Long Folder Name" + std::string(150, 'x')) / std::string(120, 'y');
    const auto source = dir.write_file("package/bin/re2_framework.dll", "framework");
    const auto backup = game / "Backup" / "Morvane-Updater" / "RE2" / "latest" / "bin" / "re2_framework.dll";
    ASSERT_GT(path_to_utf8(backup).size(), 260u);

    copy_file_with_dirs(source, game / "bin" / "re2_framework.dll");
    copy_file_with_dirs(game / "bin" / "re2_framework.dll", backup);
    EXPECT_EQ(read_file(backup), "framework");

    const auto manifest = backup.parent_path().parent_path().parent_path() / "manifest.json";
    save_json_file(manifest, Json{{"game", "RE2"}});
    save_json_file(manifest, Json{{"game", "RE2"}, {"files", 1}});
    EXPECT_EQ(load_json_file(manifest, nullptr), (Json{{"game", "RE2"}, {"files", 1}}));

    EXPECT_EQ(list_all_files(game / "Backup"),
              (PathList{path_to_utf8(fs::path("Morvane-Updater") / "RE2" / "latest" / "bin" / "re2_framework.dll"),
                        path_to_utf8(fs::path("Morvane-Updater") / "RE2" / "manifest.json")}));

    ensure_clean_dir(game / "Backup");
    EXPECT_TRUE(list_all_files(game / "Backup").empty());
    remove_tree_ignoring_errors(game.parent_path());
    std::error_code error;
    EXPECT_EQ(entry_type(game.parent_path(), error), EntryType::missing);
}

} // namespace
} // namespace morvane
