// A game's launch option in localconfig.vdf files shaped as the Steam client writes them: the updater's
// words go in and come out again, and no other byte of the file changes.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/errors.h"
#include "steam/launch_options.h"
#include "steam/localconfig_vdf.h"
#include "tests/steam/steam_test_support.h"

namespace morvane {
namespace {

using testing::client_text;
using testing::localconfig_file;

// The words for a program whose path needs quoting, with a quote (written '\'') in it: the file holds the
// backslash escaped.
const std::string WORDS = R"('/home/deck/Morvane Nightly/it'\''s/morvane-nightly-updater' --user-state launch RE2 --)";
// The file form of WORDS: the one backslash in the shell's `'\''` is doubled to `'\\''` inside the
// quoted value, while spaces and single quotes are written as they are.
const std::string WORDS_IN_FILE =
    R"('/home/deck/Morvane Nightly/it'\\''s/morvane-nightly-updater' --user-state launch RE2 --)";

using testing::apps_block;

// The apps block with RE2's entry ending in `re2_option` (its launch option line), after another game's.
std::string apps_with_re2(const std::optional<std::string>& re2_option = std::nullopt)
{
    // RE2's entry holds a nested cloud block, so in every file built here a launch option line
    // sits after that block's closing brace, as the entry's last line.
    std::vector<std::string> re2{R"("LastPlayed"~~"1700000000")", R"("cloud")", "{",
                                 R"(~"last_sync_state"~~"synchronized")", "}"};
    if (re2_option) {
        re2.push_back(*re2_option);
    }
    // The other game's entry comes first and keeps its own LaunchOptions value in both the before
    // and after text, so only RE2's value may differ between them.
    return apps_block({{"952060", {R"("LastPlayed"~~"1690000000")", R"("LaunchOptions"~~"-novid")"}}, {"883710", re2}});
}

// The value goes in as given, so callers pass it in the file's escaped form, `\"` for a quote and
// `\\` for a backslash, as the EscapedQuotesAndBackslashes row does.
std::string re2_option(std::string_view value)
{
    return "\"LaunchOptions\"~~\"" + std::string(value) + "\"";
}

// RE2 has no entry here; AppMissing expects one to be added after this entry, holding only the
// launch option line.
const std::string OTHER_APP_ONLY = apps_block({{"952060", {R"("LastPlayed"~~"1690000000")"}}});

struct OptionCase {
    const char* name;
    std::string before;        // the Steam block's end before the change
    std::string after;         // ... after the words went in
    std::string after_removal; // ... after they came out again; empty: as before
    // GoogleTest prints a parameter through PrintTo, so a failing row shows its name instead of
    // its whole file text.
    friend void PrintTo(const OptionCase& row, std::ostream* out) { *out << row.name; }
};

// Combine runs each row twice, with LF and with CRLF line ends, and the expected files use the
// same line end as the input.
class LocalconfigOptionTest : public ::testing::TestWithParam<std::tuple<OptionCase, std::string>> {};

TEST_P(LocalconfigOptionTest, ChangesOnlyTheOneValueAndTakesItBackExactly)
{
    const auto& [row, line_end] = GetParam();
    const std::string before = localconfig_file(row.before, line_end);

    // The empty record means nothing was added before; the record this call returns is passed to
    // the later add and remove calls.
    const LocalconfigChange added = add_launch_option_words(before, "883710", WORDS, "RE2", {});
    ASSERT_TRUE(added.changed);
    EXPECT_EQ(added.text, localconfig_file(row.after, line_end));

    // Given the first add's record, the words already in place are recognised, so the second add
    // leaves the text byte for byte the same.
    const LocalconfigChange again = add_launch_option_words(added.text, "883710", WORDS, "RE2", added.record);
    EXPECT_FALSE(again.changed) << "applying twice changes nothing";
    EXPECT_EQ(again.text, added.text);

    const LocalconfigChange removed = remove_launch_option_words(added.text, "883710", "RE2", added.record);
    EXPECT_TRUE(removed.changed);
    // An empty after_removal means the original file comes back exactly, with no LaunchOptions
    // line where there was none. OlderUpdaterLineIsReplaced instead ends with "%command% -novid",
    // since the older updater's words are taken out and not put back.
    EXPECT_EQ(removed.text, row.after_removal.empty() ? before : localconfig_file(row.after_removal, line_end));
    EXPECT_FALSE(remove_launch_option_words(removed.text, "883710", "RE2", added.record).changed);
}

// The words go right before %command%, so "PROTON_LOG=1 DXVK_HUD=fps gamemoderun %command% -novid"
// keeps everything in front of them and after them. An option with no %command%, such as "-novid
// -dx11", gets "<words> %command% " in front, so its words become arguments. A missing RE2 entry
// or apps block is created, and lowercase "launchoptions" under "Apps" is matched and kept in that
// case.
INSTANTIATE_TEST_SUITE_P(
    Files, LocalconfigOptionTest,
    ::testing::Combine(
        ::testing::Values(
            OptionCase{"NoLaunchOption", apps_with_re2(), apps_with_re2(re2_option(WORDS_IN_FILE + " %command%")), ""},
            OptionCase{"EmptyLaunchOption", apps_with_re2(re2_option("")),
                       apps_with_re2(re2_option(WORDS_IN_FILE + " %command%")), ""},
            OptionCase{"OptionWithCommand", apps_with_re2(re2_option(R"(WINEDLLOVERRIDES=\"dinput8=n,b\" %command%)")),
                       apps_with_re2(re2_option(R"(WINEDLLOVERRIDES=\"dinput8=n,b\" )" + WORDS_IN_FILE + " %command%")),
                       ""},
            OptionCase{"AssignmentsStayInFront",
                       apps_with_re2(re2_option("PROTON_LOG=1 DXVK_HUD=fps gamemoderun %command% -novid")),
                       apps_with_re2(re2_option("PROTON_LOG=1 DXVK_HUD=fps gamemoderun " + WORDS_IN_FILE +
                                                " %command% -novid")),
                       ""},
            OptionCase{"OptionWithoutCommandIsPassedOn", apps_with_re2(re2_option("-novid -dx11")),
                       apps_with_re2(re2_option(WORDS_IN_FILE + " %command% -novid -dx11")), ""},
            OptionCase{"EscapedQuotesAndBackslashes",
                       apps_with_re2(re2_option(R"(SAVES=\"C:\\Users\\deck\\RE2 \\\"saves\\\"\" %command%)")),
                       apps_with_re2(re2_option(R"(SAVES=\"C:\\Users\\deck\\RE2 \\\"saves\\\"\" )" + WORDS_IN_FILE +
                                                " %command%")),
                       ""},
            OptionCase{
                "OlderUpdaterLineIsReplaced",
                apps_with_re2(re2_option(
                    "/home/deck/morvane-0.9/morvane-nightly-updater --user-state launch re2 -- %command% -novid")),
                apps_with_re2(re2_option(WORDS_IN_FILE + " %command% -novid")),
                apps_with_re2(re2_option("%command% -novid"))},
            OptionCase{
                "KeysInAnotherLetterCase", apps_block({{"883710", {R"("launchoptions"~~"-novid")"}}}, "Apps"),
                apps_block({{"883710", {R"("launchoptions"~~")" + WORDS_IN_FILE + R"( %command% -novid")"}}}, "Apps"),
                ""},
            OptionCase{"AppMissing", OTHER_APP_ONLY,
                       apps_block({{"952060", {R"("LastPlayed"~~"1690000000")"}},
                                   {"883710", {re2_option(WORDS_IN_FILE + " %command%")}}}),
                       ""},
            OptionCase{"AppsMissing", "", apps_block({{"883710", {re2_option(WORDS_IN_FILE + " %command%")}}}), ""}),
        ::testing::Values("\n", "\r\n")),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores, so the line end is shown as a
        // suffix, as in NoLaunchOption_CRLF.
        return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) == "\n" ? "_LF" : "_CRLF");
    });

