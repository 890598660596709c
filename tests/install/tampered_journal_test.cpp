// Recovery checks the record of an interrupted operation as a restore manifest is checked, before it
// changes anything, and keeps the staged backups of an install whose record is gone.
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "core/json/json_document.h"
#include "core/paths.h"
#include "install/nightly_install.h"
#include "install/transaction/backup_store.h"
#include "install/transaction/recovery.h"
#include "install/transaction/transaction_journal.h"
#include "tests/install/install_fixture.h"

namespace morvane::testing {
namespace {

class TamperedJournalTest : public InstallTest {
protected:
    void SetUp() override
    {
        InstallTest::SetUp();
        outside_ = workspace_.make_dir("outside");
        write_file(outside_ / "x.dll", "not the game's");
        write_game_files({{"a.dll", "original a"}});
        // The completed install leaves a manifest and backups in RE2's store, so a recovery that
        // acted on a tampered record would have something to destroy.
        backup_and_install("RE2", nightly_release({{"a.dll", "nightly a"}}, {{"v.txt", "v"}}), game_root_);
        // The store paths are computed from the normalized game root, and the expected messages
        // print that normalized form.
        store_ = backup_store_paths(normalize_path(game_root_), "RE2");
        // What an interrupted install leaves: its staged backup, the game file replaced.
        write_file(store_.staging_dir / "a.dll", "nightly a");
    }

    // A journal as write_journal writes it for RE2's store, to be tampered with.
    Json journal() const
    {
        // A well-formed journal with every list present and only a.dll replaced. Each case edits
        // this record, so each refusal comes from that edit alone.
        return {{"operation", "install"},
                {"subject", "install into RE2"},
                {"key", "RE2"},
                {"game_root", path_to_utf8(store_.game_root)},
                {"replaced", {"a.dll"}},
                {"added", Json::array()},
                {"created_dirs", Json::array()},
                {"put_back", Json::array()},
                {"deleted", Json::array()},
                {"emptied", Json::array()},
                {"used_manifest", nullptr}};
    }

    // What the player reads after the problem when staged backups wait.
    std::string staged_advice() const
    {
        // The text that every refusal below ends with while staged backups exist. It says the
        // files must be copied back before the work folder and the journal are deleted, because
        // deleting the folder first would lose them.
        return " Nothing was changed, and installs and restores of " + path_to_utf8(store_.game_root) +
               " stay stopped until this is resolved. The game files that the interrupted install replaced are "
               "kept in " +
               path_to_utf8(store_.staging_dir) +
               ": copying them back to the same places in the game folder is safe. Only then delete " +
               path_to_utf8(store_.work_dir) + " and " + path_to_utf8(store_.journal_path) +
               "; deleting that folder first would lose those files.";
    }

