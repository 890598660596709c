/*
 * Tests the limiter on release checks. It keeps a history of check times under a key in a state
 * object and allows at most two checks within an hour. The wait runs until an hour after the
 * second newest kept check. Reading a history drops entries that are not numbers, are not positive
 * or lie more than a minute ahead, and sorts the rest ascending. Pruning also drops entries more
 * than an hour old and writes the result back; a query alone stores an empty history where none
 * existed.
 */
#include "core/records/check_limiter.h"

#include <gtest/gtest.h>

namespace morvane {
namespace {

// A fixed base time keeps every case independent of the real clock.
constexpr double T = 1'765'000'000.0;

Json state_with_history(Json history, std::string_view key = RELEASE_CHECK_HISTORY)
{
    Json state = Json::object();
    state[std::string(key)] = std::move(history);
    return state;
}

struct WordingCase {
    long seconds;
    const char* text;
};

class RemainingTimeWording : public ::testing::TestWithParam<WordingCase> {};

TEST_P(RemainingTimeWording, WordsTheWait)
{
    EXPECT_EQ(format_remaining_time(GetParam().seconds), GetParam().text);
}

// Minutes are never rolled into hours, so 3660 seconds is "61 minutes", and a count of one takes
// the singular.
INSTANTIATE_TEST_SUITE_P(Cases, RemainingTimeWording,
                         ::testing::Values(WordingCase{1, "1 second"}, WordingCase{59, "59 seconds"},
                                           WordingCase{60, "1 minute"}, WordingCase{61, "1 minute 1 second"},
                                           WordingCase{125, "2 minutes 5 seconds"}, WordingCase{3600, "60 minutes"},
                                           WordingCase{3659, "60 minutes 59 seconds"},
                                           WordingCase{2600, "43 minutes 20 seconds"},
                                           WordingCase{3660, "61 minutes"}));

struct WaitCase {
    const char* name;
    Json history;
    double now;
    long wait;
};

class RemainingWait : public ::testing::TestWithParam<WaitCase> {};

TEST_P(RemainingWait, CountsTheSecondNewestCheck)
{
    Json state = state_with_history(GetParam().history);
    EXPECT_EQ(get_release_check_remaining_seconds(state, RELEASE_CHECK_HISTORY, GetParam().now), GetParam().wait);
}

// TwoChecksRefused: the second newest check is T, so the window ends at T+3600 and from T+1000 the
// wait is 2600. ThreeChecks: the second newest is T+600, so T+4200 minus T+1000 gives 3200.
// UnderOneSecondAllows: 0.6 seconds left counts as no wait. FutureWithinAMinute: two checks at
// T+60 give 3660. FurtherFuture: T+61 is dropped, leaving a single check and no wait.
INSTANTIATE_TEST_SUITE_P(
    Cases, RemainingWait,
    ::testing::Values(WaitCase{"Empty", Json::array(), T, 0}, WaitCase{"OneCheck", Json::array({T}), T + 10, 0},
                      WaitCase{"TwoChecksRefused", Json::array({T, T + 600}), T + 1000, 2600},
                      WaitCase{"OlderCheckLeftTheWindow", Json::array({T, T + 600}), T + 3600, 0},
                      WaitCase{"UnderOneSecondAllows", Json::array({T, T + 600}), T + 3599.4, 0},
                      WaitCase{"ThreeChecksUseTheSecondNewest", Json::array({T + 900, T, T + 600}), T + 1000, 3200},
                      WaitCase{"NumericTextsCount", Json::array({std::to_string(T), " 1765000600.5 "}), T + 1000, 2600},
                      WaitCase{"FutureWithinAMinuteCounts", Json::array({T + 60, T + 60}), T, 3660},
                      WaitCase{"FurtherFutureDropped", Json::array({T + 61, T}), T, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CheckHistory, PruningStoresACleanAscendingList)
{
    // Reading drops null, the object, "soon", -4 and 0, and sorts what is left. Pruning at T+10
    // then also drops T-3600, which is 3610 seconds old.
    Json state = state_with_history(Json::array({T + 5, nullptr, Json::object(), "soon", -4, 0, T - 3600, T + 1}));
    state["other"] = "kept";
    EXPECT_EQ(get_check_history(state, RELEASE_CHECK_HISTORY, T + 10), (std::vector<double>{T - 3600, T + 1, T + 5}));
    prune_check_history(state, RELEASE_CHECK_HISTORY, T + 10);
    EXPECT_EQ(state[std::string(RELEASE_CHECK_HISTORY)], Json::array({T + 1, T + 5}));
    EXPECT_EQ(state["other"], "kept");
}

TEST(CheckHistory, AQueryStoresAnEmptyHistoryWhenNoneExisted)
{
    Json state = Json::object();
    // A query on a state without a history gives no wait and stores an empty array under the key.
    EXPECT_EQ(get_release_check_remaining_seconds(state, RELEASE_CHECK_HISTORY, T), 0);
    EXPECT_EQ(state[std::string(RELEASE_CHECK_HISTORY)], Json::array());
}

TEST(CheckHistory, RecordingKeepsOrderAndFeedsApart)
{
    Json state = Json::object();
    // Checks recorded out of order, T+100 and then T+50, are stored ascending.
    record_release_check(state, RELEASE_CHECK_HISTORY, T + 100, T + 100);
    record_release_check(state, RELEASE_CHECK_HISTORY, T + 50, T + 100);
    EXPECT_EQ(state[std::string(RELEASE_CHECK_HISTORY)], Json::array({T + 50, T + 100}));
    EXPECT_GT(get_release_check_remaining_seconds(state, RELEASE_CHECK_HISTORY, T + 200), 0);
    // The FENNICK history is separate, so checks under the release key do not delay it.
    EXPECT_EQ(get_release_check_remaining_seconds(state, FENNICK_RELEASE_CHECK_HISTORY, T + 200), 0);

    // Without a given time, the current time passed last is what gets recorded.
    record_release_check(state, FENNICK_RELEASE_CHECK_HISTORY, std::nullopt, T + 300);
    EXPECT_EQ(state[std::string(FENNICK_RELEASE_CHECK_HISTORY)], Json::array({T + 300}));
}

} // namespace
} // namespace morvane
