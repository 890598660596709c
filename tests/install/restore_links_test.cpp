// Installs and restores share one link rule: neither follows a link out of the game folder (a restore
// not out of its backups either), and both refuse before anything changes.
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "core/paths.h"
#include "install/nightly_install.h"
#include "install/nightly_restore.h"
#include "install/renderer_install.h"
#include "install/renderer_restore.h"
#include "install/transaction/game_folder_lock.h"
#include "install/transaction/recovery.h"
#include "tests/install/install_fixture.h"

namespace morvane::testing {
namespace {

const std::string KEY_DIR = "Backup/Morvane-Updater/RE4";
const std::string OUTSIDE = "The restore manifest lists a path outside the game folder: ";

struct LinkCase {
    std::string name;
    std::string link;   // relative path of the link to the outside folder
    std::string member; // the manifest list naming the path
    std::string path;   // generic relative path through the link
};

void PrintTo(const LinkCase& link_case, std::ostream* out)
{
    *out << link_case.name;
}

class RestoreThroughLink : public InstallTest, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(RestoreThroughLink, IsRefusedBeforeAnyFileChanges)
{
    if (!symbolic_links_supported()) {
        GTEST_SKIP() << "this system does not let the test make symbolic links";
    }
    const auto outside = workspace_.make_dir("outside");
    write_file(outside / "a.dll", "not the game's");
    write_file(outside / "n.dll", "not the game's");
    write_game_files({{"a.dll", "installed"}, {KEY_DIR + "/latest/a.dll", "original"}});
    if (GetParam().link.starts_with(KEY_DIR)) {
        // The backups' side: what would be copied in comes from outside.
        write_file(outside / "a.dll", "planted");
        fs::create_directories(game_root_ / "linked");
    }
    fs::create_directory_symlink(outside, game_root_ / GetParam().link);
    Json manifest = {{"overwritten_files", {"a.dll"}}, {"new_files", Json::array()}, {"removed_files", Json::array()}};
    manifest[GetParam().member].push_back(native(GetParam().path));
    save_json_file(game_root_ / KEY_DIR / "manifest.json", manifest);
    const auto game_before = snapshot_tree(game_root_);
    const auto outside_before = snapshot_tree(outside);

    EXPECT_EQ(error_text([&] { restore_previous_install("RE4", game_root_); }), OUTSIDE + native(GetParam().path));

