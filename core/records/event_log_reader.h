// Reading the event log back: the event one line records, and the newest event of an action for each game.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace morvane {

struct LoggedEvent {
    double time = 0; // Unix seconds of the line's local time
    std::string action;
    std::string game_key;                      // a catalogue key, or empty when the line names no game
    std::map<std::string, std::string> fields; // the "name=value" details
};

// Lines longer than this are no events (the writer's longest are a few hundred bytes) and are not read.
inline constexpr std::size_t LONGEST_EVENT_LINE = 1 << 20;

// The event of one line (without its line break), or none when it is not a line of the writer's form:
// a bracketed local time that names a moment, an action, an optional game key, then "name=value" details
// (names of small letters, digits and "_"). Values are not escaped, so a value holding " | " is read
// whole unless the text after it looks like a field whose name sorts before the next field's; the fields
// are taken from the line's end, so the last ones (a launch's "result") are always the written ones. A
// line whose details are a plain text gives none.
std::optional<LoggedEvent> parse_event_line(std::string_view line);

// The newest event of `action` for each game in the log file, by game key: the last such line in the file
// that `accept` takes (every one without `accept`). The file is read from its end in blocks of
// `block_size` bytes, only as far as the newest event of every game needs. Lines that are not events, or
// that `accept` refuses, are passed over; a missing or unreadable file gives what was read of it. Never
// throws beyond what `accept` throws.
std::map<std::string, LoggedEvent> read_newest_events(const std::filesystem::path& file, std::string_view action,
                                                      const std::function<bool(const LoggedEvent&)>& accept = {},
                                                      std::size_t block_size = 1 << 16);

} // namespace morvane
