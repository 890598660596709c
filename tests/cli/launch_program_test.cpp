// Launches that must still start the game, and the time limit that covers everything before it: the real
// program started as Steam starts a launch option.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <thread>

#include "core/paths.h"
#include "install/transaction/backup_store.h"
#include "install/transaction/transaction_journal.h"
#include "tests/cli/program_fixture.h"
#include "tests/steam/steam_test_support.h"
#include "tests/support/small_file_system.h"
#include "tests/support/zip_builder.h"

using namespace morvane;
using namespace morvane::testing;
using namespace std::chrono_literals;

namespace {

// Relative to the scratch folder. It matches the default state options "--state-dir state" noted
// in StartCase.
const std::string EVENT_LOG = "state/morvane_updater_events.log";
// Relative to the scratch folder. InterruptedInstallRecovered builds its backup store and journal
// for this game folder.
const std::string GAME_FOLDER = "home/.local/share/Steam/steamapps/common/RE2";

// Takes the map by value and drops every entry whose key starts with "Backup/". For example,
// {"Backup/x", "a.dll"} leaves {"a.dll"}. This lets a folder listing be compared with the one
// taken before a launch that kept a package under Backup/.
std::map<std::string, std::string> without_backups(std::map<std::string, std::string> files)
{
    std::erase_if(files, [](const auto& file) { return file.first.starts_with("Backup/"); });
    return files;
}

// Every field has a default, so a row names only what differs. Designated initializers must still
// appear in declaration order.
struct StartCase {
    const char* name;
    // In these four, "{tmp}" stands for the scratch folder.
    std::optional<std::vector<std::string>> state_options = {};       // none: --state-dir state
    std::map<std::string, std::optional<std::string>> variables = {}; // set, or unset without a value
    std::string said = {};                                            // on stderr
    std::string event = {};                                           // in the one launch line of `event_log`
    std::vector<std::string> launch = {"launch", "RE2", "--"};        // before the game's own command
    // Runs after the state options and variables are set, and before the game folder is listed and
    // the program is run.
    std::function<void(const fs::path& tmp)> prepare = {};
    std::string read_only = {}; // a folder below the scratch folder, mounted read-only for the launch
    std::string event_log = {}; // below the scratch folder; empty where no line can be written
    // When false, the test instead expects "starts without an update", an unchanged game folder
    // and no release check.
    bool updated = false;       // the launch installs the nightly package
    friend void PrintTo(const StartCase& row, std::ostream* out) { *out << row.name; }
};

// Combines the LaunchTest fixture (server, scratch folder, game, variables) with one StartCase per
// test instance.
class LaunchStartsTheGame : public LaunchTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(LaunchStartsTheGame, WithItsArgumentsAndSaysWhy)
{
    const StartCase& row = GetParam();
    // Replaces "{tmp}" in a row's text with this test's scratch folder through with_tmp.
    const auto here = [&](const std::string& text) { return with_tmp(text, tmp.path()); };
    // Rows that give no state options keep the fixture's default.
    if (row.state_options) {
        state_options.emplace();
        for (const std::string& option : *row.state_options) {
            state_options->push_back(here(option));
        }
    }
    for (const auto& [name, value] : row.variables) {
        variables[name] = value ? std::optional<std::string>(here(*value)) : std::nullopt;
    }
    if (row.prepare) {
        row.prepare(tmp.path());
    }
    // Listing taken after prepare, so the files a row sets up count as the starting state.
    const auto before = folder_contents(game);
    std::vector<std::string> arguments = row.launch;
    arguments.insert(arguments.end(), {game_script().string(), "two words", R"(it's "quoted")"});
    // The command runs with these two variables placed in front of it, which puts them in the
    // program's environment.
    const std::string command = command_line(arguments, "PASSED_THROUGH=kept WINEDLLOVERRIDES='d3d11=n'");

    ProgramRun launched;
    if (row.read_only.empty()) {
        // std::system returns a wait status; finished turns it into a ProgramRun.
        launched = finished(std::system(command.c_str()));
    } else {
        // As root, mode bits stop no write: the folder is a read-only mount, in a mount namespace of its own.
        const fs::path folder = tmp.path() / row.read_only;
        // The lambda returns the wait status as decimal text, or a marker beginning with "<" when
        // the mount failed. An empty result means no private mount namespace could be made, and
        // the test is skipped.
        const auto status = run_with_private_mounts([&]() -> std::string {
            return mount_read_only(folder) ? std::to_string(std::system(command.c_str())) : "<not mounted read-only>";
        });
        if (!status) {
            GTEST_SKIP() << "this system gives no process mounts of its own";
        }
        ASSERT_FALSE(status->starts_with("<")) << *status;
        // Parses the wait status back from its decimal text before finished decodes it.
        launched = finished(std::stoi(*status));
    }

