/*
 * Reads the test override of the launch limit from an environment value, keeping the default
 * limits with a warning when the text is not a plain whole number in range.
 */
#include "cli/launch_time_limit.h"

#include <charconv>
#include <cstring>

namespace morvane {

LaunchTimeLimit launch_time_limit(const char* value)
{
    LaunchTimeLimit limit;
    if (value == nullptr || *value == '\0') {
        return limit;
    }
    long seconds = 0;
    const char* end = value + std::strlen(value);
    const auto [stop, error] = std::from_chars(value, end, seconds);
    // from_chars stopping short of the end rejects text such as "30s" or a trailing space.
    if (error != std::errc() || stop != end || seconds < 1 || seconds > LAUNCH_TIME_LIMIT.count()) {
        limit.warning = std::string(LAUNCH_TIME_LIMIT_VARIABLE) + " must be a whole number of seconds from 1 to " +
                        std::to_string(LAUNCH_TIME_LIMIT.count()) + "; the launch keeps its limit of " +
                        std::to_string(LAUNCH_TIME_LIMIT.count()) + " seconds.";
        return limit;
    }
    limit.limit = std::chrono::seconds(seconds);
    // The reserve keeps its share of the limit: 30 seconds gives 30000 ms * 15 / 90 = 5000 ms.
    limit.rollback_reserve = limit.limit * ROLLBACK_RESERVE.count() / LAUNCH_TIME_LIMIT.count();
    return limit;
}

} // namespace morvane
