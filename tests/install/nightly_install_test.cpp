/*
 * Runs backup_and_install for the key "RE2" against a served release of two archives. Afterwards
 * it checks the game folder, the restore point under latest, the manifest and the temporary-files
 * folder. Refusals, and download, digest or archive failures, must leave the game folder as it was
 * and no scratch folder behind. Copy, locked-file and manifest-write failures must undo every
 * change. Installing an unchanged build again is refused, and so is any package entry that reaches
 * the updater's backup store, whether directly or through a link. restore_previous_install then
 * shows that the restore point brings back the player's files.
 */
#include "install/nightly_install.h"

#ifdef __linux__
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/errors.h"
#include "core/paths.h"
#include "install/nightly_restore.h"
#include "tests/install/install_fixture.h"

namespace morvane::testing {
namespace {

// The key's store relative to the game folder, in the generic form that snapshot_tree keys use.
const std::string KEY_DIR = "Backup/Morvane-Updater/RE2";

class NightlyInstall : public InstallTest {
protected:
    Json install(const NightlyRelease& release) { return backup_and_install("RE2", release, game_root_); }
    // Made native, so that path_to_utf8 of its latest folder matches the manifest's backup_root.
    fs::path key_dir() const { return (game_root_ / KEY_DIR).make_preferred(); }
    Json manifest_on_disk() const { return load_json_file(key_dir() / "manifest.json", nullptr); }
    // The restore point: the files the last install replaced or removed, as they were before it.
    std::map<std::string, std::string> latest() const { return snapshot_tree(key_dir() / "latest"); }

