#include "steam/localconfig_vdf.h"

#include <array>
#include <variant>
#include <vector>

#include "core/errors.h"
#include "core/text.h"
#include "steam/launch_options.h"
#include "steam/vdf_text.h"

namespace morvane {

namespace {

// The entries from the file's top level down to the launch option.
constexpr std::size_t OPTION_LEVEL = 6;
using EntryPath = std::array<std::string_view, OPTION_LEVEL + 1>;

EntryPath entry_path(std::string_view appid)
{
    return {"UserLocalConfigStore", "Software", "Valve", "Steam", "apps", appid, "LaunchOptions"};
}

// The parsed file and the entries of the path it holds, from the top: a prefix of the path.
struct LocatedOption {
    std::vector<VdfNode> entries;
    std::vector<const VdfNode*> chain;
    std::string line_end;
};

LocatedOption locate_option(std::string_view text, const EntryPath& path)
{
    // The client ends its lines with LF (or CR LF). A carriage return of its own could join a line break
    // the change writes into a CR LF, which taking the change out would then not find again.
    for (std::size_t at = text.find('\r'); at != std::string_view::npos; at = text.find('\r', at + 1)) {
        if (at + 1 == text.size() || text[at + 1] != '\n') {
            throw UserError("it holds a carriage return that ends no line");
        }
    }
    auto parsed = parse_vdf(text);
    if (auto* problem = std::get_if<std::string>(&parsed)) {
        throw UserError(std::move(*problem));
    }
    LocatedOption located;
    located.entries = std::move(std::get<std::vector<VdfNode>>(parsed));
    // Entries the change adds end their lines as the file's first line does.
    const std::size_t first_break = text.find('\n');
    located.line_end =
        first_break != std::string_view::npos && first_break > 0 && text[first_break - 1] == '\r' ? "\r\n" : "\n";
    const std::vector<VdfNode>* level_entries = &located.entries;
    for (std::size_t level = 0; level < path.size(); ++level) {
        const VdfNode* entry = find_vdf_entry(*level_entries, path[level]);
        if (entry == nullptr) {
            break;
        }
        if (entry->is_block != (level < OPTION_LEVEL)) {
            throw UserError("its " + std::string(path[level]) + " entry is " +
                            (entry->is_block ? "a block, not a value" : "a value, not a block"));
        }
        located.chain.push_back(entry);
        level_entries = &entry->children;
    }
    if (located.chain.empty()) {
        throw UserError("it has no UserLocalConfigStore block");
    }
    return located;
}

bool is_indent(char c)
{
    return c == ' ' || c == '\t';
}

// The start of the white space before `at` when only white space lies between it and the line's start.
std::optional<std::size_t> line_start_before(std::string_view text, std::size_t at)
{
    while (at > 0 && is_indent(text[at - 1])) {
        --at;
    }
    if (at == 0 || text[at - 1] == '\n') {
        return at;
    }
    return std::nullopt;
}

// The indentation of an entry inside `parent`: that of its first entry, else one tab more than its
// closing brace's line, else a tab for each level.
std::string entry_indent(std::string_view text, const VdfNode& parent, std::size_t entry_level)
{
    if (!parent.children.empty()) {
        const std::size_t first = parent.children.front().start;
        if (const auto start = line_start_before(text, first)) {
            return std::string(text.substr(*start, first - *start));
        }
    }
    if (const auto start = line_start_before(text, parent.inner_end)) {
        return std::string(text.substr(*start, parent.inner_end - *start)) + "\t";
    }
    return std::string(entry_level, '\t');
}

// The text of the entry at `level` of the path, holding the entries below it down to the launch option,
// as the client writes them: the key, then its block's braces on lines of their own, or a value after
// two tabs.
std::string entry_text(const EntryPath& path, std::size_t level, const std::string& indent, const std::string& line_end,
                       const std::string& escaped_option)
{
    const std::string key = "\"" + std::string(path[level]) + "\"";
    if (level == OPTION_LEVEL) {
        return key + "\t\t\"" + escaped_option + "\"";
    }
    const std::string inner = indent + "\t";
    return key + line_end + indent + "{" + line_end + inner +
           entry_text(path, level + 1, inner, line_end, escaped_option) + line_end + indent + "}";
}

// Adds the entry as the last of `parent`'s: on a line of its own before the closing brace's line, or,
// when the brace shares its line with something else, on a new line just before the brace.
std::string with_entry(std::string_view text, const VdfNode& parent, const std::string& indent,
                       const std::string& entry, const std::string& line_end)
{
    std::size_t at = parent.inner_end;
    while (at > 0 && is_indent(text[at - 1])) {
        --at;
    }
    const std::string inserted =
        at == 0 || text[at - 1] == '\n' ? indent + entry + line_end : line_end + indent + entry;
    return std::string(text.substr(0, at)) + inserted + std::string(text.substr(at));
}

// The text without the entry: its whole line with the line break after it, or the line break before it
// when it shares its line with what follows (the two forms with_entry writes); only the entry otherwise.
std::string without_entry(std::string_view text, const VdfNode& entry, const std::string& line_end)
{
    std::size_t start = entry.start;
    std::size_t end = entry.end;
    if (const auto line_start = line_start_before(text, start)) {
        if (text.substr(end, line_end.size()) == line_end) {
            start = *line_start;
            end += line_end.size();
        } else if (*line_start >= line_end.size() &&
                   text.substr(*line_start - line_end.size(), line_end.size()) == line_end) {
            start = *line_start - line_end.size();
        }
    }
    return std::string(text.substr(0, start)) + std::string(text.substr(end));
}

// The text with [start, end) of the option's unescaped text replaced by `replacement`, escaped.
std::string with_option_edit(std::string_view text, const VdfNode& option, const LaunchOptionEdit& edit)
{
    const std::string_view raw = text.substr(option.inner_start, option.inner_end - option.inner_start);
    const VdfString unescaped = unescape_vdf_string(raw);
    const std::size_t raw_start = unescaped.raw_offsets[edit.start];
    const std::size_t raw_end = unescaped.raw_offsets[edit.end];
    if (raw_start == std::string_view::npos || raw_end == std::string_view::npos) {
        throw UserError("its launch option has a backslash escape where the change would go");
    }
    return std::string(text.substr(0, option.inner_start + raw_start)) + escape_vdf_string(edit.replacement) +
           std::string(text.substr(option.inner_start + raw_end));
}

std::string option_text(std::string_view text, const VdfNode& option)
{
    return unescape_vdf_string(text.substr(option.inner_start, option.inner_end - option.inner_start)).text;
}

} // namespace

LocalconfigChange add_launch_option_words(std::string_view text, std::string_view appid, std::string_view words,
                                          std::string_view game_key, const LaunchOptionRecord& previous)
{
    const EntryPath path = entry_path(appid);
    const LocatedOption located = locate_option(text, path);
    LocalconfigChange change;
    std::string before_words(text); // the file as taking the words out again must give it back
    if (located.chain.size() == path.size()) {
        const VdfNode& option = *located.chain.back();
        const AddedWords added = add_updater_words(option_text(text, option), words, game_key);
        if (!added.edit) {
            return {std::string(text), previous, false};
        }
        change.text = with_option_edit(text, option, *added.edit);
        if (added.replaced) {
            change.record = previous;
            before_words = remove_launch_option_words(text, appid, game_key, previous).text;
        } else {
            change.record.command_added = added.command_added;
        }
    } else {
        const std::size_t level = located.chain.size();
        const VdfNode& parent = *located.chain.back();
        const std::string indent = entry_indent(text, parent, level);
        const AddedWords added = add_updater_words("", words, game_key);
        const std::string entry =
            entry_text(path, level, indent, located.line_end, escape_vdf_string(added.edit->replacement));
        change.text = with_entry(text, parent, indent, entry, located.line_end);
        change.record = {added.command_added, std::string(path[level])};
    }
    change.changed = true;
    // Whatever the file's form, a change is only made when it can be taken back to the byte.
    if (remove_launch_option_words(change.text, appid, game_key, change.record).text != before_words) {
        throw UserError("its launch option could not be changed so that the change can be taken back exactly");
    }
    return change;
}

LocalconfigChange remove_launch_option_words(std::string_view text, std::string_view appid, std::string_view game_key,
                                             const LaunchOptionRecord& record)
{
    const EntryPath path = entry_path(appid);
    const LocatedOption located = locate_option(text, path);
    LocalconfigChange change{std::string(text), {}, false};
    if (located.chain.size() != path.size()) {
        return change;
    }
    const VdfNode& option = *located.chain.back();
    const std::optional<LaunchOptionEdit> edit =
        remove_updater_words(option_text(text, option), game_key, record.command_added);
    if (!edit) {
        return change;
    }
    change.changed = true;
    change.text = with_option_edit(text, option, *edit);
    std::size_t created = path.size();
    for (std::size_t level = 1; level < path.size(); ++level) {
        if (ascii_lower(path[level]) == ascii_lower(record.created)) {
            created = level;
        }
    }
    const bool emptied = edit->start == 0 && edit->end == option_text(text, option).size();
    if (!emptied || created == path.size()) {
        return change;
    }
    // The outermost entry the change created that holds nothing but the way down to the option.
    std::size_t outermost = OPTION_LEVEL;
    while (outermost > created && located.chain[outermost - 1]->children.size() == 1) {
        --outermost;
    }
    change.text = without_entry(text, *located.chain[outermost], located.line_end);
    return change;
}

} // namespace morvane
