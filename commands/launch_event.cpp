#include "commands/launch_event.h"

#include "commands/event_line.h"

namespace morvane {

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

std::optional<LaunchResult> launch_result_of(std::string_view text)
{
    for (const LaunchResult result :
         {LaunchResult::Updated, LaunchResult::NothingNew, LaunchResult::NotUpdated, LaunchResult::Cancelled}) {
        if (launch_result_text(result) == text) {
            return result;
        }
    }
    return std::nullopt;
}

std::optional<std::string> append_launch_event(std::string_view game_key, const LaunchEvent& event)
{
    // A sentence of several lines, such as a failure that lists files, stays on the event's one line: the
    // event log's writer makes each line break a space.
    return append_event_line_or_warning("launch", game_key,
                                        Json{{"reason", event.reason},
                                             {"recovered", event.recovered},
                                             {"release", event.release},
                                             {"result", std::string(launch_result_text(event.result))}});
}

} // namespace morvane
