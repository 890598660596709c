// The launcher started as Steam starts a launch option, in a stand-in of the environment Steam gives it:
// its runtime's library folder first on LD_LIBRARY_PATH (an old-interface libcurl.so.4, and a Qt
// library without Qt 6's version tags), an overlay on LD_PRELOAD that notes each program it is loaded
// into, SYSTEM_LD_LIBRARY_PATH as Steam sets it, and a script standing in for the game that records its
// environment, arguments and working folder. The launcher is the build folder's, or the one that
// MORVANE_LAUNCHER_UNDER_TEST names (an installed copy, the portable bundle's).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "launcher/argument_array.h"
#include "tests/cli/program_test_support.h"
#include "tests/support/http_server.h"
#include "tests/support/temp_dir.h"

using namespace morvane;
using namespace morvane::testing;
namespace fs = std::filesystem;

namespace {

fs::path launcher_under_test()
{
    const char* given = std::getenv("MORVANE_LAUNCHER_UNDER_TEST");
    return given != nullptr && *given != '\0' ? fs::path(given) : fs::path(MORVANE_BUILT_LAUNCHER);
}

// The updater's program beside a launcher, as the build, the bundle and an install lay it out.
fs::path program_beside(const fs::path& launcher)
{
    const fs::path in_bundle = launcher.parent_path() / "libexec" / "morvane-nightly-updater";
    return fs::exists(in_bundle)
               ? in_bundle
               : launcher.parent_path() / ".." / "libexec" / "morvane-nightly-updater" / "morvane-nightly-updater";
}

std::vector<std::string> split_at_nul(const std::string& text)
{
    std::vector<std::string> parts;
    std::istringstream in(text);
    for (std::string part; std::getline(in, part, '\0');) {
        parts.push_back(part);
    }
    return parts;
}

struct Finished {
    int status = -1; // the exit status, or -1 when a signal ended the process
    std::string err;
};

class SteamLaunchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        game = write_steam_home_with_re2(home());
        serve_nightly_1(server);
        write_file(game_script(),
                   "#!/bin/sh\n"
                   "record=\"$(dirname \"$0\")/record\"\n"
                   "cat /proc/$$/environ >\"$record.environment\"\n"
                   "readlink /proc/$$/cwd >\"$record.folder\"\n"
                   "for argument in \"$@\"; do printf '%s\\0' \"$argument\"; done >\"$record.arguments\"\n"
                   "exit 42\n");
        fs::permissions(game_script(), fs::perms::owner_all);
    }

    fs::path home() const { return tmp / "home"; }
    fs::path game_script() const { return tmp / "game dir" / "start game.sh"; }
    fs::path record(const std::string& part) const { return tmp / "game dir" / ("record." + part); }
    fs::path preload_log() const { return tmp / "preloaded.txt"; }

    // What Steam gives a launch option, in this order.
    std::vector<std::string> steam_environment() const
    {
        const std::string runtime = MORVANE_STEAM_RUNTIME;
        return {
            "HOME=" + home().string(),
            "PATH=" + runtime + "/amd64/usr/bin:/usr/bin:/bin",
            "LD_LIBRARY_PATH=" + runtime + "/pinned_libs_32:" + runtime + "/pinned_libs_64:/usr/lib/x86_64-linux-gnu",
            "SYSTEM_LD_LIBRARY_PATH=/usr/lib/x86_64-linux-gnu:/usr/lib",
            "LD_PRELOAD=" + std::string(MORVANE_OVERLAY),
            "STEAM_RUNTIME=" + runtime,
            "SteamAppId=883710",
            "WINEDLLOVERRIDES=d3d11=n",
            "XDG_STATE_HOME=" + (tmp / "state home").string(),
            "MORVANE_NIGHTLY_API_URL=" + server.url(LATEST_RELEASE_PATH),
            "MORVANE_TEST_PRELOAD_LOG=" + preload_log().string(),
        };
    }

    // The environment the game must receive: Steam's, byte for byte, but for the Wine override's merge.
    std::string expected_game_environment(bool dll_override) const
    {
        std::string bytes;
        for (std::string entry : steam_environment()) {
            if (dll_override && entry.starts_with("WINEDLLOVERRIDES=")) {
                entry += ";dinput8=n,b";
            }
            bytes += entry + '\0';
        }
        return bytes;
    }

    // The Steam line for RE2 with the game's own command after "--".
    std::vector<std::string> launch_arguments(bool dll_override = true) const
    {
        std::vector<std::string> arguments{"--user-state", "launch", "RE2"};
        if (!dll_override) {
            arguments.push_back("--no-dll-override");
        }
        arguments.insert(arguments.end(), {"--", game_script().string(), "two words", "it's \"quoted\""});
        return arguments;
    }

    // Starts `program` in the game's folder as Steam does, with the Steam environment and no terminal.
    pid_t start(const fs::path& program, const std::vector<std::string>& arguments)
    {
        std::vector<std::string> argument_texts{program.string()};
        argument_texts.insert(argument_texts.end(), arguments.begin(), arguments.end());
        const std::vector<std::string> environment = steam_environment();
        const std::vector<char*> argv = argument_array(argument_texts);
        const std::vector<char*> envp = argument_array(environment);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, (tmp / "out.txt").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, (tmp / "err.txt").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addchdir_np(&actions, game.c_str());
        pid_t pid = -1;
        const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_EQ(spawned, 0) << program;
        return pid;
    }

    Finished wait_for(pid_t pid)
    {
        int wait_status = 0;
        EXPECT_EQ(waitpid(pid, &wait_status, 0), pid);
        return {WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1, read_file(tmp / "err.txt")};
    }

    Finished run(const fs::path& program, const std::vector<std::string>& arguments)
    {
        return wait_for(start(program, arguments));
    }

    // The programs the overlay was loaded into: never the updater's, which carries its name.
    void expect_overlay_only_in_the_game()
    {
        const std::string loaded_into = fs::exists(preload_log()) ? read_file(preload_log()) : "";
        EXPECT_EQ(loaded_into.find("morvane-nightly-updater"), std::string::npos) << loaded_into;
        EXPECT_NE(loaded_into, "") << "the game's shell loads the overlay";
    }

    void expect_the_game_started_as_steam_gave_it(bool dll_override = true)
    {
        ASSERT_TRUE(fs::exists(record("environment"))) << "the game did not start";
        EXPECT_EQ(read_file(record("environment")), expected_game_environment(dll_override));
        EXPECT_EQ(split_at_nul(read_file(record("arguments"))),
                  (std::vector<std::string>{"two words", "it's \"quoted\""}));
        EXPECT_EQ(read_file(record("folder")), fs::canonical(game).string() + "\n");
        expect_overlay_only_in_the_game();
    }

    std::size_t downloads() const
    {
        return server.request_count("/download/Morvane.zip") + server.request_count("/download/VR.zip");
    }

    TempDir tmp;
    LocalHttpServer server;
    fs::path game;
};

