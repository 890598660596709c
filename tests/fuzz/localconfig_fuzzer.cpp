// A Steam user's localconfig.vdf as the launch option's edit reads it. Invariants: a file is either
// refused with a sentence (UserError) or changed in the one launch option, or by one added entry, and
// nowhere else; taking the words out again gives back the input's bytes (those of the input without
// the updater's words, when it held them); putting them in twice changes nothing; and a value's escapes
// undone and redone give back the value.
#include <cstdint>
#include <string>
#include <variant>

#include "core/errors.h"
#include "fuzz_support.h"
#include "steam/localconfig_vdf.h"
#include "steam/vdf_text.h"

using namespace morvane;

namespace {

constexpr std::string_view APPID = "883710";
constexpr std::string_view GAME = "RE2";
// A program path with a quote and a backslash, so that every change carries escapes.
constexpr std::string_view WORDS = R"('/home/deck/it'\''s \ here/morvane-nightly-updater' --user-state launch RE2 --)";

// The entry the change made or changed in the changed text, at the path's `level` (0 is the store).
const VdfNode* entry_at(const std::vector<VdfNode>& entries, std::size_t level)
{
    const std::string_view path[] = {"UserLocalConfigStore", "Software", "Valve", "Steam", "apps", APPID,
                                     "LaunchOptions"};
    const std::vector<VdfNode>* children = &entries;
    const VdfNode* entry = nullptr;
    for (std::size_t i = 0; i <= level; ++i) {
        entry = find_vdf_entry(*children, path[i]);
        if (entry == nullptr) {
            fuzz::fail("the changed file holds the path down to the launch option");
        }
        children = &entry->children;
    }
    return entry;
}

std::size_t level_of(const std::string& created)
{
    const std::string_view levels[] = {"Software", "Valve", "Steam", "apps", APPID, "LaunchOptions"};
    for (std::size_t i = 0; i < std::size(levels); ++i) {
        if (levels[i] == created) {
            return i + 1;
        }
    }
    return 6;
}

// Only the option's value, or the added entry with the white space and line break around it, differs:
// what lies before and after that place in the changed text is the start and the end of the input.
void require_one_place_changed(std::string_view before, std::string_view after, const LaunchOptionRecord& record)
{
    const auto parsed = parse_vdf(after);
    if (!std::holds_alternative<std::vector<VdfNode>>(parsed)) {
        fuzz::fail("the changed file is of the client's form", after);
    }
    const auto& entries = std::get<std::vector<VdfNode>>(parsed);
    std::size_t start = 0;
    std::size_t end = 0;
    if (record.created.empty()) {
        const VdfNode* option = entry_at(entries, 6);
        start = option->inner_start;
        end = option->inner_end;
    } else {
        const VdfNode* created = entry_at(entries, level_of(record.created));
        start = created->start;
        while (start > 0 && (after[start - 1] == ' ' || after[start - 1] == '\t')) {
            --start;
        }
        start -= std::min<std::size_t>(start, 2); // the line break before it
        end = std::min(after.size(), created->end + 2); // or after it
    }
    const std::string_view head = after.substr(0, start);
    const std::string_view tail = after.substr(end);
    if (head.size() + tail.size() > before.size() || !before.starts_with(head) || !before.ends_with(tail)) {
        fuzz::fail("only the launch option, or the added entry, changes", after);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text = fuzz::as_text(data, size);

    const VdfString unescaped = unescape_vdf_string(text);
    if (unescaped.raw_offsets.size() != unescaped.text.size() + 1 || unescaped.raw_offsets.back() != text.size()) {
        fuzz::fail("every byte of an unescaped value has its place in the escaped one");
    }
    if (unescape_vdf_string(escape_vdf_string(text)).text != text) {
        fuzz::fail("escaping a text and undoing the escapes gives back the text", text);
    }

    LocalconfigChange added;
    try {
        added = add_launch_option_words(text, APPID, WORDS, GAME, {});
    } catch (const UserError&) {
        return 0;
    }
    if (!added.changed) {
        return 0; // exactly these words are there already
    }
    require_one_place_changed(text, added.text, added.record);
    const std::string without_words = remove_launch_option_words(text, APPID, GAME, {}).text;
    if (remove_launch_option_words(added.text, APPID, GAME, added.record).text != without_words) {
        fuzz::fail("taking the words out gives back the file's bytes", text);
    }
    if (add_launch_option_words(added.text, APPID, WORDS, GAME, added.record).changed) {
        fuzz::fail("putting the words in twice changes nothing", text);
    }
    return 0;
}
