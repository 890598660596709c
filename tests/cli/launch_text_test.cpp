// What the launch passes on to the game: the Wine override merged into the value already set, and the
// command line a Windows game reads its arguments back from.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "cli/windows_command_line.h"
#include "launcher/dll_override.h"

using namespace morvane;

namespace {

struct OverrideCase {
    const char* name;
    // nullopt stands for the variable being unset, and an empty string for one set to nothing.
    std::optional<std::string> current;
    std::string expected;
    friend void PrintTo(const OverrideCase& row, std::ostream* out) { *out << row.name; }
};

class DllOverrideTest : public ::testing::TestWithParam<OverrideCase> {};

// Across the rows, "dinput8=n,b" is added after a ";" unless an entry already names dinput8. A
// name in capitals, with a .dll suffix, or inside a comma group counts as named, and so does
// "dinput8=" with an empty mode. A longer name, or dinput8 used as a mode, does not count. A blank
// or separator-only value becomes the new entry alone. A trailing ";" is not doubled.
TEST_P(DllOverrideTest, AddsDinput8UnlessNamed)
{
    EXPECT_EQ(with_dinput8_override(GetParam().current), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DllOverrideTest,
    ::testing::Values(OverrideCase{"Unset", std::nullopt, "dinput8=n,b"}, OverrideCase{"Empty", "", "dinput8=n,b"},
                      OverrideCase{"OnlySeparators", " ; ", "dinput8=n,b"},
                      OverrideCase{"OtherEntry", "d3d11=n", "d3d11=n;dinput8=n,b"},
                      OverrideCase{"TrailingSeparator", "d3d11=n;", "d3d11=n;dinput8=n,b"},
                      OverrideCase{"TwoEntries", "xinput1_3=n,b;dxgi=n", "xinput1_3=n,b;dxgi=n;dinput8=n,b"},
                      OverrideCase{"NamedWithOtherMode", "dinput8=b", "dinput8=b"},
                      OverrideCase{"NamedInCapitals", "DINPUT8=n", "DINPUT8=n"},
                      OverrideCase{"NamedWithSuffix", "dxgi=n;dinput8.dll=n,b", "dxgi=n;dinput8.dll=n,b"},
                      OverrideCase{"NamedInAGroup", "d3d11, dinput8=n", "d3d11, dinput8=n"},
                      OverrideCase{"DisabledByEmptyMode", "dinput8=", "dinput8="},
                      OverrideCase{"LongerNameIsAnother", "mydinput8=n", "mydinput8=n;dinput8=n,b"},
                      OverrideCase{"ModeIsNotAName", "d3d9=dinput8", "d3d9=dinput8;dinput8=n,b"}),
    [](const auto& info) { return info.param.name; });

struct CommandLineCase {
    const char* name;
    std::vector<std::string> arguments;
    std::string expected;
    friend void PrintTo(const CommandLineCase& row, std::ostream* out) { *out << row.name; }
};

class WindowsCommandLineTest : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(WindowsCommandLineTest, QuotesSoTheRuntimeReadsTheSameArguments)
{
    // The rows show the rules: an argument is quoted only when it holds a space or a quote, or is
    // empty. Backslashes are doubled only before a quote, the added closing quote included. A bare
    // trailing backslash in an unquoted argument is kept as it is.
    EXPECT_EQ(windows_command_line(GetParam().arguments), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowsCommandLineTest,
    ::testing::Values(CommandLineCase{"Plain", {"game.exe", "-dx12"}, "game.exe -dx12"},
                      CommandLineCase{
                          "Spaces", {R"(C:\Program Files\game.exe)", "a b"}, R"("C:\Program Files\game.exe" "a b")"},
                      CommandLineCase{"Empty", {"game.exe", ""}, R"(game.exe "")"},
                      CommandLineCase{"Quote", {"say \"hi\""}, R"("say \"hi\"")"},
                      CommandLineCase{"BackslashesAlone", {R"(C:\dir\)"}, R"(C:\dir\)"},
                      CommandLineCase{"BackslashBeforeClosingQuote", {R"(C:\my dir\)"}, R"("C:\my dir\\")"},
                      CommandLineCase{"BackslashesBeforeQuote", {R"(a\"b c)"}, R"("a\\\"b c")"}),
    [](const auto& info) { return info.param.name; });

} // namespace