// The fault the launcher is there for: the updater's program started in this environment without it.
TEST_F(SteamLaunchTest, TheStandInsStopTheUpdatersProgramWhenStartedWithoutTheLauncher)
{
    const Finished direct = run(program_beside(launcher_under_test()), {"--version"});
    EXPECT_EQ(direct.status, 1) << direct.err;
    EXPECT_NE(direct.err.find("version `CURL_OPENSSL_4' not found"), std::string::npos) << direct.err;
}

TEST_F(SteamLaunchTest, InstallsTheNewNightlyThenStartsTheGameWithSteamsEnvironment)
{
    const Finished launched = run(launcher_under_test(), launch_arguments());
    EXPECT_EQ(launched.status, 42) << launched.err;
    EXPECT_NE(launched.err.find("RE2 update installed successfully.\n"), std::string::npos) << launched.err;
    EXPECT_EQ(read_file(game / "dinput8.dll"), "morvane 1");
    EXPECT_EQ(read_file(game / "openvr_api.dll"), "openvr 1");
    EXPECT_TRUE(fs::exists(tmp / "state home" / "morvane-nightly-updater" / "morvane_updater_state.json"));
    expect_the_game_started_as_steam_gave_it();
}

// The player stops the launch: Ctrl+C on a terminal, Steam's Stop (SIGTERM), a terminal closed. Each
// reaches the updater through the launcher, and the game does not start.
class StopSignalTest : public SteamLaunchTest, public ::testing::WithParamInterface<int> {};

