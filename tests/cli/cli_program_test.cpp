// The program's commands as a player or a script runs them.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

#include "commands/working_folder_claim.h"
#include "core/json/json_document.h"
#include "install/transaction/game_folder_lock.h"
#include "tests/cli/program_fixture.h"
#include "tests/steam/steam_test_support.h"
#include "tests/support/zip_builder.h"

using namespace morvane;
using namespace morvane::testing;

namespace {

// Runs the command sequence against one game folder and one state folder: status before anything,
// a check, an install refused without --yes, a confirmed install, status as JSON, a second check
// refused by the limiter, then a restore. `before` is compared twice, after the refused install
// and after the restore, so both must leave the folder byte for byte as it started.
TEST_F(CliProgramTest, StatusCheckInstallStatusRestore)
{
    const auto before = folder_contents(game);
    const std::string game_line_start = "RE2: " + game.string();

    // Only RE2 has a folder in this fixture, so RE2's line names its path while RE3 reads "not
    // found", and with no check yet the limiter allows one now.
    ProgramRun status = run({"status"});
    ASSERT_EQ(status.status, 0) << status.err;
    EXPECT_NE(status.out.find(game_line_start + "; nothing installed; no restore point\n"), std::string::npos)
        << status.out;
    EXPECT_NE(status.out.find("RE3: not found; nothing installed; no restore point\n"), std::string::npos);
    EXPECT_NE(status.out.find("Last check: never\nNext check allowed now\n"), std::string::npos);

    ProgramRun check = run({"check"});
    ASSERT_EQ(check.status, 0) << check.err;
    EXPECT_NE(check.out.find("Tag: nightly-1\n"), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("RE2: New download available\n"), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("RE3: New download available / folder missing\n"), std::string::npos);

    // Without --yes and with nobody to ask, the install exits 1 and the folder must not change at
    // all.
    ProgramRun unconfirmed = run({"install", "RE2"});
    EXPECT_EQ(unconfirmed.status, 1);
    EXPECT_NE(unconfirmed.err.find("Pass --yes to install without being asked."), std::string::npos) << unconfirmed.err;
    EXPECT_EQ(folder_contents(game), before);

    ProgramRun install = run({"install", "RE2", "--yes"});
    ASSERT_EQ(install.status, 0) << install.err;
    EXPECT_NE(install.out.find("RE2: install complete.\n"), std::string::npos) << install.out;
    EXPECT_NE(install.out.find("RE2 update installed successfully.\n"), std::string::npos);
    // The install prints how to set the Steam launch option; both choices are spelled out, the
    // plain DLL override or the launcher line that updates on each start.
    EXPECT_NE(install.out.find("  Proton: set the game's Steam launch option to WINEDLLOVERRIDES=\"dinput8=n,b\" "
                               "%command% so Proton loads the framework's dinput8.dll, or to "
                               "morvane-nightly-updater --user-state launch RE2 -- %command%, which also installs "
                               "each new nightly as the game starts.\n"),
              std::string::npos);
    // Each archive of the nightly-1 release put its file into the game folder; the expected
    // contents come from the fixture's archives.
    EXPECT_EQ(read_file(game / "dinput8.dll"), "morvane 1");
    EXPECT_EQ(read_file(game / "openvr_api.dll"), "openvr 1");
    EXPECT_EQ(install.err, "") << "no progress without a terminal";

    ProgramRun json_status = run({"status", "--json"});
    ASSERT_EQ(json_status.status, 0) << json_status.err;
    const Json document = Json::parse(json_status.out);
    // The first entry of "games" is RE2, now recorded with the nightly-1 tag, current, and with a
    // restore point made by the install; it has no launch yet, so last_launch is null.
    EXPECT_EQ(document["games"][0], (Json{{"game", "RE2"},
                                          {"folder", game.string()},
                                          {"installed_release", "nightly-1"},
                                          {"current", true},
                                          {"restore_point", true},
                                          {"last_launch", nullptr}}));
    EXPECT_EQ(document["games"][1]["folder"], nullptr);
    EXPECT_TRUE(document["last_check"].is_number());
    // The check and the install just made count toward the hourly limit, so the next allowed check
    // lies in the future and the seconds left are positive.
    EXPECT_GT(document["next_check_in_seconds"].get<long>(), 0) << "two checks in the hour";

    // The state file is read straight from the --state-dir folder to show the install was saved
    // there under RE2's key.
    const Json state = Json::parse(read_file(state_dir() / "morvane_updater_state.json"));
    EXPECT_EQ(state["installed_assets"]["RE2"]["release_tag"], "nightly-1");

    // A further check within the hour is refused with exit status 3 and a message asking the user
    // to wait.
    ProgramRun limited = run({"check"});
    EXPECT_EQ(limited.status, 3);
    EXPECT_NE(limited.err.find("GitHub was checked recently.\n\nPlease wait "), std::string::npos) << limited.err;

    // Restore must give back exactly the folder that existed before the install, files added by
    // the install included.
    ProgramRun restore = run({"restore", "RE2", "--yes"});
    ASSERT_EQ(restore.status, 0) << restore.err;
    EXPECT_NE(restore.out.find("RE2 restore completed successfully.\n"), std::string::npos) << restore.out;
    EXPECT_EQ(folder_contents(game), before);

    // Each step writes one line to the event log, with the assets joined by " + " and a result
    // field; the test only looks for the tail of each line.
    const std::string events = read_file(state_dir() / "morvane_updater_events.log");
    EXPECT_NE(events.find("| check | RE2 | asset=Morvane.zip + VR.zip | release=nightly-1 | result=update_available"),
              std::string::npos)
        << events;
    EXPECT_NE(events.find("| install | RE2 | asset=Morvane.zip + VR.zip | release=nightly-1 | result=success"),
              std::string::npos);
    EXPECT_NE(events.find("| restore | RE2 | asset=Morvane.zip + VR.zip | release=nightly-1 | result=success"),
              std::string::npos);
    EXPECT_FALSE(fs::exists(tmp.path() / "morvane_updater_state.json")) << "the state lives in --state-dir";
}

// A player in game mode never sees the launch's terminal: status says how each game's last launch went.
TEST_F(CliProgramTest, StatusReportsEachGamesLastLaunch)
{
    // The log holds three RE2 launches, one line cut off mid-field, a launch for a game that may
    // have no folder (RE4) and a check line that is no launch. Status must pick for each game its
    // last whole launch line and skip the rest.
    write_file(state_dir() / "morvane_updater_events.log",
               "[2026-01-02 03:04:05] | launch | RE2 | reason=GitHub did not answer in time. | result=not_updated\n"
               "[2026-01-02 03:10:00] | launch | RE3 | release=nightly-7 | result=updated\n"
               "[2026-01-02 03:20:00] | launch | RE2 | release=nightly-8 | result=updated\n"
               "[2026-01-02 03:30:00] | launch | RE2 | resu\n"
               "[2026-01-02 03:40:00] | launch | RE4 | reason=Another copy of the updater is working. | "
               "result=not_updated\n"
               "[2026-01-02 03:50:00] | check | RE7 | asset=Morvane.zip + VR.zip | result=asset_not_found\n");

    // TZ=UTC is passed so the stamps printed back match those written into the log. RE2 reports
    // the nightly-8 update: the cut-off line after it does not count. RE7 only has a check line,
    // so its status is followed straight by "RE8: " with no launch line.
    const ProgramRun status = run({"status"}, "TZ=UTC");
    ASSERT_EQ(status.status, 0) << status.err;
    EXPECT_NE(
        status.out.find("RE2: " + game.string() +
                        "; nothing installed; no restore point\n"
                        "  Last launch 2026-01-02 03:20:00: updated to nightly-8.\n"
                        "RE3: not found; nothing installed; no restore point\n"
                        "  Last launch 2026-01-02 03:10:00: updated to nightly-7.\n"
                        "RE4: not found; nothing installed; no restore point\n"
                        "  Last launch 2026-01-02 03:40:00: not updated: Another copy of the updater is working.\n"
                        "RE7: not found; nothing installed; no restore point\n"
                        "RE8: "),
        std::string::npos)
        << status.out;

    const ProgramRun json_status = run({"status", "--json"}, "TZ=UTC");
    ASSERT_EQ(json_status.status, 0) << json_status.err;
    // Index 0 is RE2, index 2 RE4 and index 3 RE7, in catalogue order. A launch that updated has a
    // null reason; one that did not keeps the reason text from the log.
    const Json games = Json::parse(json_status.out)["games"];
    EXPECT_EQ(games[0]["last_launch"], (Json{{"time", 1767324000}, {"updated", true}, {"reason", nullptr}}));
    EXPECT_EQ(games[2]["last_launch"],
              (Json{{"time", 1767325200}, {"updated", false}, {"reason", "Another copy of the updater is working."}}));
    EXPECT_EQ(games[3]["last_launch"], nullptr);
}

// Runs the install in a child process so the test can send it SIGINT while the archives are still
// arriving, then checks that nothing in the game folder or the state file remains of the install.
TEST_F(CliProgramTest, CtrlCDuringTheDownloadCancelsAndRollsBack)
{
    const auto before = folder_contents(game);
    for (const auto& [name, bytes] : nightly_1_archives()) {
        // Both archives are served slowly, in small pieces with pauses, so the download lasts long
        // enough to be interrupted.
        server.trickle("/download/" + name, bytes, 8, std::chrono::milliseconds(200));
    }
    const std::string command = command_line({"install", "RE2", "--yes"});
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child runs the command through sh; if execl fails it leaves with 127 through _exit,
        // so the forked copy runs none of the test process's exit handlers.
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Waits up to 30 seconds for the first request for either archive, then 300 ms more so the
    // download is under way when the signal lands.
    while (server.request_count("/download/Morvane.zip") + server.request_count("/download/VR.zip") == 0 &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    kill(child, SIGINT);
    int wait_status = 0;
    ASSERT_EQ(waitpid(child, &wait_status, 0), child);
    const ProgramRun cancelled = finished(wait_status);

    // The run must end with status 130, the code a shell reports for a process ended by SIGINT,
    // and print only the cancel message.
    EXPECT_EQ(cancelled.status, 130) << cancelled.err;
    EXPECT_EQ(cancelled.err, "Install cancelled.\n");
    EXPECT_EQ(folder_contents(game), before);
    const Json state = Json::parse(read_file(state_dir() / "morvane_updater_state.json"));
    EXPECT_FALSE(state["installed_assets"].contains("RE2"));
}

TEST_F(CliProgramTest, UsageErrorExitsWithTwoAndSaysWhy)
{
    // An unknown game name is a usage error: status 2, the reason on stderr, nothing on stdout.
    const ProgramRun run_result = run({"install", "RE5"});
    EXPECT_EQ(run_result.status, 2);
    EXPECT_NE(run_result.err.find("unknown game RE5"), std::string::npos) << run_result.err;
    EXPECT_EQ(run_result.out, "");
}

// A state file and log left in the home folder are moved once into the user state folder by
// --user-state; a second run finds a state file already there and leaves the new home copy
// untouched, saying nothing.
TEST_F(CliProgramTest, UserStateMovesTheHomeFolderStateOnce)
{
    write_file(home() / "morvane_updater_state.json", R"({"installed_assets": {}, "assets": {}})");
    write_file(home() / "morvane_updater_events.log", "old line\n");
    const auto run_user_state = [&] {
        // XDG_STATE_HOME is set empty so the user state folder falls back to the .local/state
        // folder under the test's HOME, which is where the test looks.
        const std::string command =
            "cd " + shell_quoted(tmp.path().string()) + " && env HOME=" + shell_quoted(home().string()) +
            " XDG_STATE_HOME= " + shell_quoted(MORVANE_PROGRAM) + " status --user-state >out.txt 2>err.txt </dev/null";
        EXPECT_EQ(std::system(command.c_str()), 0);
        return read_file(tmp.path() / "err.txt");
    };
    const fs::path user_state = home() / ".local" / "state" / "morvane-nightly-updater";
    EXPECT_NE(run_user_state().find("Moved the state file and event log from"), std::string::npos);
    EXPECT_EQ(read_file(user_state / "morvane_updater_events.log"), "old line\n");
    EXPECT_TRUE(fs::exists(user_state / "morvane_updater_state.json"));
    EXPECT_FALSE(fs::exists(home() / "morvane_updater_state.json"));

    write_file(home() / "morvane_updater_state.json", "{}");
    EXPECT_EQ(run_user_state(), "") << "a state file already in the user folder is kept";
    EXPECT_TRUE(fs::exists(home() / "morvane_updater_state.json"));
}

// Three launches in a row: the first installs nightly-1 and starts the game, the second finds
// nothing new, the third is refused a check by the hourly limit. Every one still starts the game,
// shown by status 42 and the game record.
TEST_F(LaunchTest, InstallsANewNightlyThenStartsTheGameEachTime)
{
    const ProgramRun first = launch();
    EXPECT_EQ(first.status, 42) << first.err;
    EXPECT_EQ(read_file(game_record()), expected_record());
    EXPECT_NE(first.err.find("RE2 update installed successfully.\n"), std::string::npos) << first.err;
    EXPECT_EQ(first.err.find("Proton:"), std::string::npos) << "the launch option is already in use";
    EXPECT_EQ(first.out, "") << "the game's output stream is left to the game";
    EXPECT_EQ(read_file(game / "dinput8.dll"), "morvane 1");
    // Two downloads, one for each of the two archives named in the asset field.
    EXPECT_EQ(downloads(), 2U);

    const ProgramRun second = launch();
    EXPECT_EQ(second.status, 42) << second.err;
    EXPECT_EQ(read_file(game_record()), expected_record());
    EXPECT_NE(second.err.find("RE2: no new nightly package right now.\n"), std::string::npos) << second.err;
    EXPECT_EQ(downloads(), 2U) << "nothing new is downloaded again";

    // A third check in the hour is refused: the last check in the state file says the game is current.
    const ProgramRun third = launch();
    EXPECT_EQ(third.status, 42) << third.err;
    EXPECT_EQ(read_file(game_record()), expected_record());
    EXPECT_NE(third.err.find("RE2 already has the nightly package of the last check.\n"), std::string::npos)
        << third.err;
    // Only two release checks reached the server; the third launch answered from the state file.
    EXPECT_EQ(server.request_count(LATEST_RELEASE_PATH), 2U);

    const std::string events = read_file(state_dir() / "morvane_updater_events.log");
    EXPECT_NE(events.find("| install | RE2 | asset=Morvane.zip + VR.zip | release=nightly-1 | result=success"),
              std::string::npos)
        << events;
    // One launch line each, the limiter's refusal included.
    const auto launches = event_lines(state_dir() / "morvane_updater_events.log", "launch");
    ASSERT_EQ(launches.size(), 3U) << events;
    EXPECT_TRUE(launches[0].ends_with("| launch | RE2 | release=nightly-1 | result=updated")) << launches[0];
    EXPECT_TRUE(launches[1].ends_with("| launch | RE2 | release=nightly-1 | result=nothing_new")) << launches[1];
    EXPECT_TRUE(launches[2].ends_with("| launch | RE2 | release=nightly-1 | result=nothing_new")) << launches[2];
}

// The window, started from another folder, installed the build with its own state file: the launch
// finds it in place, changes nothing, and from then on counts it as installed.
TEST_F(LaunchTest, ABuildAnotherStateFolderInstalledCountsAsInstalled)
{
    // Installs with the usual state folder, then points the launch at a new, empty state folder
    // that knows nothing of that install.
    ASSERT_EQ(run({"install", "RE2", "--yes"}).status, 0);
    const auto installed = folder_contents(game);

    state_folder_name = "other state";
    fs::create_directories(state_dir());
    const ProgramRun first = launch();
    EXPECT_EQ(first.status, 42) << first.err;
    EXPECT_NE(first.err.find("RE2: This build (nightly-1) is already installed in "), std::string::npos) << first.err;
    EXPECT_EQ(folder_contents(game), installed);

    const ProgramRun second = launch();
    EXPECT_NE(second.err.find("RE2: no new nightly package right now.\n"), std::string::npos) << second.err;
    // The install fetched two archives and the first launch fetched both again to compare them
    // with the folder, making four; the second launch adds none because it now counts the build as
    // installed.
    EXPECT_EQ(downloads(), 4U) << "the second launch downloads nothing";
}

TEST_F(LaunchTest, TheGameStartsWhenGitHubCannotBeReached)
{
    const auto before = folder_contents(game);
    // A port that was free a moment ago: the connection is refused.
    api_url = "http://127.0.0.1:9/repos/keldrith/Morvane-nightly/releases/latest";
    const auto started = std::chrono::steady_clock::now();
    const ProgramRun offline = launch();
    // The refused connection must not hold the game back: the whole launch has to finish well
    // inside 90 seconds.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(90));
    EXPECT_EQ(offline.status, 42) << offline.err;
    EXPECT_EQ(read_file(game_record()), expected_record());
    EXPECT_NE(offline.err.find("Error while checking nightly release: "), std::string::npos) << offline.err;
    EXPECT_NE(offline.err.find("RE2 starts without an update.\n"), std::string::npos) << offline.err;
    EXPECT_EQ(folder_contents(game), before);
    const std::string events = read_file(state_dir() / "morvane_updater_events.log");
    EXPECT_NE(events.find("| launch | RE2 | reason=Error while checking nightly release: "), std::string::npos)
        << events;
    EXPECT_NE(events.find("| result=not_updated"), std::string::npos) << events;
}

// Two kinds of holder are tried in turn: the folder lock a running install takes, then the claim a
// window takes on the state folder. Under either, the launch starts the game without updating, and
// under the claim a plain install fails with status 1.
TEST_F(LaunchTest, TheGameStartsWhileAnotherUpdaterHoldsItsFolder)
{
    const auto before = folder_contents(game);
    {
        // The lock is held only inside this block, so it is released before the second case
        // begins.
        const GameFolderLock held(game);
        const ProgramRun waiting = launch();
        EXPECT_EQ(waiting.status, 42) << waiting.err;
        EXPECT_EQ(read_file(game_record()), expected_record());
        EXPECT_NE(waiting.err.find("Another copy of the updater is working in " + game.string() +
                                   " right now.\n"
                                   "RE2 starts without an update.\n"),
                  std::string::npos)
            << waiting.err;
    }
    {
        // The claim must be won by the test itself, or the refusal below would prove nothing.
        const WorkingFolderClaim window = claim_working_folder(state_dir());
        ASSERT_TRUE(window.lock);
        const ProgramRun window_open = launch();
        EXPECT_EQ(window_open.status, 42) << window_open.err;
        EXPECT_NE(window_open.err.find("Morvane Nightly Updater is already running from this folder: "),
                  std::string::npos)
            << window_open.err;

        const ProgramRun install = run({"install", "RE2", "--yes"});
        EXPECT_EQ(install.status, 1);
        EXPECT_NE(install.err.find("Morvane Nightly Updater is already running from this folder: "), std::string::npos)
            << install.err;
    }
    // Neither holder let anything through: the folder is unchanged, and no archive or release
    // check was ever requested.
    EXPECT_EQ(folder_contents(game), before);
    EXPECT_EQ(downloads(), 0U);
    EXPECT_EQ(server.request_count(LATEST_RELEASE_PATH), 0U);
}

TEST_F(LaunchTest, WithoutTheOverrideTheEnvironmentIsUntouched)
{
    // With --no-dll-override the game runs with its DLL override variable unset, which the game
    // record shows as "overrides=unset".
    const ProgramRun plain = run({"launch", "RE2", "--no-dll-override", "--", game_script().string()});
    EXPECT_EQ(plain.status, 42) << plain.err;
    EXPECT_NE(read_file(game_record()).find("overrides=unset\n"), std::string::npos) << read_file(game_record());
}

// Steam's settings as two signed-in users left them: one gave RE2 a launch option, the other never
// played it. The program is run as the bundle runs it: its launcher, here in a folder whose name needs
// quoting, with the program in libexec/ beside it.
class LaunchOptionTest : public CliProgramTest {
protected:
    // Writes one settings file per Steam user, then builds a copy of the launcher in a folder
    // whose name holds a single quote, with libexec linked to the folder of the real program.
    // `line` is the launch option that copy is expected to print.
    void SetUp() override
    {
        CliProgramTest::SetUp();
        write_file(user_file("100"), user_before("100"));
        write_file(user_file("200"), user_before("200"));
        const fs::path bundle = tmp.path() / "it's Morvane";
        fs::create_directories(bundle);
        fs::copy_file(MORVANE_PROGRAM, bundle / "morvane-nightly-updater");
        fs::create_directory_symlink(fs::path(MORVANE_UPDATER_PROGRAM).parent_path(), bundle / "libexec");
        program = (bundle / "morvane-nightly-updater").string();
        line = shell_quoted(program) + " --user-state launch RE2 -- %command%";
    }

    // Relative, so each user file lands below the test's temporary folder.
    static fs::path steam() { return fs::path("home") / ".local" / "share" / "Steam"; }
    fs::path user_file(const std::string& user) const
    {
        return tmp.path() / steam() / "userdata" / user / "config" / "localconfig.vdf";
    }
    static std::string user_before(const std::string& user)
    {
        // User 100 starts with an RE2 entry that already has launch options; user 200 has only
        // another game.
        return localconfig_file(user == "100" ? RE2_WITH_OPTION : OTHER_GAME_ONLY);
    }

    ProgramRun launch_option(const std::vector<std::string>& arguments) { return run(arguments); }

    std::string line; // the launch option that names the launcher
    static inline const std::string RE2_WITH_OPTION = apps_block(
        {{"883710", {R"("LastPlayed"~~"1700000000")", R"("LaunchOptions"~~"PROTON_LOG=1 %command% -novid")"}}});
    static inline const std::string OTHER_GAME_ONLY = apps_block({{"952060", {R"("LastPlayed"~~"1690000000")"}}});
};

TEST_F(LaunchOptionTest, PrintsTheLineForThisCopyOfTheProgram)
{
    // The game name is accepted in lower case; the printed line still names RE2 and the launcher's
    // quoted path.
    const ProgramRun printed = launch_option({"launch-option", "re2"});
    EXPECT_EQ(printed.status, 0) << printed.err;
    EXPECT_EQ(printed.out, line + "\n");

    // Started directly, the program names itself.
    program = MORVANE_UPDATER_PROGRAM;
    // Run as the program itself rather than through the launcher, it prints its own canonical
    // path.
    const ProgramRun own = run({"launch-option", "RE9"});
    EXPECT_EQ(own.out, fs::canonical(MORVANE_UPDATER_PROGRAM).string() + " --user-state launch RE9 -- %command%\n");
}

TEST_F(LaunchOptionTest, ApplyWritesEveryUsersSettingsAndRemoveGivesBackTheirBytes)
{
    // Applying writes to every user's file: user 100 keeps its own options around the updater's
    // words, and user 200 gains a new RE2 entry after its other game.
    const ProgramRun applied = launch_option({"launch-option", "RE2", "--apply"});
    ASSERT_EQ(applied.status, 0) << applied.err;
    const std::string user_100 = fs::canonical(user_file("100")).string();
    const std::string user_200 = fs::canonical(user_file("200")).string();
    EXPECT_EQ(applied.out, "RE2's launch option: " + line +
                               "\n"
                               "Steam user 100: RE2's launch option now runs the updater (" +
                               user_100 +
                               ").\n"
                               "Steam user 200: RE2's launch option now runs the updater (" +
                               user_200 +
                               ").\n"
                               "Each changed file's earlier bytes are kept beside it, in "
                               "localconfig.vdf.morvane-backup.\n");
    // The quote in the folder's name comes as '\'' in the launch option, and in the file as '\\''.
    std::string words = line.substr(0, line.size() - std::string(" %command%").size());
    // Doubles each backslash in the launch option, then searches on two places past it so the
    // added one is not found again. For example the quoted folder name it'\''s becomes it'\\''s,
    // as it is stored in the file.
    for (std::size_t at = words.find('\\'); at != std::string::npos; at = words.find('\\', at + 2)) {
        words.insert(at, 1, '\\');
    }
    EXPECT_EQ(read_file(user_file("100")),
              localconfig_file(apps_block({{"883710",
                                            {R"("LastPlayed"~~"1700000000")", R"("LaunchOptions"~~"PROTON_LOG=1 )" +
                                                                                  words + R"( %command% -novid")"}}})));
    EXPECT_EQ(read_file(user_file("200")),
              localconfig_file(apps_block({{"952060", {R"("LastPlayed"~~"1690000000")"}},
                                           {"883710", {R"("LaunchOptions"~~")" + words + R"( %command%")"}}})));

    // A second apply must find every file already updated and change nothing below the Steam
    // folder.
    const auto settled = folder_contents(tmp.path() / steam());
    const ProgramRun again = launch_option({"launch-option", "RE2", "--apply"});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_NE(again.out.find("Steam user 200: RE2's launch option already runs the updater"), std::string::npos)
        << again.out;
    EXPECT_EQ(folder_contents(tmp.path() / steam()), settled);

    // Removing must give back each user's file exactly as SetUp wrote it, including user 200's
    // file, where the RE2 entry did not exist before.
    const ProgramRun removed = launch_option({"launch-option", "RE2", "--remove"});
    ASSERT_EQ(removed.status, 0) << removed.err;
    EXPECT_NE(removed.out.find("Steam user 100: the updater was taken out of RE2's launch option ("), std::string::npos)
        << removed.out;
    EXPECT_EQ(read_file(user_file("100")), user_before("100"));
    EXPECT_EQ(read_file(user_file("200")), user_before("200"));
}

// Steam writes its own copy of the settings over the files when it exits: while it runs, nothing is written.
TEST_F(LaunchOptionTest, ApplyIsRefusedWhileSteamRuns)
{
    // The pid file names the test's own process, so the Steam process it points at is one that is
    // running.
    const fs::path pid_file = home() / ".steam" / "steam.pid";
    write_file(pid_file, std::to_string(::getpid()) + "\n");
    const auto before = folder_contents(tmp.path() / steam());

    const ProgramRun refused = launch_option({"launch-option", "RE2", "--apply"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "Steam is running (process " + std::to_string(::getpid()) + ", named in " +
                               pid_file.string() +
                               "), and it writes its own copy of the launch options over the files when it exits. "
                               "Nothing was changed: close Steam, then run this again.\n");
    // The refusal comes before any write, so the Steam folder is identical afterwards.
    EXPECT_EQ(folder_contents(tmp.path() / steam()), before);
}

TEST_F(LaunchOptionTest, AFileNotOfTheClientsFormIsLeftAloneAndNamed)
{
    // User 300's file opens a block it never closes; the apply leaves that file as it was and
    // reports it, yet still changes the other users' files and exits with status 1.
    write_file(user_file("300"), "\"UserLocalConfigStore\"\n{\n");
    const ProgramRun applied = launch_option({"launch-option", "RE2", "--apply"});
    EXPECT_EQ(applied.status, 1);
    EXPECT_NE(applied.err.find("Steam user 300: " + fs::canonical(user_file("300")).string() +
                               " was left alone: a block is not closed.\n"),
              std::string::npos)
        << applied.err;
    EXPECT_EQ(read_file(user_file("300")), "\"UserLocalConfigStore\"\n{\n");
    EXPECT_NE(read_file(user_file("100")), user_before("100")) << "the other users' files are changed all the same";
}

TEST_F(LaunchOptionTest, WithoutASteamUserNothingIsWritten)
{
    // With no userdata folder there is no user file to change, and the apply fails with status 1.
    fs::remove_all(tmp.path() / steam() / "userdata");
    const ProgramRun alone = launch_option({"launch-option", "RE2", "--apply"});
    EXPECT_EQ(alone.status, 1);
    EXPECT_NE(alone.err.find("No Steam user was found"), std::string::npos) << alone.err;
}

// Started directly (a developer running libexec/ by hand), the program starts the game itself. Launcher
// variables that its launcher did not set (a descriptor that is no pipe of its own) are not taken for
// one, and never reach the game.
class DirectLaunchTest : public LaunchTest, public ::testing::WithParamInterface<const char*> {};

// Run as the program itself, the launch still starts the game, with every value of the launcher
// variables below: none, a descriptor that is standard output, a descriptor opened on a file, and
// one that is no number. The game's record and an empty standard output show none of them was
// taken for a launcher.
TEST_P(DirectLaunchTest, TheProgramStartsTheGameItself)
{
    program = MORVANE_UPDATER_PROGRAM;
    const ProgramRun direct = launch(GetParam());
    EXPECT_EQ(direct.status, 42) << direct.err;
    EXPECT_EQ(read_file(game_record()), expected_record());
    EXPECT_EQ(direct.out, "");
}

// Each string is passed to launch() in front of the command; the third one also opens descriptor 5
// on launcher.txt.
INSTANTIATE_TEST_SUITE_P(LauncherVariables, DirectLaunchTest,
                         ::testing::Values("", "MORVANE_LAUNCHER_FD=1 MORVANE_LAUNCHER_PATH=/elsewhere",
                                           "MORVANE_LAUNCHER_FD=5 5>launcher.txt", "MORVANE_LAUNCHER_FD=seven"));

} // namespace
