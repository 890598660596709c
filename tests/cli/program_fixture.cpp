#include "tests/cli/program_fixture.h"

#include <sys/wait.h>

#include <cstdlib>
#include <sstream>

#include "core/json/json_document.h"
#include "tests/cli/program_test_support.h"

namespace morvane::testing {

std::map<std::string, std::string> folder_contents(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            files[fs::relative(entry.path(), folder).generic_string()] = read_file(entry.path());
        }
    }
    return files;
}

// Each single quote ends the quoted span, adds an escaped quote and reopens it: it's becomes
// 'it'\''s', so the shell reads any text as one word with no expansion.
std::string shell_quoted(const std::string& text)
{
    std::string result = "'";
    for (const char c : text) {
        result += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return result + "'";
}

std::vector<std::string> event_lines(const fs::path& log, const std::string& action)
{
    std::vector<std::string> lines;
    if (!fs::exists(log)) {
        return lines;
    }
    std::istringstream text(read_file(log));
    for (std::string line; std::getline(text, line);) {
        // The marker needs " | " after the action, so a line holding the action alone, with no
        // game key or details, is not matched.
        if (line.find("] | " + action + " | ") != std::string::npos) {
            lines.push_back(line);
        }
    }
    return lines;
}

void CliProgramTest::SetUp()
{
    // XDG_STATE_HOME has a value, the empty string, so it is set empty rather than unset.
    variables = {{"HOME", home().string()}, {"XDG_STATE_HOME", ""}};
    game = write_steam_home_with_re2(home());
    fs::create_directories(tmp.path() / "state");
    serve_nightly_1(server);
}

std::string CliProgramTest::command_line(const std::vector<std::string>& arguments, const std::string& environment)
{
    std::string unset;
    std::string assignments = "MORVANE_NIGHTLY_API_URL=" + shell_quoted(api_url);
    for (const auto& [name, value] : variables) {
        if (value) {
            assignments += " " + name + "=" + shell_quoted(*value);
        } else {
            // env takes its -u options before any assignment, so they are gathered in a separate
            // string.
            unset += " -u " + name;
        }
    }
    // The shell starts in the scratch folder so that out.txt and err.txt land where finished reads
    // them, and exec makes the program's status the shell's.
    std::string command = "cd " + shell_quoted(tmp.path().string()) + " && exec env" + unset + " " + assignments + " " +
                          environment + " " + shell_quoted(program);
    // Unset state_options gives --state-dir state_dir(); an empty list gives no state option at
    // all.
    for (const std::string& option :
         state_options.value_or(std::vector<std::string>{"--state-dir", state_dir().string()})) {
        command += " " + shell_quoted(option);
    }
    for (const std::string& argument : arguments) {
        command += " " + shell_quoted(argument);
    }
    return command + " >out.txt 2>err.txt </dev/null";
}

ProgramRun CliProgramTest::run(const std::vector<std::string>& arguments, const std::string& environment)
{
    return finished(std::system(command_line(arguments, environment).c_str()));
}

ProgramRun CliProgramTest::finished(int wait_status)
{
    ProgramRun result;
    // A run ended by a signal has no exit code and counts as -1.
    result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
    result.out = read_file(tmp.path() / "out.txt");
    result.err = read_file(tmp.path() / "err.txt");
    return result;
}

void LaunchTest::SetUp()
{
    CliProgramTest::SetUp();
    // One bracketed line per argument keeps spaces and quotes visible, and ${NAME-unset} prints
    // "unset" only when the variable is absent, so an empty one stays distinct. The fixed 42 shows
    // whether the game's status is passed through.
    write_file(game_script(), "#!/bin/sh\n"
                              "{ for argument in \"$@\"; do printf '[%s]\\n' \"$argument\"; done\n"
                              "  printf 'folder=%s\\n' \"$PWD\"\n"
                              "  printf 'overrides=%s\\n' \"${WINEDLLOVERRIDES-unset}\"\n"
                              "  printf 'passed=%s\\n' \"$PASSED_THROUGH\"\n"
                              "  printf 'launcher=%s\\n' \"${MORVANE_LAUNCHER_FD-unset}\"\n"
                              "} > \"$(dirname \"$0\")/game-record.txt\"\n"
                              "exit 42\n");
    fs::permissions(game_script(), fs::perms::owner_all);
}

ProgramRun LaunchTest::launch(const std::string& environment)
{
    // Removed first so that a launch that never starts the game leaves no record from an earlier
    // one.
    fs::remove(game_record());
    return run(launch_arguments(), "PASSED_THROUGH=kept WINEDLLOVERRIDES='d3d11=n' " + environment);
}

std::vector<std::string> LaunchTest::launch_arguments(const std::string& game_key) const
{
    return {"launch", game_key, "--", game_script().string(), "two words", R"(it's "quoted")"};
}

std::string LaunchTest::expected_record() const
{
    // The overrides show dinput8=n,b appended to the d3d11=n the launch passed in, and the folder
    // is the scratch folder the command starts in.
    return "[two words]\n[it's \"quoted\"]\nfolder=" + tmp.path().string() +
           "\noverrides=d3d11=n;dinput8=n,b\npassed=kept\nlauncher=unset\n";
}

std::size_t LaunchTest::downloads() const
{
    return server.request_count("/download/Morvane.zip") + server.request_count("/download/VR.zip");
}

} // namespace morvane::testing
