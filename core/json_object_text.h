// A JSON object's text written member by member, in the format of format_json_document, without a
// JSON document of the whole: a record that lists a hundred thousand paths would hold each one twice.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/json_file.h"

namespace morvane {

class JsonObjectText {
public:
    // `expected_size` is about the length of the whole text: a text that grows as it is written would
    // hold it twice for a moment.
    explicit JsonObjectText(std::size_t expected_size);

    // The member `name` with a text value.
    void text(std::string_view name, std::string_view value);
    // The member `name` with any value, formatted one level deep.
    void value(std::string_view name, const Json& value);
    // The member `name` with an array of the texts `to_text` gives for each of `items`.
    template <typename Items, typename ToText> void list(std::string_view name, const Items& items, ToText to_text)
    {
        start(name);
        text_ += '[';
        const char* separator = "";
        for (const auto& item : items) {
            text_ += separator;
            text_ += newline_;
            text_ += "    ";
            append_json_string(text_, to_text(item));
            separator = ",";
        }
        if (!items.empty()) {
            text_ += newline_;
            text_ += "  ";
        }
        text_ += ']';
    }

    // The finished text; the object is spent.
    std::string take();

private:
    void start(std::string_view name);

    std::string_view newline_ = native_newline();
    std::string text_ = "{";
};

// The bytes of a list of texts as a JSON array would hold them, with room for quotes, separators and
// indentation: what to reserve for a JsonObjectText member.
template <typename Items> std::size_t expected_list_size(const Items& items)
{
    std::size_t size = 8;
    for (const auto& item : items) {
        size += std::string_view(item).size() + 8;
    }
    return size;
}

} // namespace morvane