    // Every row expects 42, whether or not the update ran. A broken state folder, a bad launch
    // line or an unknown game never keeps the game from starting.
    EXPECT_EQ(launched.status, 42) << launched.err;
    ASSERT_TRUE(fs::exists(game_record())) << launched.err;
    EXPECT_EQ(read_file(game_record()), expected_record());
    // Searched as a substring after the {tmp} replacement, so a row may give only the start of a
    // message whose end holds a system error text.
    EXPECT_NE(launched.err.find(here(row.said)), std::string::npos) << launched.err;
    if (row.updated) {
        EXPECT_EQ(read_file(game / "dinput8.dll"), "morvane 1");
    } else {
        EXPECT_NE(launched.err.find(" starts without an update.\n"), std::string::npos) << launched.err;
        EXPECT_EQ(folder_contents(game), before);
        // No request for the latest release is made, so a launch that cannot update does not use
        // up a check.
        EXPECT_EQ(server.request_count(LATEST_RELEASE_PATH), 0U) << "nothing is checked";
    }
    // Rows whose state folder cannot be made leave event_log empty, because no event line can be
    // written there.
    if (!row.event_log.empty()) {
        const fs::path log = tmp.path() / row.event_log;
        const auto launches = event_lines(log, "launch");
        ASSERT_EQ(launches.size(), 1U) << (fs::exists(log) ? read_file(log) : "no event log at " + log.string());
        EXPECT_NE(launches[0].find(row.event), std::string::npos) << launches[0];
        // A check line appears only when the launch went on to update, and then exactly one.
        EXPECT_EQ(event_lines(log, "check").size(), row.updated ? 1U : 0U) << "only the launched game is looked at";
    }
}

// The first five rows make the state folder unusable in different ways. In each of them the game
// still starts and nothing is checked. In UnknownGame the event line has no game column, so only
// its start up to the key is matched.
INSTANTIATE_TEST_SUITE_P(
    Cases, LaunchStartsTheGame,
    ::testing::Values(
        StartCase{.name = "StateHomeReadOnly",
                  .state_options = {{"--user-state"}},
                  .variables = {{"XDG_STATE_HOME", "{tmp}/read-only"}},
                  .said = "The state folder {tmp}/read-only/morvane-nightly-updater could not be created (",
                  .prepare = [](const fs::path& tmp) { fs::create_directories(tmp / "read-only"); },
                  .read_only = "read-only"},
        StartCase{
            .name = "StateFolderReadOnly",
            .state_options = {{"--user-state"}},
            .variables = {{"XDG_STATE_HOME", "{tmp}/read-only"}},
            .said = "The state folder {tmp}/read-only/morvane-nightly-updater cannot be written to (",
            .prepare =
                [](const fs::path& tmp) { fs::create_directories(tmp / "read-only" / "morvane-nightly-updater"); },
            .read_only = "read-only"},
        StartCase{
            .name = "FileInPlaceOfTheStateFolder",
            .state_options = {{"--user-state"}},
            .variables = {{"XDG_STATE_HOME", "{tmp}/xdg"}},
            .said = "The state folder {tmp}/xdg/morvane-nightly-updater could not be created (",
            .prepare = [](const fs::path& tmp) { write_file(tmp / "xdg" / "morvane-nightly-updater", "a file"); }},
        StartCase{.name = "HomeUnset",
                  .state_options = {{"--user-state"}},
                  .variables = {{"HOME", std::nullopt}},
                  .said = "The per-user state folder is not known: set HOME (or XDG_STATE_HOME).\n"},
        StartCase{.name = "StateDirCannotBeMade",
                  .state_options = {{"--state-dir", "{tmp}/a file/state"}},
                  .said = "The state folder {tmp}/a file/state could not be created (",
                  .prepare = [](const fs::path& tmp) { write_file(tmp / "a file", "a file"); }},
        // The XDG rules ignore a relative path: the state goes to the home folder's.
        StartCase{.name = "RelativeStateHome",
                  .state_options = {{"--user-state"}},
                  .variables = {{"XDG_STATE_HOME", "relative-state"}},
                  .said = "RE2 update installed successfully.\n",
                  .event = "] | launch | RE2 | release=nightly-1 | result=updated",
                  .event_log = "home/.local/state/morvane-nightly-updater/morvane_updater_events.log",
                  .updated = true},
        StartCase{.name = "LowerCaseKey",
                  .said = "RE2 update installed successfully.\n",
                  .event = "] | launch | RE2 | release=nightly-1 | result=updated",
                  .launch = {"launch", "re2", "--"},
                  .event_log = EVENT_LOG,
                  .updated = true},
        StartCase{.name = "InterruptedInstallRecovered",
                  .said = "The interrupted install into RE2 was undone.\n",
                  .event = "] | launch | RE2 | recovered=The interrupted install into RE2 was undone. | "
                           "release=nightly-1 | result=updated",
                  .prepare =
                      [](const fs::path& tmp) {
                          // The store's paths are derived from the normalized game folder and the
                          // key, as the program derives them at launch.
                          const auto store = backup_store_paths(normalize_path(tmp / GAME_FOLDER), "RE2");
                          // Together with the staged manifest and a journal listing this file as
                          // added, this leaves a half-finished install. The launch must undo it
                          // before it installs.
                          write_file(tmp / GAME_FOLDER / "half-installed.dll", "new");
                          write_file(store.staged_manifest_path, "{}");
                          TransactionJournal journal;
                          journal.operation = "install";
                          journal.subject = "install into RE2";
                          journal.added = {"half-installed.dll"};
                          write_journal(store, journal);
                      },
                  .event_log = EVENT_LOG,
                  .updated = true},
        StartCase{.name = "MissingSeparator",
                  .said = "The launch option has a mistake: launch needs -- before the game's command, as in: "
                          "launch RE2 -- %command%.\nRE2 starts without an update.\n",
                  .event = "] | launch | RE2 | reason=The launch option has a mistake: launch needs -- before the "
                           "game's command, as in: launch RE2 -- %command%. | result=not_updated",
                  .launch = {"launch", "RE2"},
                  .event_log = EVENT_LOG},
        StartCase{.name = "UnknownOption",
                  .said = "The launch option has a mistake: unknown option --verbose.\n",
                  .event = "] | launch | RE2 | reason=The launch option has a mistake: unknown option --verbose. | "
                           "result=not_updated",
                  .launch = {"launch", "RE2", "--verbose", "--"},
                  .event_log = EVENT_LOG},
        StartCase{.name = "YesOnLaunch",
                  .said = "The launch option has a mistake: --yes does not belong to the launch command.\n",
                  .event = "] | launch | RE2 | reason=The launch option has a mistake: --yes does not belong to the "
                           "launch command. | result=not_updated",
                  .launch = {"--yes", "launch", "RE2", "--"},
                  .event_log = EVENT_LOG},
        StartCase{.name = "UnknownGame",
                  .said = "The launch option has a mistake: unknown game RE5 (the games are RE2, RE3, RE4, RE7, RE8 "
                          "and RE9).\nThe game starts without an update.\n",
                  .event = "] | launch | reason=The launch option has a mistake: unknown game RE5 ",
                  .launch = {"launch", "RE5", "--"},
                  .event_log = EVENT_LOG}),
    [](const auto& info) { return info.param.name; });

// How long the program took, from its start to the end of the stand-in game.
template <typename Run> std::chrono::steady_clock::duration timed(Run&& run)
{
    // steady_clock, so a change of the system clock during the run does not distort the measured
    // time.
    const auto started = std::chrono::steady_clock::now();
    run();
    return std::chrono::steady_clock::now() - started;
}

fs::path kept_folder(const fs::path& game)
{
    // Where a package downloaded too late to install waits for the next launch.
    return game / "Backup" / "Morvane-Updater" / "RE2" / "kept";
}

// The download ends after the moment an install could still begin (the estimate of even a tiny package
// leaves no room for it after about 3 s) and before the cut-off at 8.3 s of the 10.
TEST_F(LaunchTest, APackageDownloadedTooLateIsKeptAndInstalledAtTheNextLaunch)
{
    const auto before = folder_contents(game);
    const std::string morvane = build_zip({{"dinput8.dll", "morvane 1"}});
    // Serves the zip in at most ten chunks, 500 ms apart. The download therefore ends several
    // seconds in, past the last moment an install could begin but before the cut-off.
    server.trickle("/download/Morvane.zip", morvane, morvane.size() / 10 + 1, 500ms);
    variables["MORVANE_LAUNCH_TIME_LIMIT"] = "10";

    ProgramRun first;
    // The whole launch, including the game, finishes before the 10 s limit.
    EXPECT_LT(timed([&] { first = launch(); }), 10s);
    EXPECT_EQ(first.status, 42) << first.err;
    EXPECT_EQ(read_file(game_record()), expected_record());
    EXPECT_NE(first.err.find("nightly-1 was downloaded, but its install could take up to "), std::string::npos)
        << first.err;
    EXPECT_NE(first.err.find(" The package is kept and installed at the next launch, without downloading it "
                             "again.\nRE2 starts without an update.\n"),
              std::string::npos)
        << first.err;
    // The kept package lives under Backup/, so only the rest of the game folder must be unchanged.
    EXPECT_EQ(without_backups(folder_contents(game)), before);
    for (const char* kept : {"Morvane.zip", "VR.zip", "release.json"}) {
        EXPECT_TRUE(fs::is_regular_file(kept_folder(game) / kept)) << kept;
    }
    // Two downloads, one for each of the two packages; both are listed in the kept folder above.
    EXPECT_EQ(downloads(), 2U);

    ProgramRun second;
    EXPECT_LT(timed([&] { second = launch(); }), 10s);
    EXPECT_EQ(second.status, 42) << second.err;
    EXPECT_EQ(read_file(game_record()), expected_record());
    EXPECT_NE(second.err.find("RE2 update installed successfully.\n"), std::string::npos) << second.err;
    EXPECT_EQ(read_file(game / "dinput8.dll"), "morvane 1");
    // Still two: the second launch installs from the kept folder without fetching anything.
    EXPECT_EQ(downloads(), 2U) << "the kept package is not downloaded again";
    // The kept folder is removed once its package is installed.
    EXPECT_FALSE(fs::exists(kept_folder(game)));

    const auto launches = event_lines(tmp.path() / EVENT_LOG, "launch");
    ASSERT_EQ(launches.size(), 2U);
    EXPECT_NE(launches[0].find("| launch | RE2 | reason=nightly-1 was downloaded, but "), std::string::npos)
        << launches[0];
    EXPECT_NE(launches[0].find(" | release=nightly-1 | result=not_updated"), std::string::npos) << launches[0];
    EXPECT_NE(launches[1].find("| launch | RE2 | release=nightly-1 | result=updated"), std::string::npos)
        << launches[1];
}

// While the limiter refuses a check, the last check tells that the kept package is the one to install.
TEST_F(LaunchTest, TheLastCheckInstallsAKeptPackageWhileChecksAreRefused)
{
    variables["MORVANE_LAUNCH_TIME_LIMIT"] = "3"; // less than the estimate of any install: the package is kept
    const ProgramRun first = launch();
    EXPECT_EQ(first.status, 42) << first.err;
    ASSERT_TRUE(fs::exists(kept_folder(game) / "release.json")) << first.err;
    // The first launch and this check both ask for the latest release, so the second launch's
    // check is refused.
    ASSERT_EQ(run({"check"}).status, 0); // the hour's second check

    // Erased, so the second launch runs with the default limit and has time to install.
    variables.erase("MORVANE_LAUNCH_TIME_LIMIT");
    const ProgramRun second = launch();
    EXPECT_EQ(second.status, 42) << second.err;
    EXPECT_NE(second.err.find("GitHub was checked recently; the next check is allowed in "), std::string::npos)
        << second.err;
    EXPECT_NE(second.err.find(" The package it found was downloaded at an earlier launch.\n"), std::string::npos);
    EXPECT_NE(second.err.find("RE2 update installed successfully.\n"), std::string::npos) << second.err;
    EXPECT_EQ(read_file(game / "dinput8.dll"), "morvane 1");
    EXPECT_EQ(downloads(), 2U);
    // Only the first launch and the manual check asked for the latest release; the second launch
    // made no request.
    EXPECT_EQ(server.request_count(LATEST_RELEASE_PATH), 2U);
    const auto launches = event_lines(tmp.path() / EVENT_LOG, "launch");
    ASSERT_EQ(launches.size(), 2U);
    EXPECT_NE(launches[1].find("| launch | RE2 | release=nightly-1 | result=updated"), std::string::npos)
        << launches[1];
}

TEST_F(LaunchTest, ADownloadStillRunningAtTheCutOffIsRolledBackAndTheGameStartsInTime)
{
    const auto before = folder_contents(game);
    for (const std::string name : {"Morvane.zip", "VR.zip"}) {
        const std::string bytes = name == "VR.zip"
                                      ? build_zip({{"openvr_api.dll", "openvr 1"}, {"openxr_loader.dll", "openxr 1"}})
                                      : build_zip({{"dinput8.dll", "morvane 1"}});
        server.trickle("/download/" + name, bytes, 1, 200ms); // half a minute
    }
    variables["MORVANE_LAUNCH_TIME_LIMIT"] = "9"; // the download stops at 7.5 s

    ProgramRun launched;
    // The cut-off stops the download in time for the game to start and finish under the 9 s limit.
    EXPECT_LT(timed([&] { launched = launch(); }), 9s);
    EXPECT_EQ(launched.status, 42) << launched.err;
    ASSERT_TRUE(fs::exists(game_record())) << launched.err;
    EXPECT_EQ(read_file(game_record()), expected_record());
    EXPECT_NE(launched.err.find("The download did not finish in time, so it was stopped and rolled back.\n"
                                "RE2 starts without an update.\n"),
              std::string::npos)
        << launched.err;
    // Compared in full, Backup/ included: a download that is stopped keeps nothing for the next
    // launch.
    EXPECT_EQ(folder_contents(game), before);
    // At least one download started, so the rollback happened after real bytes arrived.
    EXPECT_GE(downloads(), 1U);
    const auto launches = event_lines(tmp.path() / EVENT_LOG, "launch");
    ASSERT_EQ(launches.size(), 1U);
    EXPECT_NE(launches[0].find("| launch | RE2 | reason=The download did not finish in time, so it was stopped and "
                               "rolled back. | release=nightly-1 | result=not_updated"),
              std::string::npos)
        << launches[0];
}

// The player asked to stop: the download is rolled back and the game does not start.
class LaunchStopTest : public LaunchTest, public ::testing::WithParamInterface<int> {};

TEST_P(LaunchStopTest, RollsBackAndStartsNoGame)
{
    const auto before = folder_contents(game);
    server.trickle("/download/Morvane.zip", build_zip({{"dinput8.dll", "morvane 1"}}), 8, 200ms);
    const std::string command = command_line(launch_arguments());
    // The child runs the command through /bin/sh. If exec fails, _exit(127) ends the child without
    // running the parent's exit handlers.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // Polls every 20 ms, for up to 30 s, until a download has begun. It then waits 300 ms more, so
    // the signal arrives while bytes are still trickling at 8 every 200 ms.
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (downloads() == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(20ms);
    }
    std::this_thread::sleep_for(300ms);
    kill(child, GetParam());
    int wait_status = 0;
    ASSERT_EQ(waitpid(child, &wait_status, 0), child);
    const ProgramRun stopped = finished(wait_status);

    // SIGINT and SIGTERM both end the program with status 130.
    EXPECT_EQ(stopped.status, 130) << stopped.err;
    EXPECT_NE(stopped.err.find("The download was stopped and rolled back.\nRE2 is not started: the launch was asked "
                               "to stop.\n"),
              std::string::npos)
        << stopped.err;
    EXPECT_FALSE(fs::exists(game_record()));
    EXPECT_EQ(folder_contents(game), before);
    const auto launches = event_lines(tmp.path() / EVENT_LOG, "launch");
    ASSERT_EQ(launches.size(), 1U);
    EXPECT_NE(launches[0].find("| launch | RE2 | reason=The download was stopped and rolled back. | "
                               "release=nightly-1 | result=cancelled"),
              std::string::npos)
        << launches[0];
}

// Runs the test once for each signal, naming the instances CtrlC and Sigterm.
INSTANTIATE_TEST_SUITE_P(Signals, LaunchStopTest, ::testing::Values(SIGINT, SIGTERM),
                         [](const auto& info) { return info.param == SIGINT ? "CtrlC" : "Sigterm"; });

} // namespace
