/*
 * Checks how an event line is built from its action, game key, details and time, and how lines are
 * appended to a log file. The suite sets UTC before any test so that each expected timestamp can
 * be written out whole.
 */
#include "core/event_log.h"

#include <cstdlib>
#include <ctime>
#include <regex>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace morvane {
namespace {

using testing::TempDir;

// Local time is UTC here so lines can be compared whole.
class EventLog : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // tzset makes the C library reread TZ; the variable stays set for the rest of the process.
        setenv("TZ", "UTC", 1);
        tzset();
    }
};

struct LineCase {
    const char* name;
    const char* game_key;
    Json details;
    const char* expected;
};

class EventLine : public EventLog, public ::testing::WithParamInterface<LineCase> {};

TEST_P(EventLine, JoinsTheFields)
{
    const auto& c = GetParam();
    // 86400.75 seconds after the epoch is one day in, printed to the second as 1970-01-02
    // 00:00:00.
    EXPECT_EQ(build_event_line("install", c.game_key, c.details, 86400.75), c.expected);
}

// An empty game key with null or empty details leaves the action alone; detail keys come sorted,
// null and empty values drop out while 0 stays, non-ASCII text is written as raw UTF-8, and text
// details follow as they are.
INSTANTIATE_TEST_SUITE_P(
    Cases, EventLine,
    ::testing::Values(
        LineCase{"ActionOnly", "", nullptr, "[1970-01-02 00:00:00] | install"},
        LineCase{"EmptyDetailsMap", "", Json::object(), "[1970-01-02 00:00:00] | install"},
        LineCase{"SortedDetails", "RE4",
                 Json{{"result", "success"}, {"asset", "Morvane.zip + VR.zip"}, {"release", "nightly-42"}},
                 "[1970-01-02 00:00:00] | install | RE4 | asset=Morvane.zip + VR.zip | release=nightly-42 | "
                 "result=success"},
        LineCase{"NullAndEmptySkippedZeroKept", "RE2", Json{{"b", nullptr}, {"c", ""}, {"a", 0}},
                 "[1970-01-02 00:00:00] | install | RE2 | a=0"},
        LineCase{"NonAsciiUnescaped", "RE9",
                 Json{{"release", "Gr\xC3\xBC\xC3\x9F"
                                  "e"}},
                 "[1970-01-02 00:00:00] | install | RE9 | release=Gr\xC3\xBC\xC3\x9F"
                 "e"},
        LineCase{"TextDetails", "RE7", Json("plain words"), "[1970-01-02 00:00:00] | install | RE7 | plain words"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EventLog, AppendsOneLinePerEventAndStartsAFreshFileWhenDeleted)
{
    TempDir dir;
    const auto file = dir / "events.log";
    append_event_log("check", "RE2", Json{{"result", "update_available"}}, 0.0, file);
    append_event_log("restore", {}, nullptr, 60.0, file);
    EXPECT_EQ(testing::read_file(file),
              "[1970-01-01 00:00:00] | check | RE2 | result=update_available\n[1970-01-01 00:01:00] | restore\n");

    std::filesystem::remove(file);
    append_event_log("check", {}, nullptr, 0.0, file);
    EXPECT_EQ(testing::read_file(file), "[1970-01-01 00:00:00] | check\n");
}

TEST_F(EventLog, UsesTheCurrentTimeByDefault)
{
    TempDir dir;
    append_event_log("check", {}, nullptr, std::nullopt, dir / "events.log");
    // Only the shape of the line is checked, since the current time varies.
    const std::regex line(R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\] \| check\n)");
    EXPECT_TRUE(std::regex_match(testing::read_file(dir / "events.log"), line));
}

TEST_F(EventLog, RaisesWhenTheFileCannotBeWritten)
{
    TempDir dir;
    // A folder at the log's path makes the write fail.
    dir.make_dir("events.log");
    EXPECT_THROW(append_event_log("check", {}, nullptr, std::nullopt, dir / "events.log"),
                 std::filesystem::filesystem_error);
}

} // namespace
} // namespace morvane
