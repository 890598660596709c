/*
 * Turns a launch's outcome into a string of NUL-ended records and back again. encode_hand_back
 * writes the header, the action, an optional override, one record per argument and the end mark,
 * in that order. decode_hand_back splits the text with records_of and accepts only that exact
 * order.
 */
#include "launcher/hand_back.h"

namespace morvane {

namespace {

constexpr std::string_view HEADER = "morvane-hand-back 1";
constexpr std::string_view START = "start";
constexpr std::string_view STOP = "stop";
constexpr std::string_view OVERRIDE_PREFIX = "override=";
constexpr std::string_view ARGUMENT_PREFIX = "argument=";
constexpr std::string_view END = "end";

void append_record(std::string& message, std::string_view prefix, std::string_view value = {})
{
    // The record is the prefix, the value and then a NUL. A NUL inside the value would split it
    // into two records on decoding.
    message.append(prefix).append(value).push_back('\0');
}

// Splits the message into its records; none when the last one is not ended.
std::optional<std::vector<std::string_view>> records_of(std::string_view message)
{
    std::vector<std::string_view> records;
    // An empty message gives an empty list, which decode_hand_back then rejects for having fewer
    // than three records.
    while (!message.empty()) {
        const auto end = message.find('\0');
        // Trailing bytes without their NUL mean the message was cut short.
        if (end == std::string_view::npos) {
            return std::nullopt;
        }
        records.push_back(message.substr(0, end));
        message.remove_prefix(end + 1);
    }
    return records;
}

} // namespace

std::string encode_hand_back(const HandBack& hand_back)
{
    std::string message;
    append_record(message, HEADER);
    if (!hand_back.start_game) {
        append_record(message, STOP);
        append_record(message, END);
        return message;
    }
    append_record(message, START);
    if (hand_back.dll_overrides) {
        append_record(message, OVERRIDE_PREFIX, *hand_back.dll_overrides);
    }
    for (const std::string& argument : hand_back.command) {
        append_record(message, ARGUMENT_PREFIX, argument);
    }
    append_record(message, END);
    return message;
}

std::optional<HandBack> decode_hand_back(std::string_view message)
{
    const auto records = records_of(message);
    // Three records is the fewest any whole message has: header, action and end. A stop message is
    // exactly "morvane-hand-back 1", "stop" and "end", each ended by a NUL.
    if (!records || records->size() < 3 || records->front() != HEADER || records->back() != END) {
        return std::nullopt;
    }
    const std::string_view action = (*records)[1];
    HandBack hand_back;
    if (action == STOP) {
        // A stop carries nothing more, so any extra record rejects the message.
        return records->size() == 3 ? std::optional(hand_back) : std::nullopt;
    }
    if (action != START) {
        return std::nullopt;
    }
    hand_back.start_game = true;
    auto record = records->begin() + 2;
    const auto last = records->end() - 1;
    // The override is recognised only directly after "start". One that appears later fails the
    // argument check below.
    if (record != last && record->starts_with(OVERRIDE_PREFIX)) {
        hand_back.dll_overrides = std::string(record->substr(OVERRIDE_PREFIX.size()));
        ++record;
    }
    for (; record != last; ++record) {
        if (!record->starts_with(ARGUMENT_PREFIX)) {
            return std::nullopt;
        }
        hand_back.command.emplace_back(record->substr(ARGUMENT_PREFIX.size()));
    }
    // A start needs a program to exec. "start" followed straight by "end" is rejected, and so is
    // an empty first argument.
    if (hand_back.command.empty() || hand_back.command.front().empty()) {
        return std::nullopt;
    }
    return hand_back;
}

} // namespace morvane