    // A first install, so that a restore point exists.
    void install_first_package()
    {
        // keep.txt is not in any package, so later snapshots show that unrelated files survive
        // every install.
        write_game_files({{"a.dll", "original a"}, {"keep.txt", "the player's"}});
        install(nightly_release({{"a.dll", "nightly 1 a"}}, {{"vr/one.json", "nightly 1 vr"}}));
    }
};

TEST_F(NightlyInstall, RefusesBeforeTouchingTheGameFolder)
{
    write_game_files({{"game.exe", "exe"}});
    auto release = nightly_release({{"m.txt", "m"}}, {{"v.txt", "v"}});

    auto without_vr = release;
    without_vr.assets.erase("VR.zip");
    EXPECT_EQ(error_text([&] { install(without_vr); }), "The latest release is missing required asset(s): VR.zip");
    // The assets are tested before the folder, the folder before any download address.
    EXPECT_EQ(error_text([&] { backup_and_install("RE2", NightlyRelease{}, game_root_ / "missing"); }),
              "The latest release is missing required asset(s): Morvane.zip, VR.zip");
    auto without_url = release;
    // An empty address here and a null one below both count as no valid download address.
    without_url.assets["Morvane.zip"].download_url = "";
    EXPECT_EQ(error_text([&] { backup_and_install("RE2", without_url, game_root_ / "missing"); }),
              "The selected game folder does not exist.");
    // None of the refusals above reached the host, so no download was started.
    EXPECT_EQ(host_.requested_paths().size(), 0u);

    // With the real game folder, the folder check passes and the address check is reached.
    EXPECT_EQ(error_text([&] { install(without_url); }), "Morvane.zip does not have a valid download URL.");
    without_url = release;
    without_url.assets["VR.zip"].download_url = nullptr;
    EXPECT_EQ(error_text([&] { install(without_url); }), "VR.zip does not have a valid download URL.");

    // "Morvane.zip" is unpacked and listed before the address of "VR.zip" is looked at.
    auto empty_morvane = nightly_release({{"only/empty/"}}, {{"v.txt", "v"}});
    // A folder-only archive counts as having no files to install.
    empty_morvane.assets["VR.zip"].download_url = nullptr;
    EXPECT_EQ(error_text([&] { install(empty_morvane); }), "Morvane.zip did not contain any files to install.");

    const auto empty_vr = nightly_release({{"m.txt", "m"}}, {{"only/empty/"}});
    EXPECT_EQ(error_text([&] { install(empty_vr); }), "VR.zip did not contain any files to install.");

    // The refusals leave only the store's empty folders beside the player's file.
    EXPECT_EQ(snapshot_tree(game_root_),
              (std::map<std::string, std::string>{
                  {"Backup", "<dir>"}, {"Backup/Morvane-Updater", "<dir>"}, {KEY_DIR, "<dir>"}, {"game.exe", "exe"}}));
    EXPECT_TRUE(temp_files_empty());
}

TEST_F(NightlyInstall, InstallsBothPackagesAndWritesTheManifest)
{
    write_game_files({{"openvr_api.dll", "root vr"}, {"readme.txt", "old readme"}});
    auto release = nightly_release(
        {{"Morvane/bin/x.dll", "x"},
         {"Morvane/readme.txt", "new readme"},
         {"Morvane/plugins/sub/openvr_api.dll", "plugin vr"}},
        {{"openvr_api.dll", "package vr"}, {"openxr_loader.dll", "package xr"}, {"vr/cfg.json", "cfg"}});
    auto digest = served_sha256("Morvane.zip");
    std::transform(digest.begin(), digest.end(), digest.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    release.assets["Morvane.zip"].digest = "sha256:" + digest; // compared without regard to case
    // Only sha256 digests are compared; a digest under another algorithm does not stop the
    // install.
    release.assets["VR.zip"].digest = "sha512:not-checked";
    int progress_calls = 0;

    // A path ending in "." and an empty part still installs, and the manifest records the plain
    // game folder path.
    const auto manifest =
        backup_and_install("RE2", release, game_root_ / "." / "", [&](auto, auto) { ++progress_calls; });

    Json expected = Json::object();
    expected["game"] = "RE2";
    expected["asset_name"] = "Morvane.zip + VR.zip";
    expected["asset_names"] = {"Morvane.zip", "VR.zip"};
    expected["release_name"] = "Nightly 812";
    expected["release_tag"] = "nightly-812";
    expected["published_at"] = "2024-05-01T10:00:00Z";
    expected["installed_from_url"] = Json::object();
    expected["installed_from_url"]["Morvane.zip"] = host_.url("/Morvane.zip");
    expected["installed_from_url"]["VR.zip"] = host_.url("/VR.zip");
    expected["game_root"] = path_to_utf8(game_root_);
    expected["backup_root"] = path_to_utf8(key_dir() / "latest");
    // Only files that already existed count as overwritten: the old readme and the root OpenVR
    // DLL.
    expected["overwritten_files"] = {"readme.txt", "openvr_api.dll"};
    // The Morvane package's single top folder is unwrapped, so Morvane/bin/x.dll lands at
    // bin/x.dll, and the inactive OpenXR DLL from VR.zip is parked under Backup instead of the
    // root.
    expected["new_files"] = {native("bin/x.dll"), native("plugins/sub/openvr_api.dll"), native("vr/cfg.json"),
                             native("Backup/openxr_loader.dll")};
    expected["removed_files"] = Json::array();
    expected["runtime_active_dll"] = "openvr_api.dll";
    expected["runtime_inactive_dll"] = "openxr_loader.dll";
    expected["runtime_note"] = "Detected OpenVR in game root.";
    // The active DLL goes into the root and the inactive one into Backup.
    expected["runtime_backup_targets"] = {"openvr_api.dll", native("Backup/openxr_loader.dll")};
    expected["restore_available"] = true;
    expected["restored_at"] = nullptr;
    EXPECT_EQ(manifest, expected);
    EXPECT_EQ(manifest_on_disk(), expected);

    EXPECT_EQ(game_snapshot_without_backup(),
              (std::map<std::string, std::string>{{"bin", "<dir>"},
                                                  {"bin/x.dll", "x"},
                                                  {"openvr_api.dll", "package vr"},
                                                  {"plugins", "<dir>"},
                                                  {"plugins/sub", "<dir>"},
                                                  {"plugins/sub/openvr_api.dll", "plugin vr"},
                                                  {"readme.txt", "new readme"},
                                                  {"vr", "<dir>"},
                                                  {"vr/cfg.json", "cfg"}}));
    EXPECT_EQ(game_file("Backup/openxr_loader.dll"), "package xr");
    EXPECT_EQ(latest(),
              (std::map<std::string, std::string>{{"openvr_api.dll", "root vr"}, {"readme.txt", "old readme"}}));
    // The extra 2 are the latest folder itself and manifest.json.
    EXPECT_EQ(snapshot_tree(key_dir()).size(), latest().size() + 2) << "only latest and manifest.json";
    EXPECT_GT(progress_calls, 0);
    EXPECT_TRUE(temp_files_empty());
}

TEST_F(NightlyInstall, BothDllsInTheRootKeepTheOneBackupLacks)
{
    // Both DLLs sit in the root and OpenXR is already parked, so OpenVR stays active, the root
    // OpenXR is removed, and the parked copy is overwritten.
    write_game_files(
        {{"openvr_api.dll", "root vr"}, {"openxr_loader.dll", "root xr"}, {"Backup/openxr_loader.dll", "parked xr"}});
    const auto before = snapshot_tree(game_root_);

    const auto manifest = install(
        nightly_release({{"m.txt", "m"}}, {{"openvr_api.dll", "package vr"}, {"openxr_loader.dll", "package xr"}}));

    EXPECT_EQ(manifest["runtime_note"], "Both runtime DLLs were in the game root. Kept OpenVR active because OpenXR "
                                        "was already in Backup.");
    EXPECT_EQ(manifest["overwritten_files"], Json({"openvr_api.dll", native("Backup/openxr_loader.dll")}));
    EXPECT_EQ(manifest["removed_files"], Json({"openxr_loader.dll"}));
    EXPECT_FALSE(fs::exists(game_root_ / "openxr_loader.dll"));
    EXPECT_EQ(game_file("openvr_api.dll"), "package vr");
    EXPECT_EQ(game_file("Backup/openxr_loader.dll"), "package xr");
    // The restore point holds the root OpenXR and the old parked copy, so a restore can return
    // both.
    EXPECT_EQ(latest(), (std::map<std::string, std::string>{{"Backup", "<dir>"},
                                                            {"Backup/openxr_loader.dll", "parked xr"},
                                                            {"openvr_api.dll", "root vr"},
                                                            {"openxr_loader.dll", "root xr"}}));

    restore_previous_install("RE2", game_root_);
    auto after = snapshot_tree(game_root_);
    // After the restore only the store's empty folder is left; everything else matches the state
    // before the install.
    after.erase("Backup/Morvane-Updater");
    EXPECT_EQ(after, before);
}

TEST_F(NightlyInstall, OnlyTheInactiveDllInThePackageIsParkedAndTheRootCopyRemoved)
{
    // A parked OpenVR makes OpenXR the active runtime. VR.zip carries only OpenVR, which is still
    // placed, parked under Backup, and the root OpenVR is removed.
    write_game_files(
        {{"openvr_api.dll", "root vr"}, {"openxr_loader.dll", "root xr"}, {"Backup/openvr_api.dll", "parked vr"}});

    const auto manifest = install(nightly_release({{"m.txt", "m"}}, {{"openvr_api.dll", "package vr"}}));

    EXPECT_EQ(manifest["runtime_active_dll"], "openxr_loader.dll");
    EXPECT_EQ(manifest["runtime_inactive_dll"], "openvr_api.dll");
    EXPECT_EQ(manifest["runtime_backup_targets"], Json({"openxr_loader.dll", native("Backup/openvr_api.dll")}));
    EXPECT_EQ(manifest["overwritten_files"], Json({native("Backup/openvr_api.dll")}));
    EXPECT_EQ(manifest["removed_files"], Json({"openvr_api.dll"}));
    EXPECT_FALSE(fs::exists(game_root_ / "openvr_api.dll"));
    EXPECT_EQ(game_file("openxr_loader.dll"), "root xr");
    EXPECT_EQ(game_file("Backup/openvr_api.dll"), "package vr");
}

TEST_F(NightlyInstall, OrdinaryFilesAndDllsOutsidePackageRoots)
{
    // Runtime handling needs both DLLs at the root of VR.zip. Here VR.zip has neither, so the
    // nested OpenXR DLL is an ordinary file and the root OpenVR DLL is left alone.
    write_game_files({{"openvr_api.dll", "root vr"}});

    const auto manifest =
        install(nightly_release({{"Data/a.txt", "from Morvane"}, {"x/openxr_loader.dll", "nested xr"}},
                                {{"data/A.txt", "from VR"}, {"vr.txt", "vr"}}));

    // The VR entry data/A.txt differs from Data/a.txt only in letter case; it is neither listed
    // nor installed, and the Morvane copy stays.
    EXPECT_EQ(manifest["new_files"], Json({native("Data/a.txt"), native("x/openxr_loader.dll"), "vr.txt"}));
    EXPECT_EQ(manifest["overwritten_files"], Json::array());
    EXPECT_EQ(manifest["removed_files"], Json::array());
    EXPECT_EQ(manifest["runtime_active_dll"], nullptr);
    EXPECT_EQ(manifest["runtime_inactive_dll"], nullptr);
    EXPECT_EQ(manifest["runtime_note"], "Runtime-aware handling was not applied because VR.zip did not contain the "
                                        "expected runtime DLL pair at the root.");
    EXPECT_EQ(manifest["runtime_backup_targets"], Json::array());
    EXPECT_EQ(game_file("Data/a.txt"), "from Morvane");
    EXPECT_EQ(game_file("x/openxr_loader.dll"), "nested xr");
    EXPECT_EQ(game_file("openvr_api.dll"), "root vr");
#ifndef _WIN32
    // On a case-sensitive system no separate lower-case folder is made either.
    EXPECT_FALSE(fs::exists(game_root_ / "data"));
#endif
}

// Every target is backed up before the first copy, so the second backup of the shared target is still
// the parked file the player had, not the copy of the ordinary action.
TEST_F(NightlyInstall, VrCopyOfARuntimeDllWinsAndAParkedTargetIsPlannedTwice)
{
    write_game_files({{"Backup/openxr_loader.dll", "parked xr"}});

    const auto manifest =
        install(nightly_release({{"openvr_api.dll", "Morvane vr"}, {"Backup/openxr_loader.dll", "Morvane parked xr"}},
                                {{"openvr_api.dll", "VR vr"}, {"openxr_loader.dll", "VR xr"}}));

    // The parked target is planned twice, once from Morvane.zip's entry and once as the inactive
    // DLL from VR.zip, so it is listed twice.
    EXPECT_EQ(manifest["overwritten_files"],
              Json({native("Backup/openxr_loader.dll"), native("Backup/openxr_loader.dll")}));
    EXPECT_EQ(manifest["new_files"], Json({"openvr_api.dll"}));
    EXPECT_EQ(game_file("openvr_api.dll"), "VR vr");
    EXPECT_EQ(game_file("Backup/openxr_loader.dll"), "VR xr");
    // Both backups of the shared target hold the player's parked file, so latest keeps it once.
    EXPECT_EQ(latest(),
              (std::map<std::string, std::string>{{"Backup", "<dir>"}, {"Backup/openxr_loader.dll", "parked xr"}}));

    restore_previous_install("RE2", game_root_);
    EXPECT_EQ(game_file("Backup/openxr_loader.dll"), "parked xr");
    // openvr_api.dll was new, so a restore removes it instead of bringing back an older copy.
    EXPECT_FALSE(fs::exists(game_root_ / "openvr_api.dll"));
}

TEST_F(NightlyInstall, SecondInstallReplacesTheRestorePoint)
{
    install_first_package();
    const auto after_first = snapshot_tree(game_root_);

    install(nightly_release({{"a.dll", "nightly 2 a"}, {"b/new.dll", "nightly 2 b"}}, {{"vr/two.json", "2"}}));
    // After the second install, latest holds only what that install replaced; the first restore
    // point, with the player's original a.dll, is gone.
    EXPECT_EQ(latest(), (std::map<std::string, std::string>{{"a.dll", "nightly 1 a"}}));

    restore_previous_install("RE2", game_root_);
    const auto after_restore = snapshot_tree(game_root_);
    auto expected = after_first;
    // Restoring from the second restore point returns the folder to its state after the first
    // install, apart from the store itself.
    std::erase_if(expected, [](const auto& item) { return item.first.starts_with(KEY_DIR); });
    EXPECT_EQ(after_restore, expected);
}

// As another copy of the updater would, after waiting for the folder while this build was installed:
// installing it again would make its own files the restore point.
TEST_F(NightlyInstall, InstallingTheInstalledBuildAgainChangesNothing)
{
    install_first_package();
    const auto before = snapshot_tree(game_root_);

    EXPECT_EQ(error_text([&] {
                  // The same tag and the same archive contents as the build already installed.
                  install(nightly_release({{"a.dll", "nightly 1 a"}}, {{"vr/one.json", "nightly 1 vr"}}));
              }),
              "This build (nightly-812) is already installed in " + path_to_utf8(game_root_) +
                  ". Nothing was changed, and the restore point from before it is kept.");
    EXPECT_EQ(snapshot_tree(game_root_), before);
    EXPECT_TRUE(temp_files_empty());
}

// A release's assets may be uploaded again under the same addresses and tag: one changed file is enough
// for the package to be installed.
TEST_F(NightlyInstall, AReuploadedPackageWithOneFileChangedIsInstalled)
{
    write_game_files({{"a.dll", "original a"}, {"b.dll", "original b"}});
    install(nightly_release({{"a.dll", "nightly a"}, {"b.dll", "nightly b"}}, {{"v.txt", "v"}}));

    // The same tag and addresses as before; only b.dll's content changed.
    install(nightly_release({{"a.dll", "nightly a"}, {"b.dll", "nightly b, rebuilt"}}, {{"v.txt", "v"}}));

    EXPECT_EQ(game_file("b.dll"), "nightly b, rebuilt");
    // latest now holds the first nightly's files, including v.txt, because the second install
    // overwrote all of them.
    EXPECT_EQ(latest(),
              (std::map<std::string, std::string>{{"a.dll", "nightly a"}, {"b.dll", "nightly b"}, {"v.txt", "v"}}));
}

TEST_F(NightlyInstall, FailedVrDownloadLeavesEverythingAsItWas)
{
    install_first_package();
    const auto before = snapshot_tree(game_root_);
    auto release = nightly_release({{"a.dll", "nightly 2 a"}}, {{"v.txt", "v"}});
    // VR.zip now fails with 404, while Morvane.zip is still served.
    host_.serve_status("/VR.zip", 404);
    const auto morvane_downloads = host_.request_count("/Morvane.zip");

    try {
        install(release);
        ADD_FAILURE() << "the install should fail";
    } catch (const HttpStatusError& error) {
        EXPECT_EQ(error.status(), 404);
    }
    // Morvane.zip was downloaded once more, so the failure came from the second asset.
    EXPECT_EQ(host_.request_count("/Morvane.zip"), morvane_downloads + 1);
    EXPECT_EQ(snapshot_tree(game_root_), before);
    EXPECT_TRUE(temp_files_empty());
}

// "VR.zip" downloads while "Morvane.zip" is unpacked; a failure of the first asset still comes first,
// and the second one's download is over before the scratch folder goes.
TEST_F(NightlyInstall, TheFirstAssetsFailureWinsOverTheSecondsRunningDownload)
{
    write_game_files({{"a.dll", "original"}});
    const auto release = nightly_release({{"only/empty/"}}, {{"v.txt", "v"}});
    host_.serve_status("/VR.zip", 404);

    // The empty-archive error of the first asset is reported, not the 404 of VR.zip.
    EXPECT_EQ(error_text([&] { install(release); }), "Morvane.zip did not contain any files to install.");
    EXPECT_EQ(game_snapshot_without_backup(), (std::map<std::string, std::string>{{"a.dll", "original"}}));
    EXPECT_TRUE(temp_files_empty());
}

TEST_F(NightlyInstall, DigestMismatchFailsBeforeAnythingIsUnpacked)
{
    write_game_files({{"a.dll", "original"}});
    auto release = nightly_release({{"a.dll", "new"}}, {{"v.txt", "v"}});
    // A digest that cannot match the served archive; the install is expected to fail before either
    // archive is unpacked.
    release.assets["VR.zip"].digest = "sha256:" + std::string(64, '0');

    EXPECT_EQ(error_text([&] { install(release); }), "VR.zip did not match its published SHA-256 digest.");
    EXPECT_EQ(game_snapshot_without_backup(), (std::map<std::string, std::string>{{"a.dll", "original"}}));
    EXPECT_TRUE(temp_files_empty());
}

// One package entry that must be refused, the path the error names, and an optional link made
// before the install.
struct HostileTargetCase {
    const char* label;
    std::string entry_name; // in "Morvane.zip", beside a top-level file so no folder is unwrapped
    std::string refused_target;
    std::string mods_links_to = {}; // the folder below the game folder that a link "mods" leads to
};

class NightlyInstallHostileTarget : public NightlyInstall, public ::testing::WithParamInterface<HostileTargetCase> {};

// The restore points must survive whatever a package holds: a file planted in them would be "restored"
// over the player's original.
TEST_P(NightlyInstallHostileTarget, IsRefusedBeforeAnythingChanges)
{
    // Only the link cases need symbolic links; the other cases run on every system.
    if (!GetParam().mods_links_to.empty() && !symbolic_links_supported()) {
        GTEST_SKIP() << "this system does not let the test make symbolic links";
    }
    // A first install, so the store and its latest folder exist for the entry to reach.
    install_first_package();
    if (!GetParam().mods_links_to.empty()) {
        // mods becomes a directory link to a folder below the game root, so entries under mods
        // lead into that folder.
        fs::create_directory_symlink(game_root_ / GetParam().mods_links_to, game_root_ / "mods");
    }
    const auto before = snapshot_tree(game_root_);
    const auto release =
        nightly_release({{"readme.txt", "new readme"}, {GetParam().entry_name, "planted"}}, {{"v.txt", "v"}});

    // The error keeps the entry's letter case but uses native separators, as the backslashes of
    // OtherLetterCase show.
    EXPECT_EQ(error_text([&] { install(release); }),
              "The package lists a file inside the updater's backup folder: " + native(GetParam().refused_target));
    EXPECT_EQ(snapshot_tree(game_root_), before);
    EXPECT_TRUE(temp_files_empty());
}

// Covered cases: a direct path into latest, the same path in other letter case, another key's
// store, a file standing where the store folder is, and links that lead into Backup, into the
// store, or into latest.
INSTANTIATE_TEST_SUITE_P(
    Packages, NightlyInstallHostileTarget,
    ::testing::Values(HostileTargetCase{"BackupCopy", "Backup/Morvane-Updater/RE2/latest/a.dll",
                                        "Backup/Morvane-Updater/RE2/latest/a.dll"},
                      HostileTargetCase{"OtherLetterCase", "BACKUP\\morvane-updater\\RE2\\manifest.json",
                                        "BACKUP/morvane-updater/RE2/manifest.json"},
                      HostileTargetCase{"AnotherKey", "Backup/Morvane-Updater/RE9-Fennick/latest/dinput8.dll",
                                        "Backup/Morvane-Updater/RE9-Fennick/latest/dinput8.dll"},
                      HostileTargetCase{"FileInPlaceOfTheStore", "Backup/Morvane-Updater", "Backup/Morvane-Updater"},
                      HostileTargetCase{"ThroughALinkedFolder", "mods/Morvane-Updater/RE2/latest/a.dll",
                                        "mods/Morvane-Updater/RE2/latest/a.dll", "Backup"},
                      HostileTargetCase{"ThroughALinkToTheStore", "mods/RE2/planted.dll", "mods/RE2/planted.dll",
                                        "Backup/Morvane-Updater"},
                      HostileTargetCase{"ThroughALinkIntoTheBackups", "mods/a.dll", "mods/a.dll",
                                        "Backup/Morvane-Updater/RE2/latest"}),
    [](const auto& info) { return std::string(info.param.label); });

// A file standing where the package needs a folder fails the copy pass even for root. A dangling link
// at a target the copy pass has already replaced is the player's too, and comes back as it was.
TEST_F(NightlyInstall, CopyFailureInTheCopyPassPutsTheGameFolderBack)
{
    if (!symbolic_links_supported()) {
        GTEST_SKIP() << "this system does not let the test make symbolic links";
    }
    install_first_package();
    // A file named c blocks c/x.dll, so the copy pass fails partway through.
    write_game_files({{"c", "a file where the package needs a folder"}});
    fs::create_symlink("missing.dll", game_root_ / "b.dll");
    const auto before = snapshot_tree(game_root_);
    // The entries are named so that a.dll, b.dll and b/deep/new.dll come before the blocked
    // c/x.dll.
    const auto release = nightly_release({{"a.dll", "nightly 2 a"},
                                          {"b.dll", "over a dangling link"},
                                          {"b/deep/new.dll", "new"},
                                          {"c/x.dll", "blocked"},
                                          {"d.dll", "never copied"}},
                                         {{"openvr_api.dll", "vr"}, {"openxr_loader.dll", "xr"}});

    const auto error = error_text([&] { install(release); });

    // The system's own error text is passed on in the message.
    EXPECT_NE(error.find("Not a directory"), std::string::npos) << error;
    EXPECT_EQ(snapshot_tree(game_root_), before);
    EXPECT_TRUE(temp_files_empty());

    // The failed install left the first restore point in place, so a restore still returns the
    // original a.dll and removes the first install's vr folder.
    restore_previous_install("RE2", game_root_);
    EXPECT_EQ(game_file("a.dll"), "original a");
    EXPECT_FALSE(fs::exists(game_root_ / "vr"));
}

#ifdef __linux__
// Marks a file immutable, which stops writes even by root, like a game file locked by the running game;
// undone when the object goes away.
class ImmutableFile {
public:
    // Records whether setting the flag worked, so the destructor clears only a flag that this
    // object set.
    explicit ImmutableFile(fs::path path) : path_(std::move(path)) { applied_ = set_flag(true); }
    ~ImmutableFile()
    {
        if (applied_) {
            set_flag(false);
        }
    }
    bool applied() const { return applied_; }

private:
    bool set_flag(bool on) const
    {
        const int fd = ::open(path_.c_str(), O_RDONLY);
        int flags = 0;
        // The current flags are read first so that only the immutable bit changes; if the open or
        // any ioctl fails, the result is false.
        bool done = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        // The descriptor is closed whether or not the flag calls succeeded.
        if (fd >= 0) {
            ::close(fd);
        }
        return done;
    }

    fs::path path_;
    bool applied_ = false;
};

TEST_F(NightlyInstall, ALockedGameFileStopsTheInstallAndEverythingElseIsUndone)
{
    install_first_package();
    write_game_files({{"z.dll", "locked original"}});
    const ImmutableFile lock(game_root_ / "z.dll");
    if (!lock.applied()) {
        GTEST_SKIP() << "this file system or user cannot mark files immutable";
    }
    const auto before = snapshot_tree(game_root_);

    const auto error = error_text([&] {
        // Writing z.dll fails with the system's permission error while a.dll and b/new.dll are
        // also part of the install.
        install(nightly_release({{"a.dll", "nightly 2 a"}, {"b/new.dll", "new"}, {"z.dll", "nightly 2 z"}},
                                {{"v.txt", "v"}}));
    });

    EXPECT_NE(error.find("Operation not permitted"), std::string::npos) << error;
    // The rollback must finish: the message may not say that the install could not be undone.
    EXPECT_EQ(error.find("could not be undone"), std::string::npos) << error;
    EXPECT_EQ(snapshot_tree(game_root_), before);
    EXPECT_TRUE(temp_files_empty());
}
#endif

// A folder standing where the manifest goes fails the install after every game file has changed and
// the runtime DLL has been removed from the root.
TEST_F(NightlyInstall, ManifestWriteFailureReturnsTheRemovedRuntimeDll)
{
    write_game_files({{"openvr_api.dll", "root vr"},
                      {"openxr_loader.dll", "root xr"},
                      {"Backup/openxr_loader.dll", "parked xr"},
                      {KEY_DIR + "/manifest.json/blocker", ""}});
    const auto before = snapshot_tree(game_root_);

    EXPECT_NE(error_text([&] {
                  install(nightly_release({{"m.txt", "m"}},
                                          {{"openvr_api.dll", "package vr"}, {"openxr_loader.dll", "package xr"}}));
              }),
              "<no error>");

    // The removed root OpenXR DLL and the parked copy are back as they were, and the blocking
    // folder is untouched.
    EXPECT_EQ(snapshot_tree(game_root_), before);
    EXPECT_TRUE(temp_files_empty());
}

// A label for the test name and a function that produces the bytes served as VR.zip.
struct BadArchiveCase {
    const char* label;
    std::string (*make_bytes)();
};

class NightlyBadArchive : public InstallTest, public ::testing::WithParamInterface<BadArchiveCase> {};

TEST_P(NightlyBadArchive, FailsWithTheArchiveErrorAndLeavesNothingBehind)
{
    write_game_files({{"a.dll", "original"}});
    auto release = nightly_release({{"a.dll", "new"}}, {{"v.txt", "v"}});
    // Only VR.zip is replaced by the bad bytes; Morvane.zip stays a valid archive.
    host_.serve_bytes("/VR.zip", GetParam().make_bytes());

    const auto error = error_text([&] { backup_and_install("RE2", release, game_root_); });

    // Each archive failure is reported as a message starting with "Could not" that names the
    // archive.
    EXPECT_TRUE(error.starts_with("Could not ")) << error;
    EXPECT_NE(error.find("VR.zip"), std::string::npos) << error;
    EXPECT_EQ(game_snapshot_without_backup(), (std::map<std::string, std::string>{{"a.dll", "original"}}));
    EXPECT_TRUE(temp_files_empty());
}

std::string not_a_zip()
{
    return "this is plain text, not an archive";
}

std::string truncated_zip()
{
    auto bytes = build_zip({{"f.txt", std::string(2000, 'a')}});
    // The last 30 bytes of a valid archive are cut off.
    return bytes.substr(0, bytes.size() - 30);
}

std::string corrupted_zip()
{
    std::string text;
    for (int i = 0; i < 400; ++i) {
        text += "line " + std::to_string(i) + "\n";
    }
    auto bytes = build_zip({{"f.txt", text}});
    const std::size_t data_start = 30 + 5; // local header and the name "f.txt"
    // Each byte from 4 to 40 past the start of the entry's data is XORed with a fixed mask, so the
    // header still reads but the data does not.
    for (std::size_t i = data_start + 4; i < data_start + 40; ++i) {
        bytes[i] = static_cast<char>(bytes[i] ^ 0x5a);
    }
    return bytes;
}

std::string password_protected_zip()
{
    // A password-protected entry, which the install is expected to fail on.
    ZipEntry secret{"secret.dll", "hidden"};
    secret.password = "hunter2";
    return build_zip({secret});
}

std::string nameless_entry_zip()
{
    // An entry named "../.." leaves no usable name once cleaned, and this must be reported as an
    // archive error.
    return build_zip({{"ok.txt", "fine"}, {"../..", "nowhere"}});
}

// Each case's label becomes the name of its test.
INSTANTIATE_TEST_SUITE_P(Archives, NightlyBadArchive,
                         ::testing::Values(BadArchiveCase{"NotAZip", not_a_zip},
                                           BadArchiveCase{"Truncated", truncated_zip},
                                           BadArchiveCase{"CorruptedData", corrupted_zip},
                                           BadArchiveCase{"PasswordProtected", password_protected_zip},
                                           BadArchiveCase{"NameCleansToNothing", nameless_entry_zip}),
                         [](const auto& info) { return std::string(info.param.label); });

} // namespace
} // namespace morvane::testing