    EXPECT_EQ(snapshot_tree(outside), outside_before);
    EXPECT_EQ(snapshot_tree(game_root_), game_before);
}

INSTANTIATE_TEST_SUITE_P(
    Links, RestoreThroughLink,
    ::testing::Values(LinkCase{"OverwrittenFileInLinkedFolder", "linked", "overwritten_files", "linked/a.dll"},
                      LinkCase{"RemovedFileInLinkedFolder", "linked", "removed_files", "linked/a.dll"},
                      LinkCase{"NewFileInLinkedFolder", "linked", "new_files", "linked/n.dll"},
                      LinkCase{"BackupInLinkedFolder", KEY_DIR + "/latest/linked", "overwritten_files",
                               "linked/a.dll"}),
    [](const ::testing::TestParamInfo<LinkCase>& info) { return info.param.name; });

struct InstallLinkCase {
    std::string name;
    std::string real_folders; // generic relative path of folders made in the game folder, or empty
    std::string link;         // relative path of the link to the outside folder
};

void PrintTo(const InstallLinkCase& link_case, std::ostream* out)
{
    *out << link_case.name;
}

class InstallThroughLink : public InstallTest, public ::testing::WithParamInterface<InstallLinkCase> {};

// Were the install to write through the link, the restore would refuse to follow it back, and the next
// install would retire the only backup of the file outside.
TEST_P(InstallThroughLink, IsRefusedBeforeAnyFileChanges)
{
    if (!symbolic_links_supported()) {
        GTEST_SKIP() << "this system does not let the test make symbolic links";
    }
    const auto outside = workspace_.make_dir("outside");
    write_file(outside / "data10.pak", "not the game's");
    write_game_files({{"a.dll", "original"}});
    if (!GetParam().real_folders.empty()) {
        fs::create_directories(game_root_ / GetParam().real_folders);
    }
    fs::create_directory_symlink(outside, game_root_ / GetParam().link);
    const auto release =
        nightly_release({{"a.dll", "nightly"}, {"natives/x64/data10.pak", "nightly pak"}}, {{"v.txt", "v"}});
    const auto game_before = game_snapshot_without_backup();
    const auto outside_before = snapshot_tree(outside);

    EXPECT_EQ(error_text([&] { backup_and_install("RE4", release, game_root_); }),
              "The install would write through a link out of the game folder: " +
                  path_to_utf8(game_root_ / native(GetParam().link)) + " leads to " +
                  path_to_utf8(fs::canonical(outside)) + ".");

    EXPECT_EQ(snapshot_tree(outside), outside_before);
    EXPECT_EQ(game_snapshot_without_backup(), game_before);
    EXPECT_FALSE(fs::exists(game_root_ / KEY_DIR / "manifest.json"));
}

INSTANTIATE_TEST_SUITE_P(Links, InstallThroughLink,
                         ::testing::Values(InstallLinkCase{"TopFolder", "", "natives"},
                                           InstallLinkCase{"DeeperFolder", "natives", "natives/x64"}),
                         [](const ::testing::TestParamInfo<InstallLinkCase>& info) { return info.param.name; });

TEST_F(InstallTest, AnInstallMayWriteThroughALinkThatStaysInsideTheGameFolder)
{
    if (!symbolic_links_supported()) {
        GTEST_SKIP() << "this system does not let the test make symbolic links";
    }
    fs::create_directories(game_root_ / "real/x64");
    fs::create_directory_symlink(game_root_ / "real", game_root_ / "natives");
    backup_and_install(
        "RE4", nightly_release({{"a.dll", "nightly"}, {"natives/x64/data10.pak", "nightly pak"}}, {{"v.txt", "v"}}),
        game_root_);
    EXPECT_EQ(game_file("real/x64/data10.pak"), "nightly pak");
}

// Steam's own folders are often reached through a link (~/.steam/steam): the game folder is then
// compared with where its folders really lie, not with the path it was given.
TEST_F(InstallTest, InstallsAndRestoresInAGameFolderReachedThroughALinkedParent)
{
    if (!symbolic_links_supported()) {
        GTEST_SKIP() << "this system does not let the test make symbolic links";
    }
    fs::create_directories(workspace_ / "real_library/game");
    fs::create_directory_symlink(workspace_ / "real_library", workspace_ / "library");
    const auto game = workspace_ / "library/game";
    write_file(game / "natives/a.pak", "original");

    backup_and_install(
        "RE2",
        nightly_release({{"readme.txt", "r"}, {"natives/a.pak", "nightly"}, {"natives/x64/b.pak", "new"}},
                        {{"v.txt", "v"}}),
        game);
    EXPECT_EQ(read_file(game / "natives/x64/b.pak"), "new");
    restore_previous_install("RE2", game);

    EXPECT_EQ(read_file(game / "natives/a.pak"), "original");
    EXPECT_FALSE(fs::exists(game / "natives/x64"));
}

// A link the install replaced is a file of the player's like any other: the restore puts it back as the
// link it was, dangling or not.
TEST_F(InstallTest, ARestoreBringsBackALinkTheInstallReplaced)
{
    if (!symbolic_links_supported()) {
        GTEST_SKIP() << "this system does not let the test make symbolic links";
    }
    write_game_files({{"a.dll", "original"}});
    fs::create_symlink("missing.dll", game_root_ / "b.dll");
    backup_and_install("RE2", nightly_release({{"a.dll", "nightly"}, {"b.dll", "over the link"}}, {{"v.txt", "v"}}),
                       game_root_);
    EXPECT_EQ(game_file("b.dll"), "over the link");

    restore_previous_install("RE2", game_root_);

    EXPECT_TRUE(fs::is_symlink(game_root_ / "b.dll"));
    EXPECT_EQ(fs::read_symlink(game_root_ / "b.dll"), "missing.dll");
    EXPECT_EQ(game_file("a.dll"), "original");
}

// The updater's own folders are checked like the game's: were one a link out of the game folder, the
// backups, manifest, journal, download and lock would all be written there, and what a restore read there
// would be no restore point of this folder.
enum class StoreOperation { NightlyInstall, NightlyRestore, RendererInstall, RendererRestore, Recovery };

std::string name_of(StoreOperation operation)
{
    switch (operation) {
    case StoreOperation::NightlyInstall:
        return "NightlyInstall";
    case StoreOperation::NightlyRestore:
        return "NightlyRestore";
    case StoreOperation::RendererInstall:
        return "RendererInstall";
    case StoreOperation::RendererRestore:
        return "RendererRestore";
    case StoreOperation::Recovery:
        return "Recovery";
    }
    return {};
}

struct StoreLinkCase {
    std::string name;
    std::string folder; // below the game folder; {key} stands for the operation's key
};

void PrintTo(const StoreLinkCase& link_case, std::ostream* out)
{
    *out << link_case.name;
}

const auto STORE_LINKS =
    ::testing::Values(StoreLinkCase{"Backup", "Backup"}, StoreLinkCase{"Store", "Backup/Morvane-Updater"},
                      StoreLinkCase{"KeyFolder", "Backup/Morvane-Updater/{key}"},
                      StoreLinkCase{"Latest", "Backup/Morvane-Updater/{key}/latest"},
                      StoreLinkCase{"WorkFolder", "Backup/Morvane-Updater/{key}/transaction"});

class StoreLinkTest : public InstallTest {
protected:
    // A restore point under the key, as an earlier install left it.
    void make_restore_point(bool renderer)
    {
        if (renderer) {
            write_game_files({{"dinput8.dll", "VR mod"}});
            backup_and_install_fennick(fennick_release({{"dinput8.dll", "proxy 1"}, {"FNAFWPlugin.dll", "1"}}),
                                       game_root_);
        } else {
            write_game_files({{"a.dll", "original a"}});
            backup_and_install("RE2", nightly_release({{"a.dll", "nightly 1"}}, {{"v.txt", "v"}}), game_root_);
        }
    }

