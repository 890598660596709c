#include "core/records/event_log.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <mutex>
#include <vector>

#include "core/clock.h"
#include "core/fs/file_append.h"
#include "core/text.h"

namespace morvane {

namespace {

// The plain text of a detail value: texts as they are, everything else as JSON writes it.
std::string plain_text(const Json& value)
{
    return value.is_string() ? value.get<std::string>() : value.dump();
}

bool is_empty_detail(const Json& value)
{
    return value.is_null() || (value.is_string() && value.get_ref<const std::string&>().empty());
}

// Each event stays on one line, so a reader of the log never takes part of a value for a line of its own:
// a line break (CR LF, CR or LF) becomes one space.
std::string on_one_line(std::string_view text)
{
    std::string line;
    line.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            line += ' ';
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
        } else {
            line += text[i];
        }
    }
    return line;
}

} // namespace

std::string format_event_timestamp(double ts)
{
    // std::localtime shares one buffer between threads, so its use is serialised.
    static std::mutex localtime_mutex;
    const auto seconds = static_cast<std::time_t>(std::floor(ts));
    std::tm local{};
    {
        std::lock_guard lock(localtime_mutex);
        if (const std::tm* converted = std::localtime(&seconds)) {
            local = *converted;
        }
    }
    char text[32];
    const auto length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return std::string(text, length);
}

std::string build_event_line(std::string_view action, std::string_view game_key, const Json& details, double ts)
{
    std::vector<std::string> fields;
    fields.push_back("[" + format_event_timestamp(ts) + "]");
    fields.emplace_back(action);
    if (!game_key.empty()) {
        fields.emplace_back(game_key);
    }
    if (details.is_object()) {
        std::vector<std::pair<std::string, const Json*>> entries;
        for (const auto& [name, value] : details.items()) {
            entries.emplace_back(name, &value);
        }
        std::stable_sort(entries.begin(), entries.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [name, value] : entries) {
            if (!is_empty_detail(*value)) {
                fields.push_back(name + "=" + plain_text(*value));
            }
        }
    } else if (!is_empty_detail(details) && !(details.is_array() && details.empty())) {
        fields.push_back(plain_text(details));
    }
    return on_one_line(join_texts(fields, " | "));
}

void append_event_log(std::string_view action, std::string_view game_key, const Json& details, std::optional<double> ts,
                      const std::filesystem::path& file)
{
    // The whole line goes out in one write, so lines of concurrent writers never interleave.
    append_to_regular_file(file, build_event_line(action, game_key, details, ts.value_or(unix_time_now())) +
                                     std::string(native_newline()));
}

} // namespace morvane
