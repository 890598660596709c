// A game's launch option in a Steam user's localconfig.vdf (UserLocalConfigStore / Software / Valve /
// Steam / apps / <app id> / LaunchOptions): the updater's words put in and taken out again, with every
// other byte of the file kept as it was.
#pragma once

#include <string>
#include <string_view>

namespace morvane {

// What putting the words in did beyond the words themselves, kept beside the file so that taking them
// out gives back the bytes from before.
struct LaunchOptionRecord {
    bool command_added = false; // the option had no %command%, so one came with the words
    std::string created;        // the key of the outermost entry the change created ("apps", the app id,
                                // "LaunchOptions"), empty when the entries were all there
    friend bool operator==(const LaunchOptionRecord&, const LaunchOptionRecord&) = default;
};

struct LocalconfigChange {
    std::string text; // the file's new text; the old one when nothing changed
    LaunchOptionRecord record;
    bool changed = false;
};

// Puts `words` into the app's launch option (see add_updater_words), creating the app's entry, or the
// entries above it up to the UserLocalConfigStore block, where they are missing. `previous` is what an
// earlier change recorded; it still holds when the words were already there. Throws UserError with the
// reason, the file being left alone, when the text is not of the form Steam writes (see parse_vdf, and a
// carriage return only ever before a line feed) or when the change could not be taken back exactly.
LocalconfigChange add_launch_option_words(std::string_view text, std::string_view appid, std::string_view words,
                                          std::string_view game_key, const LaunchOptionRecord& previous);

// Takes the updater's words for the game out of the app's launch option; with the record of the change
// that put them in, also the %command% and the entries that came with them. Unchanged when the option
// holds no such words. Throws UserError as add_launch_option_words does.
LocalconfigChange remove_launch_option_words(std::string_view text, std::string_view appid, std::string_view game_key,
                                             const LaunchOptionRecord& record);

} // namespace morvane
