// The real program as a player or a script runs it: a child process with no terminal, a scratch home
// holding a Steam tree, and the nightly release served on 127.0.0.1.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/cli/program_test_support.h"
#include "tests/support/http_server.h"
#include "tests/support/temp_dir.h"

namespace morvane::testing {

// Every regular file below `folder`, by generic relative path, with its content.
std::map<std::string, std::string> folder_contents(const fs::path& folder);

std::string shell_quoted(const std::string& text);

// The lines of `action` ("launch", "check") in the event log, none when there is no log.
std::vector<std::string> event_lines(const fs::path& log, const std::string& action);

struct ProgramRun {
    int status = -1;
    std::string out;
    std::string err;
};

class CliProgramTest : public ::testing::Test {
protected:
    void SetUp() override;

    fs::path home() const { return tmp.path() / "home"; }
    fs::path state_dir() const { return tmp.path() / state_folder_name; }

    // The shell command that runs the program, standard input not a terminal, started in the scratch
    // folder with `variables` set (or unset) and `environment` ("NAME=value ...", already quoted) added,
    // its state in state_dir() unless `state_options` says otherwise.
    std::string command_line(const std::vector<std::string>& arguments, const std::string& environment = "");

    ProgramRun run(const std::vector<std::string>& arguments, const std::string& environment = "");
    ProgramRun finished(int wait_status);

    std::string program = MORVANE_PROGRAM; // as users start it: through its launcher on Linux
    TempDir tmp;
    LocalHttpServer server;
    std::string api_url = server.url(LATEST_RELEASE_PATH);
    std::string state_folder_name = "state";
    // The state options given before the arguments; none gives --state-dir state_dir().
    std::optional<std::vector<std::string>> state_options;
    // HOME, XDG_STATE_HOME (empty) and any a test adds; a variable without a value is unset.
    std::map<std::string, std::optional<std::string>> variables;
    fs::path game;
};

// A Steam launch option: "launch RE2 -- %command%", with a script standing in for the game that writes
// down what it was given and ends with its own exit status.
class LaunchTest : public CliProgramTest {
protected:
    void SetUp() override;

    fs::path game_script() const { return tmp.path() / "game dir" / "start game.sh"; }
    fs::path game_record() const { return tmp.path() / "game dir" / "game-record.txt"; }

    // Launches the stand-in game with two awkward arguments and WINEDLLOVERRIDES already set, and
    // `environment` added.
    ProgramRun launch(const std::string& environment = "");
    // The launch's arguments without its state options.
    std::vector<std::string> launch_arguments(const std::string& game_key = "RE2") const;
    // What the game was given: its arguments, working folder and environment.
    std::string expected_record() const;

    std::size_t downloads() const;
};

} // namespace morvane::testing
