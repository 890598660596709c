// Reading the program's arguments: what each wrong command line is told.
#include <gtest/gtest.h>

#include <variant>

#include "cli/command_line.h"

using namespace morvane;

namespace {

// One row of the table below. The generator at the end of INSTANTIATE_TEST_SUITE_P turns name into
// the test's suffix, so each name must be unique and may hold only letters, digits and
// underscores.
struct UsageCase {
    const char* name;
    std::vector<std::string> arguments;
    std::string message;
    // Makes gtest print a failing row as its name alone, not as the raw bytes of the struct.
    friend void PrintTo(const UsageCase& row, std::ostream* out) { *out << row.name; }
};

class UsageErrorTest : public ::testing::TestWithParam<UsageCase> {};

// The alternative is asserted before std::get, so a parse that unexpectedly succeeds stops the
// test instead of throwing bad_variant_access. The message is compared in full, so its exact
// wording, including the list of game keys, is what the rows pin down.
TEST_P(UsageErrorTest, NamesWhatWasWrong)
{
    // The argument list holds no program name: the first element is already the command or a
    // global option.
    const auto parsed = parse_command_line(GetParam().arguments);
    ASSERT_TRUE(std::holds_alternative<UsageError>(parsed));
    EXPECT_EQ(std::get<UsageError>(parsed).message, GetParam().message);
}

// An unknown game key is echoed as typed ("re5" stays lower case) even though valid keys match in
// any case. --user-state before the command still clashes with --state-dir after it, which shows
// that options on both sides of the command are gathered together. An option with no command at
// all, and "--" outside launch, are mistakes of their own.
INSTANTIATE_TEST_SUITE_P(
    Cases, UsageErrorTest,
    ::testing::Values(
        UsageCase{"UnknownCommand", {"upgrade"}, "unknown command upgrade"},
        UsageCase{"UnknownOption", {"status", "--jsn"}, "unknown option --jsn"},
        UsageCase{
            "UnknownGame", {"install", "RE5"}, "unknown game RE5 (the games are RE2, RE3, RE4, RE7, RE8 and RE9)"},
        UsageCase{"UnknownGameInLowerCase",
                  {"install", "re5"},
                  "unknown game re5 (the games are RE2, RE3, RE4, RE7, RE8 and RE9)"},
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
            "LaunchWithNothingToStart", {"launch", "RE2", "--yes"}, "--yes does not belong to the launch command"},
        UsageCase{"CommandOnInstall", {"install", "RE2", "--", "game"}, "-- does not belong to the install command"},
        UsageCase{"GameAfterInstallKey", {"install", "RE2", "game.sh"}, "unexpected argument game.sh"},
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

// A launch option with a mistake still names the game's command: the line comes back with the mistake, so
// the game starts without an update.
struct LaunchMistakeCase {
    const char* name;
    std::vector<std::string> arguments;
    // Empty where the key is unknown or missing: the mistake is reported, but no game is named.
    std::string game;
    // The first "--" begins the game's command. Without any "--", everything after the game key is
    // the game's command.
    std::vector<std::string> game_command;
    // The text a well-formed launch line would have returned as a UsageError; here it is carried
    // inside the CommandLine.
    std::string usage_error;
    friend void PrintTo(const LaunchMistakeCase& row, std::ostream* out) { *out << row.name; }
};

class LaunchMistakeTest : public ::testing::TestWithParam<LaunchMistakeCase> {};

// A launch line with a mistake does not become a UsageError. It returns a CommandLine whose
// usage_error is set and whose game_command is filled, so the caller can still start the game.
TEST_P(LaunchMistakeTest, KeepsTheGameCommand)
{
    const auto parsed = parse_command_line(GetParam().arguments);
    // gtest evaluates the streamed message only when the assertion fails, so std::get on the
    // UsageError alternative runs only when that alternative is the one held.
    ASSERT_TRUE(std::holds_alternative<CommandLine>(parsed)) << std::get<UsageError>(parsed).message;
    const CommandLine& line = std::get<CommandLine>(parsed);
    EXPECT_EQ(line.command, "launch");
    EXPECT_EQ(line.game, GetParam().game);
    EXPECT_EQ(line.game_command, GetParam().game_command);
    EXPECT_EQ(line.usage_error, GetParam().usage_error);
}

// The key still comes back upper-cased when a mistake is present ("re8" gives RE8). In
// MissingSeparator the "--" and "--yes" after the wrapper are not read as the updater's own: they
// become part of game_command, and the only mistake reported is the missing separator.
INSTANTIATE_TEST_SUITE_P(
    Cases, LaunchMistakeTest,
    ::testing::Values(
        LaunchMistakeCase{"Yes",
                          {"launch", "RE2", "--yes", "--", "game"},
                          "RE2",
                          {"game"},
                          "--yes does not belong to the launch command"},
        LaunchMistakeCase{"Json",
                          {"--json", "launch", "RE3", "--", "game"},
                          "RE3",
                          {"game"},
                          "--json does not belong to the launch command"},
        LaunchMistakeCase{"UnknownOption",
                          {"launch", "RE2", "--verbose", "--", "game", "-x"},
                          "RE2",
                          {"game", "-x"},
                          "unknown option --verbose"},
        LaunchMistakeCase{"UnknownGame",
                          {"launch", "RE5", "--", "game"},
                          "",
                          {"game"},
                          "unknown game RE5 (the games are RE2, RE3, RE4, RE7, RE8 and RE9)"},
        LaunchMistakeCase{
            "NoGame", {"launch", "--", "game"}, "", {"game"}, "launch needs a game (RE2, RE3, RE4, RE7, RE8 or RE9)"},
        // Steam's own command may hold "--" and options: everything after the game key is the game's.
        LaunchMistakeCase{"MissingSeparator",
                          {"--user-state", "launch", "re8", "/steam/launch-wrapper", "--", "/games/re8.sh", "--yes"},
                          "RE8",
                          {"/steam/launch-wrapper", "--", "/games/re8.sh", "--yes"},
                          "launch needs -- before the game's command, as in: launch RE8 -- %command%"},
        LaunchMistakeCase{"UnknownGameAndMissingSeparator",
                          {"launch", "RE5", "game", "arg"},
                          "",
                          {"game", "arg"},
                          "unknown game RE5 (the games are RE2, RE3, RE4, RE7, RE8 and RE9)"},
        LaunchMistakeCase{"StateDirWithoutFolder",
                          {"launch", "RE2", "--state-dir", "--", "game"},
                          "RE2",
                          {"game"},
                          "--state-dir needs a folder"},
        LaunchMistakeCase{"TwoStateFolders",
                          {"--user-state", "--state-dir", "s", "launch", "RE2", "--", "game"},
                          "RE2",
                          {"game"},
                          "--state-dir and --user-state cannot be used together"}),
    [](const auto& info) { return info.param.name; });

TEST(CommandLineTest, GameKeysInAnyLetterCase)
{
    // Each pair holds the arguments and the canonical upper-case key they must produce. restore
    // with no other option shows that "rE9" alone is a complete line.
    for (const auto& [arguments, expected] :
         std::vector<std::pair<std::vector<std::string>, std::string>>{{{"install", "re2", "--yes"}, "RE2"},
                                                                       {{"restore", "rE9"}, "RE9"},
                                                                       {{"launch", "Re4", "--", "game"}, "RE4"}}) {
        const auto parsed = parse_command_line(arguments);
        // arguments[1] is the key as typed, streamed so a failure tells which pair broke.
        ASSERT_TRUE(std::holds_alternative<CommandLine>(parsed)) << arguments[1];
        EXPECT_EQ(std::get<CommandLine>(parsed).game, expected);
        // A mixed-case key is not recorded as a mistake: usage_error stays empty.
        EXPECT_EQ(std::get<CommandLine>(parsed).usage_error, std::nullopt);
    }
}

TEST(CommandLineTest, GlobalOptionsMayFollowTheCommand)
{
    // --yes sits between the command and the game key, and --folder and --state-dir come after it.
    // All three are accepted in these places. "game dir" is one argument, kept with its space as a
    // single path.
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
    // Only the first "--" separates the two parts. --no-dll-override before it is read as an
    // option. The "--yes", the second "--" and "RE2" after it go to game_command unchanged, which
    // is why yes stays false and the game stays RE8.
    const auto parsed = parse_command_line(
        {"--user-state", "launch", "RE8", "--no-dll-override", "--", "/games/re8.sh", "--yes", "--", "RE2"});
    ASSERT_TRUE(std::holds_alternative<CommandLine>(parsed));
    const CommandLine& line = std::get<CommandLine>(parsed);
    EXPECT_EQ(line.command, "launch");
    EXPECT_EQ(line.game, "RE8");
    EXPECT_TRUE(line.no_dll_override);
    EXPECT_FALSE(line.yes);
    EXPECT_EQ(line.game_command, (std::vector<std::string>{"/games/re8.sh", "--yes", "--", "RE2"}));
    EXPECT_EQ(line.usage_error, std::nullopt);
}

// Typed into a terminal by a player: the key may come in any letter case.
TEST(CommandLineTest, LaunchOptionTakesTheGameKeyInAnyCase)
{
    // --remove sets remove and leaves apply false. Giving both is rejected, as the ApplyAndRemove
    // row shows.
    const auto parsed = parse_command_line({"launch-option", "re9", "--remove"});
    ASSERT_TRUE(std::holds_alternative<CommandLine>(parsed));
    EXPECT_EQ(std::get<CommandLine>(parsed).game, "RE9");
    EXPECT_TRUE(std::get<CommandLine>(parsed).remove);
    EXPECT_FALSE(std::get<CommandLine>(parsed).apply);
}

TEST(CommandLineTest, NoArgumentsOpenTheWindow)
{
    // A line that holds only global options parses with an empty command. The option is still
    // recorded in user_state.
    const auto parsed = parse_command_line({"--user-state"});
    ASSERT_TRUE(std::holds_alternative<CommandLine>(parsed));
    EXPECT_EQ(std::get<CommandLine>(parsed).command, "");
    EXPECT_TRUE(std::get<CommandLine>(parsed).user_state);
}

} // namespace
