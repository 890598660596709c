// The users' localconfig.vdf files below the Steam folders, and a change of one kept undoable on disk: a
// backup of the bytes before, and the record that lets taking the change out give them back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/errors.h"
#include "core/json/json_document.h"
#include "steam/localconfig_files.h"
#include "tests/steam/steam_test_support.h"
#include "tests/support/temp_dir.h"

namespace morvane {
namespace {

using testing::localconfig_file;
using testing::read_file;
using testing::snapshot_tree;
using testing::TempDir;
namespace fs = std::filesystem;

// The words expected in front of %command% in the game's launch options.
const std::string WORDS = "/opt/morvane/morvane-nightly-updater --user-state launch RE2 --";

// App 883710 starts with only "-novid" as its launch option.
const std::string RE2_WITHOUT_OPTION = testing::apps_block({{"883710", {R"("LaunchOptions"~~"-novid")"}}});

// Appends the suffix to the whole file name; for example "localconfig.vdf" becomes
// "localconfig.vdf" followed by the suffix, and no extension is replaced.
fs::path with_suffix(const fs::path& file, std::string_view suffix)
{
    return fs::path(file.string() + std::string(suffix));
}

TEST(LocalconfigFileTest, KeepsTheBytesBeforeEachChangeAndTakesTheChangeBackFromItsRecord)
{
    TempDir tmp;
    const std::string original = localconfig_file(RE2_WITHOUT_OPTION);
    const fs::path file = tmp.write_file("userdata/4242/config/localconfig.vdf", original);

    // true means the file was changed.
    ASSERT_TRUE(change_localconfig_file(file, "883710", "RE2", WORDS));
    const std::string applied = read_file(file);
    // The words go in front of %command%, and the option that was already there stays after it.
    EXPECT_NE(applied.find(WORDS + " %command% -novid"), std::string::npos) << applied;
    EXPECT_EQ(read_file(with_suffix(file, LOCALCONFIG_BACKUP_SUFFIX)), original);
    EXPECT_EQ(load_json_file(with_suffix(file, LOCALCONFIG_RECORD_SUFFIX)),
              (Json{{"883710", {{"command_added", true}, {"created", ""}}}}));

    const auto settled = snapshot_tree(tmp.path());
    // The same change a second time returns false and writes nothing, not even a backup or a
    // record.
    EXPECT_FALSE(change_localconfig_file(file, "883710", "RE2", WORDS));
    EXPECT_EQ(snapshot_tree(tmp.path()), settled) << "nothing is written when nothing changes";

    // Passing no words takes the change out again, using the record.
    ASSERT_TRUE(change_localconfig_file(file, "883710", "RE2", std::nullopt));
    EXPECT_EQ(read_file(file), original);
    // Taking the change out is itself a change, so the backup now holds the applied bytes.
    EXPECT_EQ(read_file(with_suffix(file, LOCALCONFIG_BACKUP_SUFFIX)), applied);
    EXPECT_FALSE(fs::exists(with_suffix(file, LOCALCONFIG_RECORD_SUFFIX))) << "a record of nothing is not kept";
}

TEST(LocalconfigFileTest, AFileNotOfTheClientsFormIsLeftAlone)
{
    TempDir tmp;
    const fs::path file = tmp.write_file("localconfig.vdf", "\"UserLocalConfigStore\"\n{\n\tSoftware\n}\n");
    const auto before = snapshot_tree(tmp.path());
    // An unrecognised file raises UserError, and no backup or record is left behind.
    EXPECT_THROW(change_localconfig_file(file, "883710", "RE2", WORDS), UserError);
    EXPECT_EQ(snapshot_tree(tmp.path()), before);
}

TEST(LocalconfigFileTest, FindsEachUserOfEachSteamFolderOnce)
{
    TempDir tmp;
    const std::string text = localconfig_file("");
    const fs::path native = tmp / "home/.local/share/Steam";
    const fs::path flatpak = tmp / "home/.var/app/com.valvesoftware.Steam/.local/share/Steam";
    for (const fs::path& user : {native / "userdata/200", native / "userdata/100", flatpak / "userdata/300"}) {
        tmp.write_file(user / "config/localconfig.vdf", text);
    }
    // Only numeric folder names count as users.
    tmp.write_file(native / "userdata/anonymous/config/localconfig.vdf", text); // not a user's number
    // A user folder without a localconfig.vdf is skipped.
    tmp.make_dir(native / "userdata/400/config");                               // signed in, nothing kept yet
    SteamEnvironment environment;
    // The first root links to the native folder when links are supported, so the same users are
    // reached twice but must be listed once; without the link that root does not exist and is
    // skipped.
    environment.fallback_roots = {tmp / "home/.steam/steam", native, flatpak};
    if (testing::symbolic_links_supported()) {
        fs::create_directories(tmp / "home/.steam");
        fs::create_directory_symlink(native, tmp / "home/.steam/steam");
    }

    std::vector<std::pair<std::string, fs::path>> found;
    for (const UserLocalconfig& user : find_localconfig_files(environment)) {
        found.emplace_back(user.user_id, user.file);
    }
    // Paths are reported in canonical form, which is why the expected list resolves the link.
    const fs::path real_native = fs::canonical(native);
    const fs::path real_flatpak = fs::canonical(flatpak);
    // 200 was written before 100, yet 100 comes first in the expected list.
    EXPECT_EQ(found, (std::vector<std::pair<std::string, fs::path>>{
                         {"100", real_native / "userdata/100/config/localconfig.vdf"},
                         {"200", real_native / "userdata/200/config/localconfig.vdf"},
                         {"300", real_flatpak / "userdata/300/config/localconfig.vdf"},
                     }));
}

} // namespace
} // namespace morvane