// Whatever Steam made of the file since, the words come out and what the player wrote stays.
TEST(LocalconfigOptionTest, WithoutTheRecordTheWordsComeOutAndCommandStays)
{
    // The file is built by hand, so removal gets an empty record. RE2's words and the space after
    // them go, leaving "%command% -novid", since the text from before any add is not known here.
    const std::string added = localconfig_file(apps_with_re2(re2_option(WORDS_IN_FILE + " %command% -novid")), "\n");
    EXPECT_EQ(remove_launch_option_words(added, "883710", "RE2", {}).text,
              localconfig_file(apps_with_re2(re2_option("%command% -novid")), "\n"));
}

TEST(LocalconfigOptionTest, OnlyTheGamesOwnWordsAreTakenOut)
{
    // These updater words name RE3, so a removal for RE2 without a record leaves them in place and
    // reports no change.
    const std::string re3_words = "/opt/m/morvane-nightly-updater --user-state launch RE3 -- %command%";
    const std::string text = localconfig_file(apps_with_re2(re2_option(re3_words)), "\n");
    EXPECT_FALSE(remove_launch_option_words(text, "883710", "RE2", {}).changed);
}

struct RefusedCase {
    const char* name;
    std::string text;
    std::string reason;
    friend void PrintTo(const RefusedCase& row, std::ostream* out) { *out << row.name; }
};

