// What the launcher takes for the game's command when the updater cannot run, from the arguments alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launcher/launch_arguments.h"

using namespace morvane;

namespace {

// Arguments as the launcher receives them, and the GameCommand expected from them, or nullopt when
// none can be taken.
struct ArgumentsCase {
    const char* name;
    std::vector<std::string> arguments;
    std::optional<GameCommand> expected;
    friend void PrintTo(const ArgumentsCase& row, std::ostream* out) { *out << row.name; }
};

class GameCommandTest : public ::testing::TestWithParam<ArgumentsCase> {};

TEST_P(GameCommandTest, IsTheCommandAfterTheFirstSeparatorOfALaunch)
{
    EXPECT_EQ(game_command_of(GetParam().arguments), GetParam().expected);
}

// From the rows: 'launch' must be a whole argument, in any letter case, before the first '--', and
// unknown options before that point are tolerated. Everything after the first '--' is the game's
// command, untouched, even a further '--' or --no-dll-override. --no-dll-override before the
// separator turns the command's flag to false. An empty command, a missing '--', or 'launch' only
// after it gives nullopt.
INSTANTIATE_TEST_SUITE_P(
    Cases, GameCommandTest,
    ::testing::Values(ArgumentsCase{"SteamLine",
                                    {"--user-state", "launch", "RE2", "--", "/g/re2.sh", "-dx12"},
                                    GameCommand{{"/g/re2.sh", "-dx12"}, true}},
                      ArgumentsCase{"AnyLetterCaseAndAnyMistake",
                                    {"LAUNCH", "re5", "--yes", "--", "game"},
                                    GameCommand{{"game"}, true}},
                      ArgumentsCase{"WithoutTheOverride",
                                    {"launch", "RE2", "--no-dll-override", "--", "game"},
                                    GameCommand{{"game"}, false}},
                      ArgumentsCase{"OptionsAfterTheSeparatorBelongToTheGame",
                                    {"launch", "RE2", "--", "game", "--no-dll-override", "--", "launch"},
                                    GameCommand{{"game", "--no-dll-override", "--", "launch"}, true}},
                      ArgumentsCase{"NothingAfterTheSeparator", {"launch", "RE2", "--"}, std::nullopt},
                      ArgumentsCase{"NoSeparator", {"launch", "RE2", "game"}, std::nullopt},
                      ArgumentsCase{"LaunchOnlyAfterTheSeparator", {"status", "--", "launch"}, std::nullopt},
                      ArgumentsCase{"AnotherCommand", {"install", "RE2", "--yes"}, std::nullopt},
                      ArgumentsCase{"LaunchInsideAWord", {"launcher", "RE2", "--", "game"}, std::nullopt},
                      ArgumentsCase{"NoArguments", {}, std::nullopt}),
    [](const auto& info) { return info.param.name; });

} // namespace
