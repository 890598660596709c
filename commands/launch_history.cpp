#include "commands/launch_history.h"

#include <algorithm>
#include <array>

#include "core/records/event_log.h"
#include "core/records/event_log_reader.h"

namespace morvane {

namespace {

constexpr std::array<std::string_view, 4> LAUNCH_RESULTS = {"updated", "nothing_new", "not_updated", "cancelled"};

std::optional<std::string> field(const LoggedEvent& event, const std::string& name)
{
    const auto found = event.fields.find(name);
    return found == event.fields.end() ? std::nullopt : std::optional(found->second);
}

bool is_launch_result(const LoggedEvent& event)
{
    const auto result = event.fields.find("result");
    return result != event.fields.end() &&
           std::find(LAUNCH_RESULTS.begin(), LAUNCH_RESULTS.end(), result->second) != LAUNCH_RESULTS.end();
}

} // namespace

std::map<std::string, LastLaunch> read_last_launches(const std::filesystem::path& event_log)
{
    std::map<std::string, LastLaunch> launches;
    for (const auto& [key, event] : read_newest_events(event_log, "launch", is_launch_result)) {
        LastLaunch launch{event.time, event.fields.at("result"), std::nullopt, field(event, "release")};
        if (!launch.updated()) {
            launch.reason = field(event, "reason");
        }
        launches.emplace(key, std::move(launch));
    }
    return launches;
}

std::string last_launch_sentence(const LastLaunch& launch)
{
    std::string sentence = "Last launch " + format_event_timestamp(launch.time) + ": ";
    if (launch.updated()) {
        return sentence + "updated" + (launch.release ? " to " + *launch.release : std::string()) + ".";
    }
    if (launch.result == "cancelled") {
        sentence += "cancelled";
    } else if (launch.result == "nothing_new") {
        sentence += "no new nightly package";
    } else {
        sentence += "not updated";
    }
    return sentence + (launch.reason ? ": " + *launch.reason : std::string("."));
}

} // namespace morvane