class LocalconfigRefusedTest : public ::testing::TestWithParam<RefusedCase> {};

// A file not of the client's form, or a launch option the words cannot be put into and taken out of
// again exactly, is left alone with the reason.
TEST_P(LocalconfigRefusedTest, SaysWhy)
{
    try {
        add_launch_option_words(GetParam().text, "883710", WORDS, "RE2", {});
        FAIL() << "the change was made";
    } catch (const UserError& error) {
        // The whole message is compared, so rewording a reason makes its row fail.
        EXPECT_EQ(std::string(error.what()), GetParam().reason);
    }
}

// Unclosed drops the last two bytes of an otherwise complete file, and LoneCarriageReturn puts a
// \r inside a value of an LF file. The last two rows hold options the words cannot go into
// reversibly: a backslash right before %command%, and %command% inside a quoted shell string.
INSTANTIATE_TEST_SUITE_P(
    Files, LocalconfigRefusedTest,
    ::testing::Values(
        RefusedCase{"NoStore", client_text("\"InstallConfigStore\"\n{\n}\n", "\n"),
                    "it has no UserLocalConfigStore block"},
        RefusedCase{"Unquoted", client_text("\"UserLocalConfigStore\"\n{\n~Software {}\n}\n", "\n"),
                    "byte 26 is outside any quotes"},
        RefusedCase{"Unclosed", localconfig_file("", "\n").substr(0, localconfig_file("", "\n").size() - 2),
                    "a block is not closed"},
        RefusedCase{"AppsIsAValue", localconfig_file("~~~~\"apps\"~~\"none\"\n", "\n"),
                    "its apps entry is a value, not a block"},
        RefusedCase{"LoneCarriageReturn", localconfig_file(apps_with_re2(re2_option("-novid\r")), "\n"),
                    "it holds a carriage return that ends no line"},
        RefusedCase{"BackslashBeforeTheCommand", localconfig_file(apps_with_re2(re2_option(R"(\%command%)")), "\n"),
                    "its launch option has a backslash escape where the change would go"},
        RefusedCase{"CommandInsideQuotes",
                    localconfig_file(apps_with_re2(re2_option("bash -c 'exec %command%'")), "\n"),
                    "its launch option could not be changed so that the change can be taken back exactly"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace morvane
