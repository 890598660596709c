/*
 * Tests restore_previous_install against restore points written by hand: a manifest.json in the
 * key folder lists overwritten, new and removed files, and a "latest" folder holds the backed-up
 * copies. Each test builds that state in the fixture's game_root_, runs the restore, then compares
 * snapshots of the game folder and the manifest the restore returns. Parameterised refusal cases
 * check that a bad manifest, a used restore point, a missing "latest" or a path leaving the game
 * folder fails with a fixed message before any file changes. One Linux-only test pins the manifest
 * partway through the restore, using the change-step observer, and the last two tests cover
 * cleanup_empty_dirs_for_new_files on its own.
 */
#include "install/nightly_restore.h"
#include "install/transaction/restore_transaction.h"

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

#include "core/clock.h"
#include "core/paths.h"
#include "install/transaction/backup_store.h"
#include "install/transaction/change_steps.h"
#include "install/transaction/restore_point.h"
#include "tests/install/install_fixture.h"
#ifndef _WIN32
#include "tests/support/small_file_system.h"
#endif

namespace morvane::testing {
namespace {

// Where the RE4 restore point lives, relative to the game root and written with forward slashes.
const std::string KEY_DIR = "Backup/Morvane-Updater/RE4";

// Restore points written by hand, as a previous install would have left them.
class NightlyRestore : public InstallTest {
protected:
    // make_preferred turns KEY_DIR's forward slashes into the platform's separator, so the helpers
    // below build native paths.
    fs::path key_dir() const { return (game_root_ / KEY_DIR).make_preferred(); }
    void write_manifest(const std::string& text) const { write_file(key_dir() / "manifest.json", text); }
    void write_manifest(const Json& manifest) const { save_json_file(key_dir() / "manifest.json", manifest); }
    // Backups go under "latest", which the restore checks for before touching any file;
    // create_directories makes the folder exist even when the map is empty.
    void write_backups(const std::map<std::string, std::string>& files) const
    {
        fs::create_directories(key_dir() / "latest");
        for (const auto& [rel_path, content] : files) {
            write_file(key_dir() / "latest" / rel_path, content);
        }
    }
    Json restore() const { return restore_previous_install("RE4", game_root_); }
};

TEST_F(NightlyRestore, PutsBackReplacedAndRemovedFilesAndDeletesAddedOnes)
{
    // Afterwards a.dll should hold its backup, sub/b.dll should keep its installed text because it
    // has no backup, the new files should be deleted, and keep/user.txt should survive because it
    // is not listed.
    write_game_files({{"a.dll", "installed a"},
                      {"sub/b.dll", "installed b"},
                      {"n/m/new.dll", "new"},
                      {"n/other.dll", "new"},
                      {"keep/new.dll", "new"},
                      {"keep/user.txt", "the player's"},
                      {"was_empty/new.dll", "new"},
                      {"Backup/openxr_loader.dll", "parked by the install"}});
    // This entry is listed as a new file below, but it is a folder, so the restore leaves it in
    // place.
    fs::create_directories(game_root_ / "now_a_folder");
    // Only a.dll of the two overwritten files gets a backup; openxr_loader.dll is the backup of a
    // removed file and should come back to the game root.
    write_backups({{"a.dll", "original a"}, {"openxr_loader.dll", "root xr"}});
    Json manifest = Json::object();
    manifest["game"] = "RE4";
    manifest["overwritten_files"] = {"a.dll", native("sub/b.dll")};
    // gone.dll was never written, so deleting it must not be an error. Removing n/m/new.dll and
    // n/other.dll empties n/m and then n, and both folders go. keep stays because it still holds
    // the player's file.
    manifest["new_files"] = {native("n/m/new.dll"),
                             native("n/other.dll"),
                             native("keep/new.dll"),
                             "gone.dll",
                             native("was_empty/new.dll"),
                             native("Backup/openxr_loader.dll"),
                             "now_a_folder"};
    manifest["removed_files"] = {"openxr_loader.dll"};
    write_manifest(manifest);
    // Taken before the restore so that restored_at, a Unix time, can be checked as not earlier.
    const double before = unix_time_now();

    const auto written = restore();

    EXPECT_EQ(game_snapshot_without_backup(), (std::map<std::string, std::string>{{"a.dll", "original a"},
                                                                                  {"keep", "<dir>"},
                                                                                  {"keep/user.txt", "the player's"},
                                                                                  {"now_a_folder", "<dir>"},
                                                                                  {"openxr_loader.dll", "root xr"},
                                                                                  {"sub", "<dir>"},
                                                                                  {"sub/b.dll", "installed b"}}));
    // The RE4 key folder is gone after the restore, while Backup and Morvane-Updater stay;
    // Backup/openxr_loader.dll was a new file and has been deleted.
    EXPECT_EQ(snapshot_tree(game_root_ / "Backup"), (std::map<std::string, std::string>{{"Morvane-Updater", "<dir>"}}));
    auto expected = manifest;
    expected["restore_available"] = false;
    expected["restored_at"] = written["restored_at"];
    EXPECT_EQ(written, expected); // the two members follow the others, in this order
    EXPECT_GE(written["restored_at"].get<double>(), before);

    // The manifest went with the key folder, so a second restore finds none.
    EXPECT_EQ(error_text([&] { restore(); }), "No restore manifest was found for this game.");
}

#ifndef _WIN32 // the manifest is pinned with a Linux mount namespace
// The key folder whose manifest is pinned in place as soon as the restore has cleared "latest" away, so
// that deleting the manifest, the clean-up's next change, fails.
fs::path key_dir_to_pin;

// This is the change-step observer; the number it receives is not used here.
void pin_manifest_once_latest_is_gone(std::uint64_t)
{
    // The error_code overloads keep exists from throwing inside the restore; an error reads as
    // false.
    std::error_code error;
    if (!fs::exists(key_dir_to_pin / "latest", error) && fs::exists(key_dir_to_pin / "manifest.json", error)) {
        // A pin that fails throws, rather than letting the clean-up carry on unhindered.
        if (!bind_over_itself(key_dir_to_pin / "manifest.json")) {
            throw std::runtime_error("the manifest could not be pinned");
        }
        key_dir_to_pin.clear();
    }
}

// A manifest the clean-up cannot delete stays behind marked used: no restore is offered from it again.
TEST_F(NightlyRestore, AManifestTheCleanUpCannotDeleteOffersNoRestoreAgain)
{
    write_game_files({{"a.dll", "installed"}, {"n.dll", "new"}});
    write_backups({{"a.dll", "original"}});
    write_manifest(Json{{"game", "RE4"}, {"overwritten_files", {"a.dll"}}, {"new_files", {"n.dll"}}});

    // The body runs with its own mounts so that the bind over the manifest does not outlive it; an
    // empty result means this process could not get such mounts.
    const auto outcome = run_with_private_mounts([&] {
        key_dir_to_pin = key_dir();
        set_change_step_observer(pin_manifest_once_latest_is_gone);
        restore();
        // The observer is cleared before the second restore, so that call runs without the pin.
        set_change_step_observer(nullptr);
        const bool offered = has_active_restore_point(backup_store_paths(game_root_, "RE4"));
        return std::string(offered ? "offered: " : "not offered: ") + error_text([&] { restore(); });
    });

    ASSERT_TRUE(outcome.has_value()) << "this system cannot give a process its own mounts without privileges";
    // The manifest left behind is marked used, so the store reports no active restore point and a
    // second restore is refused.
    EXPECT_EQ(*outcome, "not offered: There is no active restore point for this game right now.");
    // a.dll came back and n.dll was deleted before the failed deletion of the manifest.
    EXPECT_EQ(game_snapshot_without_backup(), (std::map<std::string, std::string>{{"a.dll", "original"}}));
}
#endif

// label names the test instance; manifest is written only when non-empty; has_latest decides
// whether "latest" exists with a backup of a.dll; expected is the exact error text.
struct RefusalCase {
    const char* label;
    std::string manifest; // the text of manifest.json; empty for none
    bool has_latest;
    std::string expected;
};

class NightlyRestoreRefusal : public NightlyRestore, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(NightlyRestoreRefusal, FailsBeforeTouchingAnyFile)
{
    write_game_files({{"a.dll", "installed"}, {"n.dll", "new"}});
    if (!GetParam().manifest.empty()) {
        write_manifest(GetParam().manifest);
    }
    if (GetParam().has_latest) {
        write_backups({{"a.dll", "original"}});
    }
    // Taken after setup, so any file or folder the refused restore touched would show up in the
    // second snapshot.
    const auto before = snapshot_tree(game_root_);

