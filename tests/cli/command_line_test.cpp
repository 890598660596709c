// Reading the program's arguments: what each wrong command line is told.
#include <gtest/gtest.h>

#include <variant>

#include "cli/command_line.h"

using namespace morvane;

namespace {

struct UsageCase {
    const char* name;
    std::vector<std::string> arguments;
    std::string message;
    friend void PrintTo(const UsageCase& row, std::ostream* out) { *out << row.name; }
};

class UsageErrorTest : public ::testing::TestWithParam<UsageCase> {};

TEST_P(UsageErrorTest, NamesWhatWasWrong)
{
    const auto parsed = parse_command_line(GetParam().arguments);
    ASSERT_TRUE(std::holds_alternative<UsageError>(parsed));
    EXPECT_EQ(std::get<UsageError>(parsed).message, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UsageErrorTest,
    ::testing::Values(
        UsageCase{"UnknownCommand", {"upgrade"}, "unknown command upgrade"},
        UsageCase{"UnknownOption", {"status", "--jsn"}, "unknown option --jsn"},
        UsageCase{
            "UnknownGame", {"install", "RE5"}, "unknown game RE5 (the games are RE2, RE3, RE4, RE7, RE8 and RE9)"},
        UsageCase{"GameKeyCaseMatters",
                  {"install", "re2"},
                  "unknown game re2 (the games are RE2, RE3, RE4, RE7, RE8 and RE9)"},
        UsageCase{"MissingGame", {"restore", "--yes"}, "restore needs a game (RE2, RE3, RE4, RE7, RE8 or RE9)"},
        UsageCase{"MissingFolder", {"install", "RE2", "--folder"}, "--folder needs a folder"},
        UsageCase{"MissingStateDir", {"status", "--state-dir"}, "--state-dir needs a folder"},
        UsageCase{"TwoStateFolders",
                  {"--user-state", "status", "--state-dir", "x"},
                  "--state-dir and --user-state cannot be used together"},
        UsageCase{"JsonOnInstall", {"install", "RE2", "--json"}, "--json does not belong to the install command"},
        UsageCase{"YesOnCheck", {"check", "--yes"}, "--yes does not belong to the check command"},
        UsageCase{"OptionWithoutCommand", {"--yes"}, "--yes needs a command"},
        UsageCase{"ExtraArgument", {"status", "RE2"}, "unexpected argument RE2"},
        UsageCase{"SecondGame", {"install", "RE2", "RE3"}, "unexpected argument RE3"},
        UsageCase{"LaunchWithoutCommand",
                  {"launch", "RE2", "--"},
                  "launch needs the game's command after --, as in: launch RE2 -- %command%"},
        UsageCase{
            "LaunchWithoutGame", {"launch", "--", "game"}, "launch needs a game (RE2, RE3, RE4, RE7, RE8 or RE9)"},
        UsageCase{"CommandOnInstall", {"install", "RE2", "--", "game"}, "-- does not belong to the install command"},
        UsageCase{
            "YesOnLaunch", {"launch", "RE2", "--yes", "--", "game"}, "--yes does not belong to the launch command"},
        UsageCase{"OverrideOnStatus",
                  {"status", "--no-dll-override"},
                  "--no-dll-override does not belong to the status command"},
        UsageCase{"ApplyOnStatus", {"status", "--apply"}, "--apply does not belong to the status command"},
        UsageCase{"ApplyAndRemove",
                  {"launch-option", "RE2", "--apply", "--remove"},
                  "--apply and --remove cannot be used together"},
        UsageCase{"FolderOnLaunchOption",
                  {"launch-option", "RE2", "--folder", "x"},
                  "--folder does not belong to the launch-option command"},
        UsageCase{"LaunchOptionWithoutGame",
                  {"launch-option", "--apply"},
                  "launch-option needs a game (RE2, RE3, RE4, RE7, RE8 or RE9)"}),
    [](const auto& info) { return info.param.name; });

TEST(CommandLineTest, GlobalOptionsMayFollowTheCommand)
{
    const auto parsed = parse_command_line({"install", "--yes", "RE4", "--folder", "game dir", "--state-dir", "s"});
    ASSERT_TRUE(std::holds_alternative<CommandLine>(parsed));
    const CommandLine& line = std::get<CommandLine>(parsed);
    EXPECT_EQ(line.command, "install");
    EXPECT_EQ(line.game, "RE4");
    EXPECT_EQ(line.folder, std::filesystem::path("game dir"));
    EXPECT_EQ(line.state_dir, std::filesystem::path("s"));
    EXPECT_TRUE(line.yes);
}

// Steam's %command% may hold anything, options of the updater's own among them: after "--" nothing is read.
TEST(CommandLineTest, LaunchPassesOnEverythingAfterTheSeparator)
{
    const auto parsed = parse_command_line(
        {"--user-state", "launch", "RE8", "--no-dll-override", "--", "/games/re8.sh", "--yes", "--", "RE2"});
    ASSERT_TRUE(std::holds_alternative<CommandLine>(parsed));
    const CommandLine& line = std::get<CommandLine>(parsed);
    EXPECT_EQ(line.command, "launch");
    EXPECT_EQ(line.game, "RE8");
    EXPECT_TRUE(line.no_dll_override);
    EXPECT_FALSE(line.yes);
    EXPECT_EQ(line.game_command, (std::vector<std::string>{"/games/re8.sh", "--yes", "--", "RE2"}));
}

// Typed into a terminal by a player: the key may come in any letter case.
TEST(CommandLineTest, LaunchOptionTakesTheGameKeyInAnyCase)
{
    const auto parsed = parse_command_line({"launch-option", "re9", "--remove"});
    ASSERT_TRUE(std::holds_alternative<CommandLine>(parsed));
    EXPECT_EQ(std::get<CommandLine>(parsed).game, "RE9");
    EXPECT_TRUE(std::get<CommandLine>(parsed).remove);
    EXPECT_FALSE(std::get<CommandLine>(parsed).apply);
}

TEST(CommandLineTest, NoArgumentsOpenTheWindow)
{
    const auto parsed = parse_command_line({"--user-state"});
    ASSERT_TRUE(std::holds_alternative<CommandLine>(parsed));
    EXPECT_EQ(std::get<CommandLine>(parsed).command, "");
    EXPECT_TRUE(std::get<CommandLine>(parsed).user_state);
}

} // namespace
