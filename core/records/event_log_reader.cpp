#include "core/records/event_log_reader.h"

#include <algorithm>
#include <ctime>
#include <vector>

#include "core/catalogue.h"
#include "core/fs/file_read.h"

namespace morvane {

namespace {

constexpr std::string_view SEPARATOR = " | ";
// "[YYYY-MM-DD HH:MM:SS]"
constexpr std::size_t TIME_FIELD_LENGTH = 21;

std::vector<std::string_view> split_fields(std::string_view line)
{
    std::vector<std::string_view> pieces;
    for (std::size_t start = 0;;) {
        const std::size_t end = line.find(SEPARATOR, start);
        pieces.push_back(line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) {
            return pieces;
        }
        start = end + SEPARATOR.size();
    }
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// The digits at `text[at, at + count)` as a number, or none when one of them is no digit.
std::optional<int> number_at(std::string_view text, std::size_t at, std::size_t count)
{
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (!is_digit(text[i])) {
            return std::nullopt;
        }
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// The Unix time of "[YYYY-MM-DD HH:MM:SS]" read as local time, or none when the field has another form or
// names no moment of local time (a 31st of February, an hour skipped by a clock change).
std::optional<double> parse_time_field(std::string_view field)
{
    if (field.size() != TIME_FIELD_LENGTH || field.front() != '[' || field.back() != ']' || field[5] != '-' ||
        field[8] != '-' || field[11] != ' ' || field[14] != ':' || field[17] != ':') {
        return std::nullopt;
    }
    const auto year = number_at(field, 1, 4);
    const auto month = number_at(field, 6, 2);
    const auto day = number_at(field, 9, 2);
    const auto hour = number_at(field, 12, 2);
    const auto minute = number_at(field, 15, 2);
    const auto second = number_at(field, 18, 2);
    if (!year || !month || !day || !hour || !minute || !second) {
        return std::nullopt;
    }
    std::tm local{};
    local.tm_year = *year - 1900;
    local.tm_mon = *month - 1;
    local.tm_mday = *day;
    local.tm_hour = *hour;
    local.tm_min = *minute;
    local.tm_sec = *second;
    local.tm_isdst = -1;
    std::tm normalised = local;
    const std::time_t time = std::mktime(&normalised);
    // mktime carries a field out of its range over into the next one; such a field named no moment.
    if (time == static_cast<std::time_t>(-1) || normalised.tm_year != local.tm_year ||
        normalised.tm_mon != local.tm_mon || normalised.tm_mday != local.tm_mday ||
        normalised.tm_hour != local.tm_hour || normalised.tm_min != local.tm_min || normalised.tm_sec != local.tm_sec) {
        return std::nullopt;
    }
    return static_cast<double>(time);
}

// The name of a "name=value" piece, or none when the piece has another form.
std::optional<std::string_view> field_name(std::string_view piece)
{
    const std::size_t equals = piece.find('=');
    if (equals == 0 || equals == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view name = piece.substr(0, equals);
    const bool plain =
        std::all_of(name.begin(), name.end(), [](char c) { return (c >= 'a' && c <= 'z') || is_digit(c) || c == '_'; });
    if (!plain || is_digit(name.front())) {
        return std::nullopt;
    }
    return name;
}

bool is_game_key(std::string_view text)
{
    return std::find(GAME_KEYS.begin(), GAME_KEYS.end(), text) != GAME_KEYS.end();
}

// Whether the line's action field is `action`, looked at before the whole line is read.
bool has_action(std::string_view line, std::string_view action)
{
    const std::size_t at = TIME_FIELD_LENGTH + SEPARATOR.size();
    if (line.size() < at + action.size() || line.substr(at, action.size()) != action) {
        return false;
    }
    const std::string_view rest = line.substr(at + action.size());
    return rest.empty() || rest.starts_with(SEPARATOR);
}

// Collects the newest accepted event of each game from lines handed over newest first.
class NewestEvents {
public:
    NewestEvents(std::string_view action, const std::function<bool(const LoggedEvent&)>& accept)
        : action_(action), accept_(accept)
    {
    }

    void take_line(std::string_view line)
    {
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (!has_action(line, action_)) {
            return;
        }
        std::optional<LoggedEvent> event = parse_event_line(line);
        if (!event || event->game_key.empty() || newest_.count(event->game_key) != 0 || (accept_ && !accept_(*event))) {
            return;
        }
        newest_.emplace(event->game_key, std::move(*event));
    }

    bool has_every_game() const { return newest_.size() == GAME_KEYS.size(); }
    std::map<std::string, LoggedEvent> take() { return std::move(newest_); }

private:
    std::string_view action_;
    const std::function<bool(const LoggedEvent&)>& accept_;
    std::map<std::string, LoggedEvent> newest_;
};

} // namespace

std::optional<LoggedEvent> parse_event_line(std::string_view line)
{
    const std::vector<std::string_view> pieces = split_fields(line);
    if (pieces.size() < 2 || pieces[1].empty()) {
        return std::nullopt;
    }
    const std::optional<double> time = parse_time_field(pieces[0]);
    if (!time) {
        return std::nullopt;
    }
    LoggedEvent event;
    event.time = *time;
    event.action = std::string(pieces[1]);
    std::size_t first_detail = 2;
    if (pieces.size() > 2 && is_game_key(pieces[2])) {
        event.game_key = std::string(pieces[2]);
        first_detail = 3;
    }
    // From the end: a piece starts a field when it reads "name=" with a name sorting before the next
    // field's (the writer sorts them); any other piece belongs to the value before it.
    std::optional<std::string> rest; // the pieces after this one that belong to its value
    std::optional<std::string_view> next_name;
    for (std::size_t i = pieces.size(); i-- > first_detail;) {
        std::string piece = rest ? std::string(pieces[i]) + std::string(SEPARATOR) + *rest : std::string(pieces[i]);
        const std::optional<std::string_view> name = field_name(pieces[i]);
        if (name && (!next_name || *name < *next_name)) {
            event.fields.emplace(std::string(*name), piece.substr(name->size() + 1));
            next_name = name;
            rest.reset();
        } else {
            rest = std::move(piece);
        }
    }
    if (rest) {
        return std::nullopt;
    }
    return event;
}

std::map<std::string, LoggedEvent> read_newest_events(const std::filesystem::path& file, std::string_view action,
                                                      const std::function<bool(const LoggedEvent&)>& accept,
                                                      std::size_t block_size)
{
    NewestEvents newest(action, accept);
    // The line that runs on into the blocks read before, which hold its end: its pieces from the latest
    // block's to the earliest's. Over long, the line is passed over and only its end is waited for.
    std::vector<std::string> partial;
    std::size_t partial_size = 0;
    bool over_long = false;
    const auto take_partial_with = [&](std::string_view start) {
        if (!over_long && start.size() + partial_size <= LONGEST_EVENT_LINE) {
            std::string line(start);
            for (auto piece = partial.rbegin(); piece != partial.rend(); ++piece) {
                line += *piece;
            }
            newest.take_line(line);
        }
        partial.clear();
        partial_size = 0;
        over_long = false;
    };
    const bool read_to_start = read_regular_file_backwards(file, block_size, [&](std::string_view block) {
        std::size_t end = block.size(); // one past the newest line break not yet handled
        for (std::size_t at = block.rfind('\n'); at != std::string_view::npos;
             at = at == 0 ? std::string_view::npos : block.rfind('\n', at - 1)) {
            take_partial_with(block.substr(at + 1, end - at - 1));
            end = at;
            if (newest.has_every_game()) {
                return false;
            }
        }
        if (!over_long && end + partial_size <= LONGEST_EVENT_LINE) {
            partial.emplace_back(block.substr(0, end));
            partial_size += end;
        } else {
            partial.clear();
            partial_size = 0;
            over_long = true;
        }
        return true;
    });
    if (read_to_start && !newest.has_every_game()) {
        take_partial_with({});
    }
    return newest.take();
}

} // namespace morvane
