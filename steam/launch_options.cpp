/*
 * Finds, adds and takes out the updater's words in one Steam launch option string without changing
 * anything in place. shell_words splits the option as a POSIX shell would, keeping each word's raw
 * byte range. find_updater_words searches those words for the five-word run. add_updater_words and
 * remove_updater_words turn the range found into a LaunchOptionEdit in raw offsets of the option,
 * which the caller applies.
 */
#include "steam/launch_options.h"

#include <array>
#include <vector>

#include "core/text.h"

namespace morvane {

namespace {

bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// A word of the option as a POSIX shell reads it: its place and its text with the quoting undone.
struct ShellWord {
    // Raw offsets into the option: end lies past any closing quote, so [start, end) covers the
    // word exactly as written.
    std::size_t start = 0;
    std::size_t end = 0;
    std::string text;
};

// Single quotes keep everything to the next one; in double quotes a backslash escapes \, ", $ and `; a
// backslash outside quotes escapes any byte. An unclosed quote runs to the end.
std::vector<ShellWord> shell_words(std::string_view options)
{
    std::vector<ShellWord> words;
    std::size_t at = 0;
    for (;;) {
        while (at < options.size() && is_blank(options[at])) {
            ++at;
        }
        if (at == options.size()) {
            return words;
        }
        ShellWord word;
        word.start = at;
        while (at < options.size() && !is_blank(options[at])) {
            const char c = options[at++];
            if (c == '\'') {
                // For example 'a b'c gives the text "a bc" and the range 0 to 6; without a closing
                // quote, at stops at the end.
                const std::size_t close = options.find('\'', at);
                const std::size_t end = close == std::string_view::npos ? options.size() : close;
                word.text += options.substr(at, end - at);
                at = close == std::string_view::npos ? end : end + 1;
            } else if (c == '"') {
                while (at < options.size() && options[at] != '"') {
                    // A backslash before any other character stays, so "\n" inside double quotes
                    // keeps both bytes.
                    if (options[at] == '\\' && at + 1 < options.size() &&
                        std::string_view("\\\"$`").find(options[at + 1]) != std::string_view::npos) {
                        ++at;
                    }
                    word.text += options[at++];
                }
                // min keeps at within the option when the double quote is never closed.
                at = std::min(at + 1, options.size());
            } else if (c == '\\' && at < options.size()) {
                word.text += options[at++];
            } else {
                word.text += c;
            }
        }
        word.end = at;
        words.push_back(std::move(word));
    }
}

// Where the updater's words for the game stand in the option: a program word, then --user-state,
// launch, the game key and --.
std::optional<std::pair<std::size_t, std::size_t>> find_updater_words(std::string_view options,
                                                                      std::string_view game_key)
{
    const std::vector<ShellWord> words = shell_words(options);
    const std::string key = ascii_lower(game_key);
    // Five words are needed; the first may be any program path, and the key matches in any letter
    // case.
    for (std::size_t i = 0; i + 4 < words.size(); ++i) {
        if (!words[i].text.empty() && words[i + 1].text == "--user-state" && words[i + 2].text == "launch" &&
            ascii_lower(words[i + 3].text) == key && words[i + 4].text == "--") {
            return std::pair{words[i].start, words[i + 4].end};
        }
    }
    return std::nullopt;
}

} // namespace

AddedWords add_updater_words(std::string_view options, std::string_view words, std::string_view game_key)
{
    if (const auto standing = find_updater_words(options, game_key)) {
        const auto [start, end] = *standing;
        // Raw text is compared, so the same words quoted differently count as different and are
        // replaced.
        if (options.substr(start, end - start) == words) {
            return {};
        }
        return {LaunchOptionEdit{start, end, std::string(words)}, false, true};
    }
    // Only the first %command% is used: "gamemoderun %command% -x" becomes "gamemoderun W
    // %command% -x".
    if (const std::size_t command = options.find(STEAM_COMMAND_PLACEHOLDER); command != std::string_view::npos) {
        return {LaunchOptionEdit{command, command, std::string(words) + " "}};
    }
    // "-novid" becomes "W %command% -novid"; an empty option becomes "W %command%".
    std::string front = std::string(words) + " " + std::string(STEAM_COMMAND_PLACEHOLDER);
    if (!options.empty()) {
        front += ' ';
    }
    return {LaunchOptionEdit{0, 0, std::move(front)}, true, false};
}

std::optional<LaunchOptionEdit> remove_updater_words(std::string_view options, std::string_view game_key,
                                                     bool command_added)
{
    const auto standing = find_updater_words(options, game_key);
    if (!standing) {
        return std::nullopt;
    }
    auto [start, end] = *standing;
    // The space after the words goes first; for "a W" the space before them goes, leaving "a".
    if (end < options.size() && options[end] == ' ') {
        ++end;
    } else if (start > 0 && options[start - 1] == ' ') {
        --start; // the words ended the option
    }
    const std::string_view after = options.substr(end);
    // "W %command% -novid" with command_added loses "W %command% " and leaves "-novid"; a
    // %command% not followed by a space or the end stays.
    if (command_added && start == 0 && after.starts_with(STEAM_COMMAND_PLACEHOLDER)) {
        const std::string_view rest = after.substr(STEAM_COMMAND_PLACEHOLDER.size());
        if (rest.empty()) {
            end = options.size();
        } else if (rest.front() == ' ') {
            end += STEAM_COMMAND_PLACEHOLDER.size() + 1;
        }
    }
    return LaunchOptionEdit{start, end, ""};
}

} // namespace morvane
