// The updater's words in a game's Steam launch option: "<program> --user-state launch <GAME> --", put
// just before the option's %command% so that what the player wrote around it keeps its meaning.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace morvane {

inline constexpr std::string_view STEAM_COMMAND_PLACEHOLDER = "%command%";

// Replaces [start, end) of the launch option with `replacement`.
struct LaunchOptionEdit {
    std::size_t start = 0;
    std::size_t end = 0;
    std::string replacement;
};

struct AddedWords {
    std::optional<LaunchOptionEdit> edit; // none when the option already holds exactly these words
    // The option had no %command%, so one was put after the words: Steam then passes the options that
    // were there to the game, as it did before.
    bool command_added = false;
    bool replaced = false; // the option held the updater's words already, with another program path
};

// Where the updater's words for the game (any program path, the key in any letter case) already stand,
// they are replaced by `words`; otherwise `words` and a space go before the first %command%; without
// one, `words`, " %command%" and, when the option was not empty, a space go in front of it.
AddedWords add_updater_words(std::string_view options, std::string_view words, std::string_view game_key);

// Takes the updater's words for the game, and the space after them, out of the option; none when it
// holds none. With `command_added` (the words were the option's start and the %command% after them was
// put there with them), that %command% and the space after it go too, so the option is again what it
// was before the words were added.
std::optional<LaunchOptionEdit> remove_updater_words(std::string_view options, std::string_view game_key,
                                                     bool command_added);

} // namespace morvane
