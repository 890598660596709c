// The local limit on release checks: two successful checks per feed in any rolling hour.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/clock.h"
#include "core/json/json_document.h"

namespace morvane {

inline constexpr std::string_view RELEASE_CHECK_HISTORY = "release_check_history";
inline constexpr std::string_view FENNICK_RELEASE_CHECK_HISTORY = "fennick_release_check_history";

// The cleaned history (numbers and numeric texts above 0 and at most 60 s ahead of `now`), ascending.
std::vector<double> get_check_history(const Json& state, std::string_view key = RELEASE_CHECK_HISTORY,
                                      double now = unix_time_now());

// Cleans the history, drops times that have left the window, stores and returns the result.
std::vector<double> prune_check_history(Json& state, std::string_view key = RELEASE_CHECK_HISTORY,
                                        double now = unix_time_now());

// Adds `ts` (default `now`) to the pruned history and stores it.
void record_release_check(Json& state, std::string_view key = RELEASE_CHECK_HISTORY,
                          std::optional<double> ts = std::nullopt, double now = unix_time_now());

// Whole seconds until another check of the feed is allowed; 0 allows one now. Prunes the history.
long get_release_check_remaining_seconds(Json& state, std::string_view key = RELEASE_CHECK_HISTORY,
                                         double now = unix_time_now());

// "1 second", "2 minutes 5 seconds", "60 minutes"...
std::string format_remaining_time(long seconds);

} // namespace morvane
