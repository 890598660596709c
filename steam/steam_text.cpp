/*
 * Reads Steam text files as UTF-8 and pulls out the values of quoted key-value pairs by plain
 * scanning, without a full parser.
 */
#include "steam/steam_text.h"

#include "core/fs/file_read.h"
#include "core/text.h"
#include "core/utf8.h"

namespace morvane {

namespace fs = std::filesystem;

namespace {

// The six ASCII white-space bytes, whatever the locale.
bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

} // namespace

std::optional<std::string> read_steam_text(const fs::path& path)
{
    auto bytes = read_regular_file(path);
    if (!bytes) {
        return std::nullopt;
    }
    return drop_invalid_utf8(*bytes);
}

std::vector<std::string> find_quoted_values(std::string_view text, std::string_view key)
{
    // Letters are compared on a lower-cased copy; positions are the same in both texts.
    const std::string lowered = ascii_lower(text);
    const std::string quoted_key = "\"" + ascii_lower(key) + "\"";
    std::vector<std::string> values;
    auto key_pos = lowered.find(quoted_key);
    while (key_pos != std::string::npos) {
        // After the key's closing quote, white space may follow, and then the value must open with
        // a quote: `"path"  "D:\\Games"` yields D:\\Games, with escapes kept as written.
        auto cursor = key_pos + quoted_key.size();
        while (cursor < text.size() && is_space(text[cursor])) {
            ++cursor;
        }
        if (cursor < text.size() && text[cursor] == '"') {
            const auto value_start = cursor + 1;
            const auto value_end = text.find('"', value_start);
            if (value_end != std::string_view::npos && value_end > value_start) {
                values.emplace_back(text.substr(value_start, value_end - value_start));
                // The search resumes after the value's closing quote, so text inside a value is
                // never taken for a key.
                key_pos = lowered.find(quoted_key, value_end + 1);
                continue;
            }
        }
        // No quoted value follows here, or it is empty, so the scan moves on to the next
        // occurrence of the key.
        key_pos = lowered.find(quoted_key, key_pos + 1);
    }
    return values;
}

} // namespace morvane