TEST_P(StopSignalTest, DuringTheDownloadEndsTheLaunchWithoutTheGame)
{
    for (const auto& [name, bytes] : nightly_1_archives()) {
        server.trickle("/download/" + name, bytes, 8, std::chrono::milliseconds(200));
    }
    const pid_t launcher = start(launcher_under_test(), launch_arguments());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int early_status = 0;
    while (downloads() == 0 && std::chrono::steady_clock::now() < deadline &&
           waitpid(launcher, &early_status, WNOHANG) == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_GT(downloads(), 0U) << read_file(tmp / "err.txt");
    kill(launcher, GetParam());
    const Finished stopped = wait_for(launcher);
    EXPECT_EQ(stopped.status, 130) << stopped.err;
    EXPECT_FALSE(fs::exists(record("environment"))) << "the game started";
    EXPECT_FALSE(fs::exists(game / "dinput8.dll")) << "the updater went on to install";
    EXPECT_EQ(read_file(game / "openvr_api.dll"), "openvr 0");
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignalTest, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

// The launcher's folder as a copy of the launcher, with what stands in for the updater's program beside it.
enum class Program { Missing, Unloadable, Crashing };

struct UnrunnableCase {
    const char* name;
    Program program;
    bool launch;       // the Steam line; otherwise "status"
    bool dll_override; // for a launch
    int status;
    std::string said; // on stderr, {folder} standing for the launcher's folder
    friend void PrintTo(const UnrunnableCase& row, std::ostream* out) { *out << row.name; }
};

class UnrunnableUpdaterTest : public SteamLaunchTest, public ::testing::WithParamInterface<UnrunnableCase> {};

TEST_P(UnrunnableUpdaterTest, ALaunchStillStartsTheGame)
{
    const UnrunnableCase& row = GetParam();
    const fs::path folder = tmp / "updater";
    const fs::path launcher = folder / "morvane-nightly-updater";
    fs::create_directories(folder / "libexec");
    fs::copy_file(launcher_under_test(), launcher);
    const fs::path program = folder / "libexec" / "morvane-nightly-updater";
    if (row.program == Program::Unloadable) {
        fs::copy_file(MORVANE_UNLOADABLE_PROGRAM, program);
    } else if (row.program == Program::Crashing) {
        write_file(program, "#!/bin/sh\nkill -SEGV $$\n");
        fs::permissions(program, fs::perms::owner_all);
    }
    const auto before = snapshot_tree(game);

    const Finished finished =
        run(launcher, row.launch ? launch_arguments(row.dll_override) : std::vector<std::string>{"status"});
    EXPECT_EQ(finished.status, row.status) << finished.err;
    std::string said = row.said;
    if (const auto at = said.find("{folder}"); at != std::string::npos) {
        said.replace(at, 8, folder.string());
    }
    EXPECT_NE(finished.err.find(said), std::string::npos) << finished.err;
    if (row.launch) {
        expect_the_game_started_as_steam_gave_it(row.dll_override);
    } else {
        EXPECT_FALSE(fs::exists(record("environment"))) << "status started the game";
    }
    EXPECT_EQ(snapshot_tree(game), before);
    EXPECT_EQ(server.request_count(LATEST_RELEASE_PATH), 0U);
}

const std::string WITHOUT_AN_UPDATE = "), so the game starts without an update.\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, UnrunnableUpdaterTest,
    ::testing::Values(
        UnrunnableCase{"ProgramMissing", Program::Missing, true, true, 42,
                       "Morvane Nightly Updater could not run (its program is missing from {folder}" +
                           WITHOUT_AN_UPDATE},
        UnrunnableCase{"LoaderFails", Program::Unloadable, true, true, 42,
                       "libmorvane_unfound.so.1: cannot open shared object file"},
        UnrunnableCase{"LoaderFailsWithoutTheOverride", Program::Unloadable, true, false, 42,
                       "Morvane Nightly Updater could not run (it ended with exit status 127" + WITHOUT_AN_UPDATE},
        UnrunnableCase{"ProgramCrashes", Program::Crashing, true, true, 42,
                       "Morvane Nightly Updater could not run (it was ended by signal 11, Segmentation fault" +
                           WITHOUT_AN_UPDATE},
        UnrunnableCase{"StatusWithTheProgramMissing", Program::Missing, false, true, 127,
                       "Morvane Nightly Updater could not run: its program is missing from {folder}.\n"},
        UnrunnableCase{"StatusWithTheProgramCrashing", Program::Crashing, false, true, 128 + SIGSEGV, ""}),
    [](const auto& info) { return info.param.name; });

} // namespace
