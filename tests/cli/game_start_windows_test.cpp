// Starting the game on Windows: the command line the updater builds reads back as the same arguments,
// and the game runs in the folder the updater was started in, with its exit status passed on.
#include <windows.h>

#include <shellapi.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/game_start.h"
#include "cli/windows_command_line.h"
#include "core/paths.h"
#include "tests/support/temp_dir.h"

using namespace morvane;
using namespace morvane::testing;

namespace {

std::vector<std::string> read_back(const std::string& line)
{
    int count = 0;
    // The first word of a command line follows other rules; a plain program name stands in for it.
    const std::wstring wide = path_from_utf8("game.exe " + line).wstring();
    LPWSTR* words = ::CommandLineToArgvW(wide.c_str(), &count);
    std::vector<std::string> arguments;
    for (int index = 1; index < count; ++index) {
        arguments.push_back(path_to_utf8(std::filesystem::path(words[index])));
    }
    ::LocalFree(words);
    return arguments;
}

TEST(GameStartWindowsTest, TheCommandLineReadsBackAsTheSameArguments)
{
    const std::vector<std::vector<std::string>> cases{
        {"-dx12", "plain"},
        {R"(C:\Program Files\game.exe)", "two words", ""},
        {R"(say "hi")", R"(C:\my dir\)", R"(a\"b c)", R"(\\server\share\)"},
        {"trailing\\\\", "\"", "\\\""},
    };
    for (const auto& arguments : cases) {
        EXPECT_EQ(read_back(windows_command_line(arguments)), arguments) << windows_command_line(arguments);
    }
}

TEST(GameStartWindowsTest, RunsInTheStartingFolderAndReturnsTheGamesExitStatus)
{
    const TempDir starting_folder;
    starting_folder.write_file("marker.txt", "here");
    const GameStart game;
    EXPECT_EQ(
        game.run({"cmd.exe", "/c", "if", "exist", "marker.txt", "exit", "5"}, starting_folder.path(), std::nullopt), 5);
    EXPECT_EQ(game.run({"cmd.exe", "/c", "exit", "0"}, starting_folder.path(), std::nullopt), 0);
    EXPECT_EQ(game.run({"no-such-game-here.exe"}, starting_folder.path(), std::nullopt), EXIT_COMMAND_NOT_FOUND);
}

} // namespace