    // The player moves the store's folder elsewhere, or makes one there, and links it back.
    void link_out(const StoreLinkCase& link_case, const std::string& key)
    {
        auto folder = link_case.folder;
        if (const auto at = folder.find("{key}"); at != std::string::npos) {
            folder.replace(at, 5, key);
        }
        linked_ = game_root_ / native(folder);
        if (fs::exists(linked_)) {
            fs::rename(linked_, outside_);
        } else {
            fs::create_directories(outside_);
            fs::create_directories(linked_.parent_path());
        }
        fs::create_directory_symlink(outside_, linked_);
    }

    // The refusal's account of the link.
    std::string link_text() const
    {
        return path_to_utf8(linked_) + " leads to " + path_to_utf8(fs::canonical(outside_)) + ".";
    }

    const fs::path outside_ = workspace_ / "outside";
    fs::path linked_;
};

// A link inside the game folder leads nowhere else, so the store may lie behind one; the link is the
// player's all the same, and stays when the key's folder is cleared away.
TEST_F(StoreLinkTest, AKeyFolderLinkedInsideTheGameFolderOutlivesItsRestorePoint)
{
    if (!symbolic_links_supported()) {
        GTEST_SKIP() << "this system does not let the test make symbolic links";
    }
    fs::create_directories(game_root_ / "kept/RE2");
    fs::create_directories(game_root_ / "Backup/Morvane-Updater");
    fs::create_directory_symlink(game_root_ / "kept/RE2", game_root_ / "Backup/Morvane-Updater/RE2");
    make_restore_point(false);

    restore_previous_install("RE2", game_root_);
    EXPECT_EQ(game_file("a.dll"), "original a");
    EXPECT_TRUE(fs::is_symlink(game_root_ / "Backup/Morvane-Updater/RE2")) << "left by the restore";
    recover_game_folder(game_root_);
    EXPECT_TRUE(fs::is_symlink(game_root_ / "Backup/Morvane-Updater/RE2")) << "left by recovery";
}

class StoreThroughLink : public StoreLinkTest,
                         public ::testing::WithParamInterface<std::tuple<StoreLinkCase, StoreOperation>> {
protected:
    StoreOperation operation() const { return std::get<1>(GetParam()); }
    bool renderer() const
    {
        return operation() == StoreOperation::RendererInstall || operation() == StoreOperation::RendererRestore;
    }

    // Runs the operation; the error it fails with, or "<no error>".
    std::string run()
    {
        switch (operation()) {
        case StoreOperation::NightlyInstall: {
            const auto release = nightly_release({{"a.dll", "nightly 2"}}, {{"v.txt", "v 2"}});
            const auto requests = host_.requested_paths().size();
            auto error = error_text([&] { backup_and_install("RE2", release, game_root_); });
            EXPECT_EQ(host_.requested_paths().size(), requests) << "nothing is downloaded";
            return error;
        }
        case StoreOperation::RendererInstall: {
            const auto release = fennick_release({{"dinput8.dll", "proxy 2"}, {"FNAFWPlugin.dll", "2"}});
            const auto requests = host_.requested_paths().size();
            auto error = error_text([&] { backup_and_install_fennick(release, game_root_); });
            EXPECT_EQ(host_.requested_paths().size(), requests) << "nothing is downloaded";
            return error;
        }
        case StoreOperation::NightlyRestore:
            return error_text([&] { restore_previous_install("RE2", game_root_); });
        case StoreOperation::RendererRestore:
            return error_text([&] { restore_fennick_install(game_root_); });
        case StoreOperation::Recovery:
            return error_text([&] { EXPECT_EQ(recover_game_folder(game_root_), std::vector<std::string>{}); });
        }
        return {};
    }
};

TEST_P(StoreThroughLink, IsRefusedBeforeAnythingIsDownloadedOrWritten)
{
    if (!symbolic_links_supported()) {
        GTEST_SKIP() << "this system does not let the test make symbolic links";
    }
    make_restore_point(renderer());
    link_out(std::get<0>(GetParam()), renderer() ? "RE9-Fennick" : "RE2");
    const auto game_before = snapshot_tree(game_root_);
    const auto outside_before = snapshot_tree(outside_);

    const auto error = run();

    switch (operation()) {
    case StoreOperation::NightlyInstall:
    case StoreOperation::RendererInstall:
        EXPECT_EQ(error, "The install would write through a link out of the game folder: " + link_text());
        break;
    case StoreOperation::NightlyRestore:
    case StoreOperation::RendererRestore:
        EXPECT_EQ(error, "The restore would write through a link out of the game folder: " + link_text());
        break;
    case StoreOperation::Recovery:
        EXPECT_EQ(error, "<no error>") << "nothing waits there to be recovered";
        break;
    }
    EXPECT_EQ(snapshot_tree(outside_), outside_before);
    EXPECT_EQ(snapshot_tree(game_root_), game_before) << "the player's link is left as it was";
}

std::string store_link_case_name(const ::testing::TestParamInfo<std::tuple<StoreLinkCase, StoreOperation>>& info)
{
    return std::get<0>(info.param).name + name_of(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(
    Links, StoreThroughLink,
    ::testing::Combine(STORE_LINKS, ::testing::Values(StoreOperation::NightlyInstall, StoreOperation::NightlyRestore,
                                                      StoreOperation::RendererInstall, StoreOperation::RendererRestore,
                                                      StoreOperation::Recovery)),
    store_link_case_name);

class InterruptedBehindStoreLink : public StoreLinkTest, public ::testing::WithParamInterface<StoreLinkCase> {};

// An operation left unfinished behind such a link is not followed either: the folder stops, as it does
// for a journal it cannot trust.
TEST_P(InterruptedBehindStoreLink, StopsTheFolderWithoutFollowingTheLink)
{
    if (!symbolic_links_supported()) {
        GTEST_SKIP() << "this system does not let the test make symbolic links";
    }
    make_restore_point(false);
    write_file(game_root_ / "Backup/Morvane-Updater/RE2/transaction.json", "{}");
    link_out(GetParam(), "RE2");
    const auto game_before = snapshot_tree(game_root_);
    const auto outside_before = snapshot_tree(outside_);

    const auto error = error_text([&] { recover_game_folder(game_root_); });

    EXPECT_TRUE(error.starts_with("What an interrupted install or restore left lies behind a link out of the "
                                  "game folder: " +
                                  link_text() + " Nothing was changed"))
        << error;
    EXPECT_EQ(snapshot_tree(outside_), outside_before);
    EXPECT_EQ(snapshot_tree(game_root_), game_before);
    EXPECT_TRUE(needs_recovery(game_root_)) << "shown again at the next start";
}

class LockThroughStoreLink : public StoreLinkTest, public ::testing::WithParamInterface<StoreLinkCase> {};

// The window and the launch take the folder's lock before the operation checks anything.
TEST_P(LockThroughStoreLink, IsRefusedBeforeAnythingIsCreated)
{
    if (!symbolic_links_supported()) {
        GTEST_SKIP() << "this system does not let the test make symbolic links";
    }
    link_out(GetParam(), "RE2");

    EXPECT_EQ(error_text([&] { GameFolderLock lock(game_root_); }),
              "The updater would write through a link out of the game folder: " + link_text());
    EXPECT_EQ(error_text([&] { GameFolderLock::try_lock(game_root_); }),
              "The updater would write through a link out of the game folder: " + link_text());
    EXPECT_TRUE(fs::is_empty(outside_));
}

INSTANTIATE_TEST_SUITE_P(Links, LockThroughStoreLink,
                         ::testing::Values(StoreLinkCase{"Backup", "Backup"},
                                           StoreLinkCase{"Store", "Backup/Morvane-Updater"}),
                         [](const ::testing::TestParamInfo<StoreLinkCase>& info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(Links, InterruptedBehindStoreLink, STORE_LINKS,
                         [](const ::testing::TestParamInfo<StoreLinkCase>& info) { return info.param.name; });

} // namespace
} // namespace morvane::testing
