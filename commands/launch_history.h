// How each game's last launch went, from the event log's "launch" lines: a player who starts the game
// from Steam sees no terminal, so this is where they learn why a launch did not update it.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "commands/launch_event.h"
#include "core/catalogue.h"

namespace morvane {

struct LastLaunch {
    double time = 0; // Unix seconds
    LaunchResult result = LaunchResult::NotUpdated;
    std::optional<std::string> reason; // why it did not update, when the line says
    std::optional<std::string> release;

    bool updated() const { return result == LaunchResult::Updated; }
};

// The last launch of each game that has one, by game key, from the lines append_launch_event writes;
// launch lines with another result, or that are not lines of the event log's form, are passed over.
std::map<std::string, LastLaunch> read_last_launches(const std::filesystem::path& event_log = EVENT_LOG_FILE);

// "Last launch 2026-01-02 03:04:05: not updated: GitHub did not answer in time." (local time).
std::string last_launch_sentence(const LastLaunch& launch);

} // namespace morvane
