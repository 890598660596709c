// The Steam launch option that names this copy of the updater: the program's path quoted as the shell
// Steam hands the option to reads it, so that no character of the path changes what the option runs.
#include <gtest/gtest.h>

#include "commands/launch_option_line.h"
#include "core/errors.h"
#include "core/paths.h"

using namespace morvane;

namespace {

struct QuotingCase {
    const char* name;
    // The shell that will read the option decides which quoting rules apply.
    LaunchOptionShell shell;
    std::string program;
    std::string expected; // empty: refused
    friend void PrintTo(const QuotingCase& row, std::ostream* out) { *out << row.name; }
};

class LaunchOptionQuoting : public ::testing::TestWithParam<QuotingCase> {};

// A refused path must throw UserError; any other gives the quoted path followed by the fixed tail
// with the game key RE2 and %command%.
TEST_P(LaunchOptionQuoting, KeepsThePathOneWordThatRunsNothingElse)
{
    const auto& row = GetParam();
    if (row.expected.empty()) {
        EXPECT_THROW(launch_option_line(path_from_utf8(row.program), "RE2", row.shell), UserError);
        return;
    }
    EXPECT_EQ(launch_option_line(path_from_utf8(row.program), "RE2", row.shell),
              row.expected + " --user-state launch RE2 -- %command%");
}

constexpr auto POSIX = LaunchOptionShell::posix;
constexpr auto WINDOWS = LaunchOptionShell::windows;

// On POSIX a path of plain characters stays bare and anything else is wrapped in single quotes,
// which keep $, backticks and backslashes literal, with a quote written as '\''; a line break is
// refused. On Windows a path with a space or & is wrapped in double quotes, and a path holding a
// double quote is refused.
INSTANTIATE_TEST_SUITE_P(
    Paths, LaunchOptionQuoting,
    ::testing::Values(QuotingCase{"Plain", POSIX, "/home/deck/morvane-nightly-updater/morvane-nightly-updater",
                                  "/home/deck/morvane-nightly-updater/morvane-nightly-updater"},
                      QuotingCase{"Space", POSIX, "/home/deck/My Games/morvane", "'/home/deck/My Games/morvane'"},
                      QuotingCase{"Quote", POSIX, "/home/deck/it's/morvane", R"('/home/deck/it'\''s/morvane')"},
                      QuotingCase{"ShellExpansions", POSIX, "/tmp/$HOME`id`/morvane", "'/tmp/$HOME`id`/morvane'"},
                      QuotingCase{"BackslashIsNoSeparator", POSIX, R"(/tmp/a\b/morvane)", R"('/tmp/a\b/morvane')"},
                      QuotingCase{"NonAscii", POSIX, "/home/j\xC3\xB6rg/morvane", "'/home/j\xC3\xB6rg/morvane'"},
                      QuotingCase{"LineBreak", POSIX, "/tmp/a\nb/morvane", ""},
                      QuotingCase{"WindowsPlain", WINDOWS, R"(C:\Games\Morvane\morvane-nightly-updater.exe)",
                                  R"(C:\Games\Morvane\morvane-nightly-updater.exe)"},
                      QuotingCase{"WindowsSpace", WINDOWS, R"(C:\Program Files\Morvane\morvane.exe)",
                                  R"("C:\Program Files\Morvane\morvane.exe")"},
                      QuotingCase{"WindowsAmpersand", WINDOWS, R"(C:\A&B\morvane.exe)", R"("C:\A&B\morvane.exe")"},
                      QuotingCase{"WindowsQuote", WINDOWS, R"(C:\a"b\morvane.exe)", ""}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
