// Installs and restores share one link rule: neither follows a link out of the game folder (a restore
// not out of its backups either), and both refuse before anything changes.
#include <string>

#include <gtest/gtest.h>

#include "core/paths.h"
#include "install/nightly_install.h"
#include "install/nightly_restore.h"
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

} // namespace
} // namespace morvane::testing
