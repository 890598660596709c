/*
 * Reads the newest "launch" event line of each game from the event log into LastLaunch records,
 * and turns one record into the sentence a player reads. read_last_launches has the log reader
 * keep only lines whose result text parses. Every record it returns therefore has a known result.
 * last_launch_sentence then depends only on that result and on the optional release and reason.
 */
#include "commands/launch_history.h"

#include "core/records/event_log.h"
#include "core/records/event_log_reader.h"

namespace morvane {

namespace {

std::optional<std::string> field(const LoggedEvent& event, const std::string& name)
{
    const auto found = event.fields.find(name);
    return found == event.fields.end() ? std::nullopt : std::optional(found->second);
}

std::optional<LaunchResult> result_of(const LoggedEvent& event)
{
    const auto result = event.fields.find("result");
    return result == event.fields.end() ? std::nullopt : launch_result_of(result->second);
}

} // namespace

std::map<std::string, LastLaunch> read_last_launches(const std::filesystem::path& event_log)
{
    std::map<std::string, LastLaunch> launches;
    // This filter is what lets the loop below dereference result_of without checking it: every
    // event it is given passed this test.
    const auto has_result = [](const LoggedEvent& event) { return result_of(event).has_value(); };
    for (const auto& [key, event] : read_newest_events(event_log, "launch", has_result)) {
        LastLaunch launch{event.time, *result_of(event), std::nullopt, field(event, "release")};
        // The reason is kept only for launches that did not update. An updated line's reason field
        // is ignored even when present.
        if (!launch.updated()) {
            launch.reason = field(event, "reason");
        }
        // emplace does not overwrite, so if a key came back twice the first record for it would
        // stay.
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
    if (launch.result == LaunchResult::Cancelled) {
        sentence += "cancelled";
    } else if (launch.result == LaunchResult::NothingNew) {
        sentence += "no new nightly package";
    } else {
        sentence += "not updated";
    }
    // With reason "GitHub did not answer in time." a NotUpdated launch ends "...: not updated:
    // GitHub did not answer in time.". Without a reason it ends "not updated.".
    return sentence + (launch.reason ? ": " + *launch.reason : std::string("."));
}

} // namespace morvane
