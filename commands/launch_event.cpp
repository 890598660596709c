#include "commands/launch_event.h"

#include <algorithm>

#include "commands/event_line.h"

namespace morvane {

namespace {

// A sentence of several lines, such as a failure that lists files, as one line of the log.
std::string one_line(std::string text)
{
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    return text;
}

} // namespace

std::string_view launch_result_text(LaunchResult result)
{
    switch (result) {
    case LaunchResult::Updated:
        return "updated";
    case LaunchResult::NothingNew:
        return "nothing_new";
    case LaunchResult::NotUpdated:
        return "not_updated";
    case LaunchResult::Cancelled:
        return "cancelled";
    }
    return "not_updated";
}

std::optional<std::string> append_launch_event(std::string_view game_key, const LaunchEvent& event)
{
    return append_event_line_or_warning("launch", game_key,
                                        Json{{"reason", one_line(event.reason)},
                                             {"recovered", one_line(event.recovered)},
                                             {"release", event.release},
                                             {"result", std::string(launch_result_text(event.result))}});
}

} // namespace morvane
