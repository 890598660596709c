// The persisted event log: one plain-text line per event, appended to a file in the working directory.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/catalogue.h"
#include "core/clock.h"
#include "core/json/json_document.h"

namespace morvane {

// Local time of `ts` as "%Y-%m-%d %H:%M:%S".
std::string format_event_timestamp(double ts = unix_time_now());

// The line of one event, without its line break. `details` is an object (one "name=value" field per
// member, sorted by name, null and "" skipped), a text (one field), or null (no field). A line break in
// any of them becomes a space, so the event stays one line.
std::string build_event_line(std::string_view action, std::string_view game_key, const Json& details, double ts);

// Appends the event's line to the log file in one write, ending it with the platform's line break.
// Throws what append_to_regular_file throws: the log is never waited on, and every failure names
// its real cause.
void append_event_log(std::string_view action, std::string_view game_key = {}, const Json& details = nullptr,
                      std::optional<double> ts = std::nullopt, const std::filesystem::path& file = EVENT_LOG_FILE);

} // namespace morvane
