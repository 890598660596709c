// The launch's time limit as MORVANE_LAUNCH_TIME_LIMIT sets it: never past 90 seconds.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "cli/launch_time_limit.h"

using namespace morvane;
using namespace std::chrono_literals;

namespace {

// One row per value of the variable: `value` is passed as read (nullptr for unset), and `limit`,
// `reserve` and `warned` are what the call must give back.
struct LimitCase {
    const char* name;
    const char* value;
    std::chrono::milliseconds limit;
    std::chrono::milliseconds reserve;
    bool warned;
    friend void PrintTo(const LimitCase& row, std::ostream* out) { *out << row.name; }
};

class LaunchTimeLimitTest : public ::testing::TestWithParam<LimitCase> {};

TEST_P(LaunchTimeLimitTest, TakesWholeSecondsUpToTheLimit)
{
    // The rows fit a reserve of a sixth of the limit, rounded down to milliseconds: "10" gives
    // 10000 / 6 = 1666 ms, "6" gives 1 s and "90" gives 15 s.
    const LaunchTimeLimit limit = launch_time_limit(GetParam().value);
    EXPECT_EQ(limit.limit, GetParam().limit);
    EXPECT_EQ(limit.rollback_reserve, GetParam().reserve);
    EXPECT_EQ(limit.warning.has_value(), GetParam().warned);
}

// A value that is not a whole number from 1 to 90 falls back to 90 s with a warning; an unset or
// empty variable falls back without one.
INSTANTIATE_TEST_SUITE_P(
    Cases, LaunchTimeLimitTest,
    ::testing::Values(LimitCase{"Unset", nullptr, 90s, 15s, false}, LimitCase{"Empty", "", 90s, 15s, false},
                      LimitCase{"Shorter", "6", 6s, 1s, false}, LimitCase{"ReserveScales", "10", 10s, 1666ms, false},
                      LimitCase{"Longest", "90", 90s, 15s, false}, LimitCase{"Longer", "91", 90s, 15s, true},
                      LimitCase{"Zero", "0", 90s, 15s, true}, LimitCase{"Negative", "-5", 90s, 15s, true},
                      LimitCase{"Fraction", "2.5", 90s, 15s, true}, LimitCase{"Words", "ten", 90s, 15s, true}),
    [](const auto& info) { return info.param.name; });

} // namespace
