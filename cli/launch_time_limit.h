// How long a launch may take before the game starts, and how much of it is left for rolling back.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace morvane {

// The game starts no later than this after the launch began.
inline constexpr std::chrono::seconds LAUNCH_TIME_LIMIT{90};
// Nothing that would need undoing runs on this close to the limit: a download still running is stopped
// then, and an install starts only when expected to end before, leaving this time to roll it back.
inline constexpr std::chrono::seconds ROLLBACK_RESERVE{15};

// A shorter limit for tests, in whole seconds.
inline constexpr const char* LAUNCH_TIME_LIMIT_VARIABLE = "MORVANE_LAUNCH_TIME_LIMIT";

struct LaunchTimeLimit {
    std::chrono::milliseconds limit = LAUNCH_TIME_LIMIT;
    std::chrono::milliseconds rollback_reserve = ROLLBACK_RESERVE; // scaled with the limit
    std::optional<std::string> warning;                            // a value that was not taken, and why
};

// The limit `value` (the variable's, or null when unset) gives: whole seconds from 1 to
// LAUNCH_TIME_LIMIT. Anything else keeps LAUNCH_TIME_LIMIT, with a warning.
LaunchTimeLimit launch_time_limit(const char* value);

} // namespace morvane
