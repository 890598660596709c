// A JSON object's text written member by member, in the format of format_json_document, and handed on
// in pieces as it is written: a record that lists a hundred thousand paths is never held whole, nor
// built as a JSON document first.
//
// Written here rather than built with nlohmann's dump: dump needs the whole document in memory first,
// and at 100,000 files a journal's or manifest's document and text took about 14 MB of a 32 MiB budget
// (the journal's text alone 4.1 MB at install and 10.4 MB at restore); here only one piece is held.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "core/json/json_document.h"

namespace morvane {

class JsonObjectText {
public:
    // `write` receives the text in order, in pieces of about PIECE_SIZE bytes.
    explicit JsonObjectText(std::function<void(std::string_view)> write);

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
            hand_on_when_full();
        }
        if (!items.empty()) {
            text_ += newline_;
            text_ += "  ";
        }
        text_ += ']';
    }

    // Closes the object and hands on the rest of the text; nothing may be written afterwards.
    void finish();

    static constexpr std::size_t PIECE_SIZE = 64 * 1024;

private:
    void start(std::string_view name);
    void hand_on_when_full();

    std::function<void(std::string_view)> write_;
    std::string_view newline_ = native_newline();
    std::string text_ = "{";
    bool has_members_ = false;
};

} // namespace morvane
