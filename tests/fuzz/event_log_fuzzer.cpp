// The event log as status and the window read it back. Invariants: reading the newest launch of each
// game from the file's end, in blocks of any size, finds what reading every line from the start finds;
// and a line the writer builds from any texts reads back with those texts (line breaks made spaces) as
// long as no value holds the field separator.
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>

#include "core/records/event_log.h"
#include "core/records/event_log_reader.h"
#include "fuzz_support.h"

using namespace morvane;

namespace {

bool has_result(const LoggedEvent& event)
{
    return event.fields.count("result") != 0;
}

// The reference: every line from the first, the last of each game kept.
std::map<std::string, LoggedEvent> newest_from_the_start(std::string_view text)
{
    std::map<std::string, LoggedEvent> newest;
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (line.size() > LONGEST_EVENT_LINE) {
            continue;
        }
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        std::optional<LoggedEvent> event = parse_event_line(line);
        if (event && event->action == "launch" && !event->game_key.empty() && has_result(*event)) {
            newest.insert_or_assign(event->game_key, std::move(*event));
        }
    }
    return newest;
}

bool same_events(const std::map<std::string, LoggedEvent>& a, const std::map<std::string, LoggedEvent>& b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (const auto& [key, event] : a) {
        const auto other = b.find(key);
        if (other == b.end() || other->second.time != event.time || other->second.fields != event.fields) {
            return false;
        }
    }
    return true;
}

std::string on_one_line(std::string text)
{
    for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) {
        text.erase(at, 1);
    }
    for (char& c : text) {
        c = c == '\r' || c == '\n' ? ' ' : c;
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // A zone without clock changes: every local time the writer writes then names one moment.
    setenv("TZ", "UTC", 1);
    tzset();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text = fuzz::as_text(data, size);
    const auto file = fuzz::scratch_folder() / "morvane_updater_events.log";
    fuzz::write_file(file, text);
    const std::size_t block_size = size == 0 ? 1 : 1 + data[0] % 32;
    if (!same_events(read_newest_events(file, "launch", has_result, block_size), newest_from_the_start(text))) {
        fuzz::fail("the newest launches read from the end are those read from the start", text);
    }

    // The input's pieces between NUL bytes as the values of a launch line.
    std::map<std::string, std::string> values;
    const char* names[] = {"reason", "recovered", "release", "result"};
    std::size_t start = 0;
    for (const char* name : names) {
        const std::size_t end = std::min(text.find('\0', start), text.size());
        values[name] = on_one_line(std::string(text.substr(start, end - start)));
        start = std::min(end + 1, text.size());
    }
    Json details = Json::object();
    std::map<std::string, std::string> expected;
    for (const auto& [name, value] : values) {
        if (value.find('|') != std::string::npos) {
            return 0;
        }
        details[name] = value;
        if (!value.empty()) {
            expected[name] = value;
        }
    }
    const std::string line = build_event_line("launch", "RE2", details, 1767323045.0);
    const std::optional<LoggedEvent> event = parse_event_line(line);
    if (!event || event->time != 1767323045.0 || event->game_key != "RE2" || event->fields != expected) {
        fuzz::fail("a line the writer builds reads back with its values", line);
    }
    return 0;
}
