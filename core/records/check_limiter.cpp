/*
 * Keeps per-key lists of successful check times, as Unix seconds, inside a JSON state object.
 * get_check_history reads and cleans a list. prune_check_history also drops times a full window
 * old and writes the result back. record_release_check and get_release_check_remaining_seconds
 * both prune first, so they rewrite the stored list on each call. format_remaining_time turns a
 * wait into words.
 */
#include "core/records/check_limiter.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include "core/catalogue.h"

namespace morvane {

namespace {

// Times further ahead of the clock than this were recorded before the clock was set back.
constexpr double ALLOWED_FUTURE_SECONDS = 60.0;

// Accepts JSON numbers and numeric texts. A text may have surrounding white space and one leading
// "+", which from_chars alone would reject: " +12.5 " gives 12.5. "12x", "" and non-finite values
// such as "inf" give none.
std::optional<double> as_number(const Json& value)
{
    if (value.is_number()) {
        return value.get<double>();
    }
    if (!value.is_string()) {
        return std::nullopt;
    }
    std::string_view text = value.get_ref<const std::string&>();
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
        text.remove_prefix(1);
    }
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
        text.remove_suffix(1);
    }
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    double number = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), number);
    if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size() || !std::isfinite(number)) {
        return std::nullopt;
    }
    return number;
}

} // namespace

std::vector<double> get_check_history(const Json& state, std::string_view key, double now)
{
    std::vector<double> history;
    // A state that is not an object, or a key that is missing or not an array, gives an empty
    // history.
    if (!state.is_object()) {
        return history;
    }
    const auto stored = state.find(key);
    if (stored == state.end() || !stored->is_array()) {
        return history;
    }
    for (const auto& element : *stored) {
        const auto time = as_number(element);
        if (time && *time > 0 && *time <= now + ALLOWED_FUTURE_SECONDS) {
            history.push_back(*time);
        }
    }
    std::sort(history.begin(), history.end());
    return history;
}

std::vector<double> prune_check_history(Json& state, std::string_view key, double now)
{
    auto history = get_check_history(state, key, now);
    // A time exactly one window old counts as expired, because the test is >=.
    std::erase_if(history, [&](double time) { return now - time >= RELEASE_CHECK_WINDOW_SECONDS; });
    if (!state.is_object()) {
        state = Json::object();
    }
    // Writing back replaces the stored list with the cleaned, sorted one, dropping invalid
    // entries. A non-object state is first replaced by an empty object.
    state[std::string(key)] = history;
    return history;
}

void record_release_check(Json& state, std::string_view key, std::optional<double> ts, double now)
{
    auto history = prune_check_history(state, key, now);
    // `ts` may be older than stored entries, hence the second sort.
    history.push_back(ts.value_or(now));
    std::sort(history.begin(), history.end());
    state[std::string(key)] = history;
}

long get_release_check_remaining_seconds(Json& state, std::string_view key, double now)
{
    const auto history = prune_check_history(state, key, now);
    if (history.size() < static_cast<std::size_t>(RELEASE_CHECKS_PER_WINDOW)) {
        return 0;
    }
    // Takes the oldest of the newest RELEASE_CHECKS_PER_WINDOW times; another check is allowed
    // once it leaves the window. If that count were 2 and the window 3600 s, history [100, 1000]
    // at now 1500 would give 100 + 3600 - 1500 = 2200 s. Fractions are truncated, so 2200.7
    // becomes 2200.
    const double second_newest = history[history.size() - RELEASE_CHECKS_PER_WINDOW];
    const auto wait = static_cast<long>(std::trunc(second_newest + RELEASE_CHECK_WINDOW_SECONDS - now));
    return std::max(wait, 0L);
}

std::string format_remaining_time(long seconds)
{
    // 125 gives "2 minutes 5 seconds", 60 gives "1 minute", and 0 gives "0 seconds".
    const long minutes = seconds / 60;
    const long rest = seconds % 60;
    const auto unit = [](long count, const char* singular) {
        return std::to_string(count) + " " + singular + (count == 1 ? "" : "s");
    };
    if (minutes == 0) {
        return unit(rest, "second");
    }
    if (rest == 0) {
        return unit(minutes, "minute");
    }
    return unit(minutes, "minute") + " " + unit(rest, "second");
}

} // namespace morvane
