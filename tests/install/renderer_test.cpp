/*
 * Tests backup_and_install_fennick and restore_fennick_install together. Install takes a
 * FennickRelease built by fennick_release and served by the fixture's host_. It copies dinput8.dll
 * and FNAFWPlugin.dll into the game root, backs up whatever they replace under the key folder's
 * "latest", and writes a manifest with their SHA-256 digests. Restore uses that manifest and
 * "latest" to put the game root back, then removes the key folder. Other tests check refusals that
 * change nothing, rollback when a copy or the manifest write fails, that the restore follows
 * "latest" rather than the file lists, and which files fennick_files_changed_since_install
 * reports.
 */
#include "install/renderer_install.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/json/json_document.h"
#include "core/paths.h"
#include "install/renderer_digests.h"
#include "install/renderer_restore.h"
#include "tests/install/install_fixture.h"

namespace morvane::testing {
namespace {

// Where install writes manifest.json and the "latest" backups, relative to the game root.
const std::string KEY_DIR = "Backup/Morvane-Updater/RE9-Fennick";
// The refusal given when the game root has no dinput8.dll at install time; the archive is checked
// before this.
const std::string VR_MOD_SENTENCE =
    "RE9 root does not currently contain dinput8.dll. Please make sure Brakemoor's VR mod is already installed first.";

class Renderer : public InstallTest {
protected:
    // Both return the manifest as Json; install also writes it to key_dir()/manifest.json.
    Json install(const FennickRelease& release) { return backup_and_install_fennick(release, game_root_); }
    Json restore() { return restore_fennick_install(game_root_); }
    fs::path key_dir() const { return (game_root_ / KEY_DIR).make_preferred(); }
};

TEST_F(Renderer, InstallsThePluginFromASubFolderAndRestoresTheVrModDll)
{
    write_game_files({{"dinput8.dll", "VR mod"}});
    // Names are matched by base name, whatever their case or folder. So DINPUT8.DLL in RE9_AFW/bin
    // installs as dinput8.dll and FNAFWPLUGIN.DLL as FNAFWPlugin.dll, while readme.txt is not
    // installed.
    const auto release = fennick_release({{"RE9_AFW/bin/DINPUT8.DLL", "renderer proxy"},
                                          {"RE9_AFW/bin/FNAFWPLUGIN.DLL", "plugin"},
                                          {"RE9_AFW/readme.txt", "-"}});

    const auto manifest = install(release);

    Json expected = Json::object();
    expected["game"] = "RE9";
    expected["component"] = "Fennick Renderer";
    expected["asset_name"] = "RE9_AFW_1.2.zip";
    expected["release_name"] = "RE9 AFW 1.2";
    expected["release_tag"] = "re9-afw-1.2";
    expected["published_at"] = "2024-06-01T09:00:00Z";
    // The asset's URL as served by the fixture's host_.
    expected["installed_from_url"] = host_.url("/RE9_AFW_1.2.zip");
    expected["game_root"] = path_to_utf8(game_root_);
    expected["backup_root"] = path_to_utf8(key_dir() / "latest");
    // dinput8.dll already existed and was backed up, so it counts as overwritten. The plug-in did
    // not exist, so it counts as new and the restore deletes it.
    expected["overwritten_files"] = {"dinput8.dll"};
    expected["new_files"] = {"FNAFWPlugin.dll"};
    expected["removed_files"] = Json::array();
    expected["restore_available"] = true;
    expected["restored_at"] = nullptr;
    // SHA-256 of "renderer proxy" and "plugin", the files as installed.
    expected["installed_sha256"] = {
        {"dinput8.dll", "baea54e52d93340a4eb6fdec63580ac52c2c981cc24f46733eff2a451ba962eb"},
        {"FNAFWPlugin.dll", "5e689e2b01672bf33996e75d5e372ff60c536ce1599a1458e867cd8f4bef5160"}};
    EXPECT_EQ(manifest, expected);
    EXPECT_EQ(load_json_file(key_dir() / "manifest.json", nullptr), expected);
    EXPECT_EQ(game_snapshot_without_backup(),
              (std::map<std::string, std::string>{{"FNAFWPlugin.dll", "plugin"}, {"dinput8.dll", "renderer proxy"}}));
    // The manifest file is checked as exact text, so member order and the platform newline both
    // matter. "latest" holds only the backup of the replaced file.
    EXPECT_EQ(snapshot_tree(key_dir()), (std::map<std::string, std::string>{
                                            {"latest", "<dir>"},
                                            {"latest/dinput8.dll", "VR mod"},
                                            {"manifest.json", format_json_document(expected, native_newline())}}));
    EXPECT_TRUE(is_fennick_renderer_installed(game_root_));
    // No download or extraction leftovers remain.
    EXPECT_TRUE(temp_files_empty());

    const auto restored = restore();
    EXPECT_EQ(restored["restore_available"], false);
    EXPECT_TRUE(restored["restored_at"].is_number_float());
    EXPECT_EQ(game_snapshot_without_backup(), (std::map<std::string, std::string>{{"dinput8.dll", "VR mod"}}));
    // The restore removes the whole key folder, manifest included, so a second restore finds no
    // manifest.
    EXPECT_FALSE(fs::exists(key_dir()));
    EXPECT_FALSE(is_fennick_renderer_installed(game_root_));
    EXPECT_EQ(error_text([&] { restore(); }), "No Fennick restore manifest was found for RE9.");
}

TEST_F(Renderer, TheLastListedCopyOfABaseNameWinsAndAnExistingPluginIsBackedUp)
{
    write_game_files({{"dinput8.dll", "VR mod"}, {"FNAFWPlugin.dll", "old plugin"}});

    // Two entries share the base name dinput8.dll, and the later one, x/dinput8.dll, is installed.
    // The existing plug-in is backed up, so both names are overwritten and none is new.
    const auto manifest = install(
        fennick_release({{"dinput8.dll", "top"}, {"x/dinput8.dll", "nested"}, {"FNAFWPlugin.dll", "new plugin"}}));

    EXPECT_EQ(manifest["overwritten_files"], Json({"dinput8.dll", "FNAFWPlugin.dll"}));
    EXPECT_EQ(manifest["new_files"], Json::array());
    EXPECT_EQ(game_file("dinput8.dll"), "nested");
    EXPECT_EQ(game_file("FNAFWPlugin.dll"), "new plugin");

    restore();
    EXPECT_EQ(game_file("dinput8.dll"), "VR mod");
    EXPECT_EQ(game_file("FNAFWPlugin.dll"), "old plugin");
}

TEST_F(Renderer, RefusesBadReleasesAndGameFolders)
{
    write_game_files({{"dinput8.dll", "VR mod"}});
    const auto good = fennick_release({{"dinput8.dll", "proxy"}, {"FNAFWPlugin.dll", "plugin"}});

    // Each refusal comes before any change, as the final checks show: the game root is as it was
    // and there are no temp files.
    EXPECT_EQ(error_text([&] { install(FennickRelease{}); }),
              "The current Fennick release did not include a valid asset.");
    auto no_url = good;
    // With the URL null, the asset has no download details.
    no_url.asset.download_url = nullptr;
    EXPECT_EQ(error_text([&] { install(no_url); }), "The current Fennick release asset is missing download details.");
    auto unusable_name = good;
    unusable_name.asset.name = "RE9_AFW\a.zip"; // the download is kept under it
    EXPECT_EQ(error_text([&] { install(unusable_name); }),
              "The current Fennick release asset is missing download details.");
    // A game root that does not exist is refused.
    EXPECT_EQ(error_text([&] { backup_and_install_fennick(good, game_root_ / "missing"); }),
              "The selected RE9 folder does not exist.");
    EXPECT_EQ(error_text([&] {
                  // Missing names are listed in the order dinput8.dll, FNAFWPlugin.dll.
                  install(fennick_release({{"dinput8.dll", "proxy"}}));
              }),
              "The downloaded Fennick zip did not contain the expected file(s): FNAFWPlugin.dll");
    EXPECT_EQ(error_text([&] {
                  install(fennick_release({{"readme.txt", "-"}}));
              }),
              "The downloaded Fennick zip did not contain the expected file(s): dinput8.dll, FNAFWPlugin.dll");
    auto wrong_digest = good;
    // A well-formed digest that does not match the served archive; the message names the asset.
    wrong_digest.asset.digest = "sha256:" + std::string(64, 'f');
    EXPECT_EQ(error_text([&] { install(wrong_digest); }),
              "RE9_AFW_1.2.zip did not match its published SHA-256 digest.");

    EXPECT_EQ(game_snapshot_without_backup(), (std::map<std::string, std::string>{{"dinput8.dll", "VR mod"}}));
    EXPECT_TRUE(temp_files_empty());
}

TEST_F(Renderer, AMissingVrModDllKeepsThePreviousRestorePoint)
{
    write_game_files({{"dinput8.dll", "VR mod"}});
    install(fennick_release({{"dinput8.dll", "proxy 1"}, {"FNAFWPlugin.dll", "plugin 1"}}));
    // The game root now lacks dinput8.dll, while the first install's restore point is still in
    // place.
    fs::remove(game_root_ / "dinput8.dll");

    // The archive's files are tested before the game root's dinput8.dll.
    EXPECT_EQ(error_text([&] {
                  install(fennick_release({{"readme.txt", "-"}}));
              }),
              "The downloaded Fennick zip did not contain the expected file(s): dinput8.dll, FNAFWPlugin.dll");
    EXPECT_EQ(error_text([&] {
                  install(fennick_release({{"dinput8.dll", "proxy 2"}, {"FNAFWPlugin.dll", "plugin 2"}}));
              }),
              VR_MOD_SENTENCE);

    // Neither failed install replaced the first restore point, so the restore still brings back
    // the VR mod's dinput8.dll and deletes the plug-in.
    restore();
    EXPECT_EQ(game_snapshot_without_backup(), (std::map<std::string, std::string>{{"dinput8.dll", "VR mod"}}));
}

// A folder standing where the plug-in DLL goes fails its copy, after dinput8.dll has been replaced.
TEST_F(Renderer, CopyFailurePutsTheGameFolderBack)
{
    // FNAFWPlugin.dll is a folder with a file in it, so the copy of the plug-in fails.
    write_game_files({{"dinput8.dll", "VR mod"}, {"FNAFWPlugin.dll/inside.txt", "in the way"}});
    const auto before = snapshot_tree(game_root_);

    EXPECT_NE(error_text([&] {
                  install(fennick_release({{"dinput8.dll", "proxy"}, {"FNAFWPlugin.dll", "plugin"}}));
              }),
              "<no error>");

    auto after = snapshot_tree(game_root_);
    // erase returns 1 for each key it finds, so 3 means the failed install left Backup,
    // Morvane-Updater and the key folder behind. Once those are taken out the tree matches the
    // start exactly, so no backup or manifest remains.
    EXPECT_EQ(after.erase("Backup") + after.erase("Backup/Morvane-Updater") + after.erase(KEY_DIR), 3u);
    EXPECT_EQ(after, before);
    EXPECT_TRUE(temp_files_empty());
}

// A link standing as the plug-in is the player's: an install that fails puts it back, and so does the
// restore of one that succeeded.
TEST_F(Renderer, APluginLinkComesBackAfterAFailedInstallAndAfterARestore)
{
    if (!symbolic_links_supported()) {
        GTEST_SKIP() << "this system does not let the test make symbolic links";
    }
    // A folder named manifest.json with a file in it makes the install fail when it writes the
    // manifest.
    write_game_files({{"dinput8.dll", "VR mod"}, {KEY_DIR + "/manifest.json/blocker", ""}});
    // A relative link whose target does not exist.
    fs::create_symlink("elsewhere/FNAFWPlugin.dll", game_root_ / "FNAFWPlugin.dll");
    const auto before = snapshot_tree(game_root_);
    const auto release = fennick_release({{"dinput8.dll", "proxy"}, {"FNAFWPlugin.dll", "plugin"}});

    EXPECT_NE(error_text([&] { install(release); }), "<no error>") << "a folder stands where the manifest goes";
    // The link is back exactly as it was.
    EXPECT_EQ(snapshot_tree(game_root_), before);

    fs::remove_all(key_dir() / "manifest.json");
    const auto manifest = install(release);
    // The link counts as an existing plug-in, so it is backed up and listed as overwritten.
    EXPECT_EQ(manifest["overwritten_files"], Json({"dinput8.dll", "FNAFWPlugin.dll"}));
    EXPECT_EQ(game_file("FNAFWPlugin.dll"), "plugin");
    restore();
    // The restore recreates the link with its original target text.
    EXPECT_EQ(fs::read_symlink(game_root_ / "FNAFWPlugin.dll"), "elsewhere/FNAFWPlugin.dll");
    EXPECT_EQ(game_file("dinput8.dll"), "VR mod");
}

TEST_F(Renderer, RestoreRefusals)
{
    // The checks run in this order: manifest present, readable, restore available, paths inside
    // the game folder, then "latest" and the dinput8.dll backup within it. The path is checked
    // while "latest" does not yet exist, and its message does not mention Fennick.
    write_game_files({{"dinput8.dll", "proxy"}});
    EXPECT_EQ(error_text([&] { restore(); }), "No Fennick restore manifest was found for RE9.");
    write_file(key_dir() / "manifest.json", "{}");
    EXPECT_EQ(error_text([&] { restore(); }), "The Fennick restore manifest could not be read.");
    write_file(key_dir() / "manifest.json", R"({"restore_available": false})");
    EXPECT_EQ(error_text([&] { restore(); }), "There is no active Fennick restore point right now.");
    write_file(key_dir() / "manifest.json", R"({"new_files": ["..\\x"]})");
    EXPECT_EQ(error_text([&] { restore(); }), "The restore manifest lists a path outside the game folder: ..\\x");
    write_file(key_dir() / "manifest.json", R"({"game": "RE9"})");
    EXPECT_EQ(error_text([&] { restore(); }), "The Fennick backup folder for restore was not found.");
    fs::create_directories(key_dir() / "latest");
    // "latest" exists but lacks dinput8.dll, which the restore needs, so the proxy stays in place.
    EXPECT_EQ(error_text([&] { restore(); }), "The backed up original dinput8.dll was not found.");
    EXPECT_EQ(game_file("dinput8.dll"), "proxy");
}

// backups go into "latest", the two lists go into a manifest with no other members, and
// expected_game is the game root after the restore.
struct RendererRestoreCase {
    const char* label;
    std::map<std::string, std::string> backups;
    Json overwritten_files;
    Json new_files;
    std::map<std::string, std::string> expected_game;
};

class RendererRestoreFollowsLatest : public Renderer, public ::testing::WithParamInterface<RendererRestoreCase> {};

// Whether FNAFWPlugin.dll is put back or deleted depends on what "latest" holds, not on the file lists.
TEST_P(RendererRestoreFollowsLatest, WhateverTheFileListsSay)
{
    write_game_files({{"dinput8.dll", "proxy"}, {"FNAFWPlugin.dll", "plugin"}});
    for (const auto& [name, content] : GetParam().backups) {
        write_file(key_dir() / "latest" / name, content);
    }
    Json manifest = Json::object();
    manifest["overwritten_files"] = GetParam().overwritten_files;
    manifest["new_files"] = GetParam().new_files;
    save_json_file(key_dir() / "manifest.json", manifest);

    restore();

    EXPECT_EQ(game_snapshot_without_backup(), GetParam().expected_game);
}

// A backed-up plug-in listed as new still comes back, while one listed as overwritten without a
// backup is deleted.
INSTANTIATE_TEST_SUITE_P(
    Renderer, RendererRestoreFollowsLatest,
    ::testing::Values(RendererRestoreCase{"BackedUpPluginListedAsNew",
                                          {{"dinput8.dll", "VR mod"}, {"FNAFWPlugin.dll", "old plugin"}},
                                          {"dinput8.dll"},
                                          {"FNAFWPlugin.dll"},
                                          {{"FNAFWPlugin.dll", "old plugin"}, {"dinput8.dll", "VR mod"}}},
                      RendererRestoreCase{"PluginWithoutBackupListedAsOverwritten",
                                          {{"dinput8.dll", "VR mod"}},
                                          {"dinput8.dll", "FNAFWPlugin.dll"},
                                          Json::array(),
                                          {{"dinput8.dll", "VR mod"}}}),
    [](const auto& info) { return std::string(info.param.label); });

// game_before seeds the game root, after_install changes the game or key folder after a good
// install, and expected lists the changed names in order.
struct ChangedFileCase {
    const char* label;
    std::map<std::string, std::string> game_before; // the game root before the install
    std::function<void(const fs::path& game_root, const fs::path& key_dir)> after_install;
    std::vector<std::string> expected;
};

class RendererChangedFiles : public Renderer, public ::testing::WithParamInterface<ChangedFileCase> {};

// Which installed files the restore would put its older backup over although they changed since.
TEST_P(RendererChangedFiles, AreTheRestoredOnesWhoseDigestDiffers)
{
    write_game_files(GetParam().game_before);
    install(fennick_release({{"dinput8.dll", "proxy"}, {"FNAFWPlugin.dll", "plugin"}}));

    GetParam().after_install(game_root_, key_dir());

    // The result is an empty list when nothing differs or the digests cannot be read; an
    // unreadable manifest raises no error.
    EXPECT_EQ(fennick_files_changed_since_install(game_root_), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Renderer, RendererChangedFiles,
    ::testing::Values(ChangedFileCase{"NothingChanged", {{"dinput8.dll", "VR mod"}}, [](auto&, auto&) {}, {}},
                      ChangedFileCase{"NightlyReplacedTheProxy",
                                      {{"dinput8.dll", "VR mod"}},
                                      [](const fs::path& game, auto&) { write_file(game / "dinput8.dll", "nightly"); },
                                      {"dinput8.dll"}},
                      ChangedFileCase{"BothReplacedWithAPluginBackup",
                                      {{"dinput8.dll", "VR mod"}, {"FNAFWPlugin.dll", "old plugin"}},
                                      [](const fs::path& game, auto&) {
                                          // Both files have backups, so both are reported,
                                          // dinput8.dll first.
                                          write_file(game / "dinput8.dll", "nightly");
                                          write_file(game / "FNAFWPlugin.dll", "other plugin");
                                      },
                                      {"dinput8.dll", "FNAFWPlugin.dll"}},
                      // Without a backup of the plug-in the restore puts nothing over it.
                      ChangedFileCase{
                          "PluginWithoutBackupChanged",
                          {{"dinput8.dll", "VR mod"}},
                          [](const fs::path& game, auto&) { write_file(game / "FNAFWPlugin.dll", "other plugin"); },
                          {}},
                      // A missing file is simply put back: nothing of the player's is lost.
                      ChangedFileCase{"ProxyDeleted",
                                      {{"dinput8.dll", "VR mod"}},
                                      [](const fs::path& game, auto&) { fs::remove(game / "dinput8.dll"); },
                                      {}},
                      ChangedFileCase{"ManifestWithoutDigests",
                                      {{"dinput8.dll", "VR mod"}},
                                      [](const fs::path& game, const fs::path& key) {
                                          auto manifest = load_json_file(key / "manifest.json", nullptr);
                                          // Without installed_sha256 no change can be found, so
                                          // nothing is reported even though dinput8.dll changed.
                                          manifest.erase("installed_sha256");
                                          save_json_file(key / "manifest.json", manifest);
                                          write_file(game / "dinput8.dll", "nightly");
                                      },
                                      {}},
                      ChangedFileCase{"UnreadableManifest",
                                      {{"dinput8.dll", "VR mod"}},
                                      [](const fs::path& game, const fs::path& key) {
                                          // An unreadable manifest yields an empty list rather
                                          // than an error.
                                          write_file(key / "manifest.json", "{");
                                          write_file(game / "dinput8.dll", "nightly");
                                      },
                                      {}},
                      // The restore puts back only files directly in the game root: other recorded names are ignored.
                      ChangedFileCase{"NameInASubFolder",
                                      {{"dinput8.dll", "VR mod"}},
                                      [](const fs::path& game, const fs::path& key) {
                                          write_file(key / "latest" / "sub" / "x.dll", "backup");
                                          write_file(game / "sub" / "x.dll", "changed");
                                          auto manifest = load_json_file(key / "manifest.json", nullptr);
                                          // A recorded digest that differs from the file, together
                                          // with a backup for sub/x.dll, still gets no report.
                                          manifest["installed_sha256"]["sub/x.dll"] = std::string(64, '0');
                                          save_json_file(key / "manifest.json", manifest);
                                      },
                                      {}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(RendererInstalled, NeedsARegularPluginFileInAnExistingFolder)
{
    TempDir game;
    // An empty path, a missing folder and a folder named like the plug-in all count as not
    // installed; only a regular file does.
    EXPECT_FALSE(is_fennick_renderer_installed({}));
    EXPECT_FALSE(is_fennick_renderer_installed(game / "missing"));
    game.make_dir("FNAFWPlugin.dll");
    EXPECT_FALSE(is_fennick_renderer_installed(game.path()));
    fs::remove(game / "FNAFWPlugin.dll");
    game.write_file("FNAFWPlugin.dll", "plugin");
    EXPECT_TRUE(is_fennick_renderer_installed(game.path()));
}

} // namespace
} // namespace morvane::testing
