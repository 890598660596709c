// Reading the event log back: the fields of a line as the writer makes them, and the newest event of an
// action for each game, read from the file's end.
#include "core/records/event_log_reader.h"

#include <cstdlib>
#include <ctime>

#include <gtest/gtest.h>

#include "core/records/event_log.h"
#include "tests/core/records/utc_local_time.h"
#include "tests/support/temp_dir.h"

namespace morvane {
namespace {

using testing::TempDir;

// Local time is UTC here, so times can be compared as numbers.
class EventLogReader : public ::testing::Test {
protected:
    // Runs once before the suite so that parsed times are seconds since the epoch; "1970-01-02
    // 00:00:01", for example, gives 86401.
    static void SetUpTestSuite() { testing::use_utc_as_local_time(); }
};

using Fields = std::map<std::string, std::string>;

struct LineCase {
    const char* name;
    std::string line;
    std::optional<LoggedEvent> expected;
    friend void PrintTo(const LineCase& row, std::ostream* out) { *out << row.name; }
};

class EventLineReading : public EventLogReader, public ::testing::WithParamInterface<LineCase> {};

TEST_P(EventLineReading, GivesTheWrittenFields)
{
    const std::optional<LoggedEvent> event = parse_event_line(GetParam().line);
    // Whether a line parses must match the case first; the fields are compared only when both
    // sides hold an event.
    ASSERT_EQ(event.has_value(), GetParam().expected.has_value());
    if (event) {
        EXPECT_EQ(event->time, GetParam().expected->time);
        EXPECT_EQ(event->action, GetParam().expected->action);
        EXPECT_EQ(event->game_key, GetParam().expected->game_key);
        EXPECT_EQ(event->fields, GetParam().expected->fields);
    }
}

// A value may hold both the separator and "=". The reason keeps "HTTP | 404 | x=y" whole, and only
// the first "=" splits a field, giving release "a=b". A third part holding "=" is read as a field,
// not as a game. These lines are refused: a game key the reader does not accept (RE5 here),
// details that are not key=value, a date with no such day, a date field of one digit, a time
// without brackets, and a line with no action.
INSTANTIATE_TEST_SUITE_P(
    Lines, EventLineReading,
    ::testing::Values(
        LineCase{"Launch",
                 "[1970-01-02 00:00:01] | launch | RE2 | reason=GitHub did not answer in time. | result=not_updated",
                 LoggedEvent{86401, "launch", "RE2",
                             Fields{{"reason", "GitHub did not answer in time."}, {"result", "not_updated"}}}},
        LineCase{"ActionOnly", "[1970-01-01 00:01:00] | check", LoggedEvent{60, "check", "", {}}},
        LineCase{"FieldsWithoutGame", "[1970-01-01 00:00:00] | check | a=1 | b=",
                 LoggedEvent{0, "check", "", Fields{{"a", "1"}, {"b", ""}}}},
        LineCase{"SeparatorInAValue",
                 "[1970-01-01 00:00:00] | launch | RE4 | reason=HTTP | 404 | x=y | release=n-7 | result=cancelled",
                 LoggedEvent{0, "launch", "RE4",
                             Fields{{"reason", "HTTP | 404 | x=y"}, {"release", "n-7"}, {"result", "cancelled"}}}},
        LineCase{"EqualsInAValue", "[1970-01-01 00:00:00] | install | RE9 | release=a=b",
                 LoggedEvent{0, "install", "RE9", Fields{{"release", "a=b"}}}},
        LineCase{"UnknownGameIsNoField", "[1970-01-01 00:00:00] | launch | RE5 | result=updated", std::nullopt},
        LineCase{"TextDetails", "[1970-01-01 00:00:00] | install | RE7 | plain words", std::nullopt},
        LineCase{"NoSuchDay", "[2026-02-31 00:00:00] | launch | RE2 | result=updated", std::nullopt},
        LineCase{"ShortDate", "[2026-2-03 00:00:00] | launch | RE2 | result=updated", std::nullopt},
        LineCase{"NoBrackets", "2026-02-03 00:00:00 | launch | RE2 | result=updated", std::nullopt},
        LineCase{"NoAction", "[1970-01-01 00:00:00]", std::nullopt}, LineCase{"Empty", "", std::nullopt},
        LineCase{"CutShort", "[1970-01-01 00:0", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EventLogReader, ReadsBackWhatTheWriterWrites)
{
    const Json details{{"result", "not_updated"}, {"reason", "Line one.\nLine two | more."}, {"release", "nightly-9"}};
    // The writer's time of 1700000000.5 comes back as 1700000000, because the bracketed time holds
    // whole seconds only.
    const std::optional<LoggedEvent> event = parse_event_line(build_event_line("launch", "RE8", details, 1700000000.5));
    ASSERT_TRUE(event.has_value());
    EXPECT_EQ(event->time, 1700000000);
    EXPECT_EQ(event->game_key, "RE8");
    // The newline in the reason comes back as a space while the separator survives, and the map
    // comparison ignores the order the fields were written in.
    EXPECT_EQ(event->fields,
              (Fields{{"reason", "Line one. Line two | more."}, {"release", "nightly-9"}, {"result", "not_updated"}}));
}

class NewestEvents : public EventLogReader, public ::testing::WithParamInterface<std::size_t> {};

// The last line of each game wins; lines of other actions, foreign lines and refused lines are passed
// over, whichever block size the file is read in.
TEST_P(NewestEvents, TheLastAcceptedLineOfEachGameWins)
{
    TempDir tmp;
    // RE2's newest accepted launch is at 3. The check line is another action, and the line at
    // "00:00:0" holds a byte that is not a digit. RE4's result is refused by the filter below. The
    // RE9 line has no result field and no final newline. RE3's line ends in \r\n and must still be
    // read.
    const auto file = tmp.write_file("events.log", "[1970-01-01 00:00:01] | launch | RE2 | result=updated\n"
                                                   "[1970-01-01 00:00:02] | launch | RE3 | result=updated\r\n"
                                                   "[1970-01-01 00:00:03] | launch | RE2 | result=nothing_new\n"
                                                   "[1970-01-01 00:00:04] | launch | RE4 | result=refused\n"
                                                   "[1970-01-01 00:00:05] | check | RE2 | result=update_available\n"
                                                   "[1970-01-01 00:00:0\xff] | launch | RE2 | result=updated\n"
                                                   "something else entirely\n"
                                                   "[1970-01-01 00:00:06] | launch | RE9");
    const auto newest = read_newest_events(
        file, "launch",
        [](const LoggedEvent& event) {
            // Only events that have a result, and whose result is not "refused", are accepted.
            return event.fields.count("result") != 0 && event.fields.at("result") != "refused";
        },
        GetParam());
    std::map<std::string, double> times;
    for (const auto& [key, event] : newest) {
        EXPECT_EQ(key, event.game_key);
        times[key] = event.time;
    }
    EXPECT_EQ(times, (std::map<std::string, double>{{"RE2", 3}, {"RE3", 2}}));
}

// Block sizes from one byte to 64 KiB cut the lines across block boundaries at many different
// points.
INSTANTIATE_TEST_SUITE_P(BlockSizes, NewestEvents, ::testing::Values(1, 7, 64, 1 << 16));

TEST_F(EventLogReader, ALineTooLongToBeAnEventIsPassedOver)
{
    TempDir tmp;
    // The reason alone is LONGEST_EVENT_LINE characters, so the second line is over the limit. It
    // is skipped, and the line at time 1 stays RE3's newest.
    const auto file =
        tmp.write_file("events.log", "[1970-01-01 00:00:01] | launch | RE3 | result=updated\n"
                                     "[1970-01-01 00:00:02] | launch | RE3 | reason=" +
                                         std::string(LONGEST_EVENT_LINE, 'x') + " | result=not_updated\n");
    const auto newest = read_newest_events(file, "launch");
    ASSERT_EQ(newest.count("RE3"), 1U);
    EXPECT_EQ(newest.at("RE3").time, 1);
}

TEST_F(EventLogReader, AMissingLogHasNoEvents)
{
    TempDir tmp;
    // A log file that does not exist gives an empty map rather than an error.
    EXPECT_TRUE(read_newest_events(tmp / "events.log", "launch").empty());
}

} // namespace
} // namespace morvane