    // The folder beside the game folder that the tampered paths point into. The expected messages
    // name it in its canonical form.
    fs::path outside_;
    BackupStore store_;
};

// One way of tampering with the journal, and the refusal it must cause.
struct TamperCase {
    std::string name;
    // Writes the tampered journal (and whatever else the case needs) into RE2's store.
    std::function<void(const fs::path& game, const fs::path& outside, Json&)> tamper;
    // The first sentence of the refusal; {game}, {outside} and {journal} stand for those paths, and {/}
    // for the platform's separator within a path.
    std::string problem;
    // Set for cases that create symbolic links. Those cases are skipped where the system refuses
    // to make links.
    bool makes_links = false;
};

// Lets gtest print a case by its name instead of dumping the bytes of its std::function.
void PrintTo(const TamperCase& tamper_case, std::ostream* out)
{
    *out << tamper_case.name;
}

class TamperedJournal : public TamperedJournalTest, public ::testing::WithParamInterface<TamperCase> {};

// Replaces every occurrence of key. The next search starts after the inserted value, so a value
// that contains the key is not expanded again. For example, key "{/}" with value "/" turns
// "a{/}b{/}c" into "a/b/c".
std::string replaced_all(std::string text, const std::string& key, const std::string& value)
{
    for (auto at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size())) {
        text.replace(at, key.size(), value);
    }
    return text;
}

TEST_P(TamperedJournal, StopsTheFolderBeforeAnythingChanges)
{
    if (GetParam().makes_links && !symbolic_links_supported()) {
        GTEST_SKIP() << "this system does not let the test make symbolic links";
    }
    auto written = journal();
    GetParam().tamper(game_root_, outside_, written);
    // A null journal means the case has already written its own file, so nothing is saved over it.
    if (!written.is_null()) {
        save_json_file(store_.journal_path, written);
    }
    // The snapshot covers the whole workspace, including outside_, so a change made anywhere, even
    // through a link, fails the test.
    const auto before = snapshot_tree(workspace_.path());

    auto problem = replaced_all(GetParam().problem, "{game}", path_to_utf8(store_.game_root));
    problem = replaced_all(problem, "{outside}", path_to_utf8(fs::canonical(outside_)));
    problem = replaced_all(problem, "{journal}", path_to_utf8(store_.journal_path));
    // fs::path("/").make_preferred() gives the platform's separator: "\" on Windows and "/"
    // elsewhere.
    problem = replaced_all(problem, "{/}", path_to_utf8(fs::path("/").make_preferred()));
    // The refusal must match exactly: the case's own first sentence followed by the staged-backup
    // advice.
    EXPECT_EQ(error_text([&] { recover_game_folder(game_root_); }), problem + staged_advice());

    EXPECT_EQ(snapshot_tree(workspace_.path()), before);
    // The journal and staged backups stay in place, so the folder is still marked for recovery.
    EXPECT_TRUE(needs_recovery(game_root_)) << "tried again, and shown again, at the next start";
}

// The start of every refusal for a bad path. The rest of the message says how the path escapes and
// quotes the path as the record gives it.
const std::string LISTS = "The record of an interrupted install or restore lists a path ";

// The first four cases are records that cannot be used, such as invalid JSON, an unknown
// operation, a key without a game folder, or a path that is not text, and all are reported as
// unreadable. The next seven name paths that leave the game folder. The last three belong to
// another key or another folder.
INSTANTIATE_TEST_SUITE_P(Journals, TamperedJournal,
                         ::testing::Values(
                             TamperCase{"NotJson",
                                        [](const fs::path& game, const fs::path&, Json& journal) {
                                            journal = nullptr;
                                            // A cut-off JSON text, at the place the refusal
                                            // reports as the journal.
                                            write_file(game / "Backup/Morvane-Updater/RE2/transaction.json",
                                                       "{\"operation\": ");
                                        },
                                        "The record of an interrupted install or restore could not be "
                                        "read: {journal}."},
                             TamperCase{"UnknownOperation",
                                        [](const fs::path&, const fs::path&, Json& journal) {
                                            // Valid JSON with an operation recovery does not know
                                            // is reported the same way as text that does not
                                            // parse.
                                            journal["operation"] = "format";
                                        },
                                        "The record of an interrupted install or restore could not be "
                                        "read: {journal}."},
                             TamperCase{
                                 "KeyWithoutFolder",
                                 [](const fs::path&, const fs::path&, Json& journal) { journal.erase("game_root"); },
                                 "The record of an interrupted install or restore could not be "
                                 "read: {journal}."},
                             TamperCase{"PathNotText",
                                        [](const fs::path&, const fs::path&, Json& journal) { journal["added"] = {7}; },
                                        "The record of an interrupted install or restore could not be "
                                        "read: {journal}."},
                             TamperCase{"ParentClimb",
                                        [](const fs::path&, const fs::path&, Json& journal) {
                                            // A relative path that climbs out through "..". The
                                            // refusal quotes it as written.
                                            journal["replaced"].push_back("../outside/x.dll");
                                        },
                                        LISTS + "outside the game folder: ../outside/x.dll."},
                             TamperCase{"Absolute",
                                        [](const fs::path&, const fs::path& outside, Json& journal) {
                                            // An absolute path into outside_. The refusal prints
                                            // it from the canonical folder with the platform's
                                            // separator.
                                            journal["added"] = {path_to_utf8(outside / "x.dll")};
                                        },
                                        LISTS + "outside the game folder: {outside}{/}x.dll."},
                             TamperCase{"CreatedFolderOutside",
                                        [](const fs::path&, const fs::path&, Json& journal) {
                                            // Backslashes count as climbing out on every platform
                                            // the test runs on, even though POSIX paths treat a
                                            // backslash as an ordinary character.
                                            journal["created_dirs"] = {"..\\..\\outside"};
                                        },
                                        LISTS + "outside the game folder: ..\\..\\outside."},
                             TamperCase{
                                 "TheGameFolderItself",
                                 [](const fs::path&, const fs::path&, Json& journal) { journal["deleted"] = {""}; },
                                 LISTS + "outside the game folder: ."},
                             TamperCase{"ControlCharacter",
                                        [](const fs::path&, const fs::path&, Json& journal) {
                                            journal["put_back"] = {"a.dll\nb"};
                                        },
                                        LISTS + "outside the game folder: a.dll\\u000Ab."},
                             TamperCase{"ThroughALink",
                                        [](const fs::path& game, const fs::path& outside, Json& journal) {
                                            // The link is inside the game folder but leads outside
                                            // it. The refusal names both the link and its target.
                                            fs::create_directory_symlink(outside, game / "linked");
                                            journal["added"] = {"linked/x.dll"};
                                        },
                                        LISTS + "that leads out of the game folder through a link: "
                                                "linked/x.dll ({game}{/}linked leads to "
                                                "{outside}).",
                                        true},
                             TamperCase{"BackupThroughALink",
                                        [](const fs::path& game, const fs::path& outside, Json& journal) {
                                            // "sub" is a real folder on the game side, so only the
                                            // backup side of "sub/x.dll" escapes the game folder.
                                            fs::create_directories(game / "sub");
                                            // The link stands inside the store, where the backup
                                            // of a replaced "sub/x.dll" is looked for.
                                            fs::create_directory_symlink(
                                                outside, game / "Backup/Morvane-Updater/RE2/transaction/latest/sub");
                                            journal["replaced"].push_back("sub/x.dll");
                                        },
                                        LISTS + "that leads out of the game folder through a link: "
                                                "sub/x.dll ({game}{/}Backup{/}Morvane-Updater{/}"
                                                "RE2{/}transaction{/}latest{/}sub leads to {outside}).",
                                        true},
                             TamperCase{"AnotherKey",
                                        [](const fs::path&, const fs::path&, Json& journal) { journal["key"] = "RE3"; },
                                        "The record of an interrupted install or restore in "
                                        "{game}{/}Backup{/}Morvane-Updater{/}RE2 belongs to "
                                        "RE3 in {game}, not to RE2 in {game}."},
                             TamperCase{"AnotherFolder",
                                        [](const fs::path&, const fs::path& outside,
                                           Json& journal) { journal["game_root"] = path_to_utf8(outside); },
                                        "The record of an interrupted install or restore in "
                                        "{game}{/}Backup{/}Morvane-Updater{/}RE2 belongs to "
                                        "RE2 in {outside}, not to RE2 in {game}."},
                             // The earlier version wrote no key: its subject still names the operation's
                             // key.
                             TamperCase{"EarlierVersionsOfAnotherKey",
                                        [](const fs::path&, const fs::path&, Json& journal) {
                                            // An earlier journal has neither key nor game_root, so
                                            // the record's owner can only be read from its
                                            // subject, which here names RE3.
                                            journal.erase("key");
                                            journal.erase("game_root");
                                            journal["operation"] = "restore";
                                            journal["subject"] = "restore of RE3";
                                        },
                                        "The record of an interrupted restore of RE3 was found in "
                                        "{game}{/}Backup{/}Morvane-Updater{/}RE2, "
                                        "which belongs to RE2."}),
                         [](const ::testing::TestParamInfo<TamperCase>& info) { return info.param.name; });

// A journal without key and game_root still passes the checks when its subject matches the store.
TEST_F(TamperedJournalTest, AJournalOfTheEarlierVersionIsStillRecovered)
{
    auto earlier = journal();
    earlier.erase("key");
    earlier.erase("game_root");
    save_json_file(store_.journal_path, earlier);
    write_file(store_.staged_manifest_path, "{}"); // not yet renamed over the manifest: the install is undone

    EXPECT_EQ(recover_game_folder(game_root_),
              std::vector<std::string>{"The interrupted install into RE2 was undone."});
    // The staged backup written in SetUp holds "nightly a", so undoing the install puts that
    // content back.
    EXPECT_EQ(game_file("a.dll"), "nightly a");
    EXPECT_FALSE(fs::exists(store_.work_dir));
}

// Deleting the record was the obvious way out of a stopped folder; recovery then deleted the staged
// backups of files already replaced.
TEST_F(TamperedJournalTest, StagedBackupsOfAnInstallWhoseJournalIsGoneAreKept)
{
    // The changes marker without a journal: the install had begun replacing files, but its record
    // is gone.
    write_file(store_.changes_marker_path, "");
    const auto before = snapshot_tree(workspace_.path());

    EXPECT_EQ(error_text([&] { recover_game_folder(game_root_); }),
              "The record of an interrupted install into " + path_to_utf8(store_.game_root) + " is missing (" +
                  path_to_utf8(store_.journal_path) +
                  "), so the updater cannot tell which game files it had replaced." +
                  replaced_all(staged_advice(), " and " + path_to_utf8(store_.journal_path), ""));
    // Recovery refused to act, so the staged backups are still there.
    EXPECT_EQ(snapshot_tree(workspace_.path()), before);

    // The player follows the advice: the folder is free again.
    fs::remove_all(store_.work_dir);
    // Once the work folder is gone, recovery finds nothing to do and reports nothing.
    EXPECT_EQ(recover_game_folder(game_root_), std::vector<std::string>{});
}

TEST_F(TamperedJournalTest, WithoutStagedBackupsDeletingTheRecordIsSafe)
{
    // Without the work folder there are no staged backups, so the advice changes.
    fs::remove_all(store_.work_dir);
    auto restore = journal();
    restore["operation"] = "restore";
    restore["subject"] = "restore of RE2";
    restore["replaced"] = Json::array();
    // A restore whose put-back path climbs out of the game folder.
    restore["put_back"] = {"../x.dll"};
    save_json_file(store_.journal_path, restore);

    // With no staged backups at risk, the refusal says that deleting the journal is safe and names
    // where the restore point's backups remain.
    EXPECT_EQ(error_text([&] { recover_game_folder(game_root_); }),
              LISTS + "outside the game folder: ../x.dll. Nothing was changed, and installs and restores of " +
                  path_to_utf8(store_.game_root) + " stay stopped until this is resolved. Deleting " +
                  path_to_utf8(store_.journal_path) + " is safe: the backups of the restore point stay in " +
                  path_to_utf8(store_.latest_dir) + ".");
}

} // namespace
} // namespace morvane::testing