    EXPECT_EQ(error_text([&] { restore(); }), GetParam().expected);
    EXPECT_EQ(snapshot_tree(game_root_), before);
}

// Builds a manifest that is valid apart from one bad path appended to member, so the path check
// alone refuses it. It has no "game" member.
std::string manifest_listing(const char* member, const std::string& path)
{
    Json manifest = {{"overwritten_files", {"a.dll"}}, {"new_files", {"n.dll"}}};
    manifest[member].push_back(path);
    return manifest.dump();
}

const std::string OUTSIDE = "The restore manifest lists a path outside the game folder: ";

// The cases show the order of the checks: manifest present, then readable, then restore_available,
// where false, 0 and "" all count as used, then "latest". "{}" is unreadable, while {"game":
// "RE4"} alone gets as far as the "latest" check. Windows path forms are refused on every platform
// the test runs on.
INSTANTIATE_TEST_SUITE_P(
    Manifests, NightlyRestoreRefusal,
    ::testing::Values(
        RefusalCase{"NoManifest", "", true, "No restore manifest was found for this game."},
        RefusalCase{"EmptyObject", "{}", true, "The restore manifest could not be read."},
        RefusalCase{"NotJson", "{\"game\": ", true, "The restore manifest could not be read."},
        RefusalCase{"NotAnObject", "[1]", true, "The restore manifest could not be read."},
        RefusalCase{"ListNotAnArray", R"({"new_files": "n.dll"})", true, "The restore manifest could not be read."},
        RefusalCase{"Used", R"({"restore_available": false})", true,
                    "There is no active restore point for this game right now."},
        RefusalCase{"ZeroIsFalse", R"({"restore_available": 0})", true,
                    "There is no active restore point for this game right now."},
        RefusalCase{"EmptyTextIsFalse", R"({"restore_available": ""})", true,
                    "There is no active restore point for this game right now."},
        RefusalCase{"NoLatest", R"({"game": "RE4"})", false, "The backup folder for restore was not found."},
        RefusalCase{"BackslashClimb", manifest_listing("overwritten_files", "..\\..\\x"), true, OUTSIDE + "..\\..\\x"},
        RefusalCase{"SlashClimb", manifest_listing("new_files", "a/../../x"), true, OUTSIDE + "a/../../x"},
        RefusalCase{"WindowsParentWithSpace", manifest_listing("new_files", ".. \\x"), true, OUTSIDE + ".. \\x"},
        RefusalCase{"Absolute", manifest_listing("removed_files", "/etc/x"), true, OUTSIDE + "/etc/x"},
        RefusalCase{"Rooted", manifest_listing("removed_files", "\\x"), true, OUTSIDE + "\\x"},
        RefusalCase{"Drive", manifest_listing("overwritten_files", "C:\\x"), true, OUTSIDE + "C:\\x"},
        RefusalCase{"DriveRelative", manifest_listing("new_files", "c:x"), true, OUTSIDE + "c:x"},
        RefusalCase{"Unc", manifest_listing("overwritten_files", "\\\\server\\share\\x"), true,
                    OUTSIDE + "\\\\server\\share\\x"},
        // "a.dll\0x" would reach the file system as "a.dll", the backed-up file itself.
        RefusalCase{"Nul", manifest_listing("new_files", std::string("a.dll\0x", 7)), true, OUTSIDE + "a.dll\\u0000x"},
        // An empty path names the game folder itself: put back over it, or deleted with it.
        RefusalCase{"Empty", manifest_listing("overwritten_files", ""), true, OUTSIDE},
        RefusalCase{"OnlyDots", manifest_listing("new_files", ".\\."), true, OUTSIDE + ".\\."},
        RefusalCase{"ControlCharacters", manifest_listing("overwritten_files", "bin\n\x1Fx\x7F"), true,
                    OUTSIDE + "bin\\u000A\\u001Fx\\u007F"}),
    [](const auto& info) { return std::string(info.param.label); });

// The listed files do not exist; only their parent folders are looked at. a/b empties and goes,
// then a; k/l goes, but k keeps user.txt. top.dll has no folder of its own, and the game folder
// itself stays.
TEST(CleanupEmptyDirs, RemovesEmptiedChainsDeepestFirstButNeverTheGameFolder)
{
    TempDir game;
    game.make_dir("a/b");
    game.make_dir("k/l");
    game.write_file("k/user.txt", "kept");
    cleanup_empty_dirs_for_new_files(game.path(),
                                     {native("a/b/c.dll"), native("a/d.dll"), native("k/l/x.dll"), "top.dll"});
    EXPECT_EQ(snapshot_tree(game.path()), (std::map<std::string, std::string>{{"k", "<dir>"}, {"k/user.txt", "kept"}}));
    EXPECT_TRUE(fs::is_directory(game.path()));
}

TEST(CleanupEmptyDirs, LeavesRootedPathsAndLinksToFoldersAlone)
{
    TempDir workspace;
    const auto game = workspace.make_dir("game");
    const auto outside = workspace.make_dir("outside/empty");
#ifndef _WIN32
    fs::create_directory_symlink(outside, game / "link");
#endif
    // The first entry is an absolute path outside the game folder and the second reaches a folder
    // through a link. Neither the empty target folder nor the link is removed. On Windows only the
    // absolute path is tried.
    cleanup_empty_dirs_for_new_files(game, {path_to_utf8(outside / "x.dll"), native("link/x.dll")});
    EXPECT_TRUE(fs::is_directory(outside));
#ifndef _WIN32
    EXPECT_TRUE(fs::is_symlink(game / "link"));
#endif
}

} // namespace
} // namespace morvane::testing
