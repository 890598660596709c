// What the updater tells its launcher at the end of a launch: start the game, with its command and the
// WINEDLLOVERRIDES value to give it, or do not. The launcher then starts the game itself, so that the game
// replaces the process Steam started and receives that process's own environment.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morvane {

struct HandBack {
    bool start_game = false;
    // When starting: the game's command (at least its program) and WINEDLLOVERRIDES when it is to be set.
    std::vector<std::string> command;
    std::optional<std::string> dll_overrides;

    bool operator==(const HandBack&) const = default;
};

// The launcher reads no more than this; a longer message is taken for none.
inline constexpr std::size_t HAND_BACK_LIMIT = 16 * 1024 * 1024;

// Records each ended by a NUL byte (no argument or environment value can hold one): a header
// with the format's version, "start" or "stop", then for "start" an optional "override=" and one
// "argument=" per word of the command, and "end" last, so that a message cut short is never taken for
// a whole one.
std::string encode_hand_back(const HandBack& hand_back);

// The message `encode_hand_back` wrote, or none for anything else (cut short, of another version,
// records out of order, a "start" without a program).
std::optional<HandBack> decode_hand_back(std::string_view message);

} // namespace morvane
