/*
 * Builds a JSON object's text in a buffer that starts with "{" and passes it to the write callback
 * each time it reaches PIECE_SIZE bytes, then clears it. Every member goes through start, which
 * adds the separator and name, and finish closes the object and must be the last call.
 */
#include "core/json/json_object_writer.h"

#include <utility>

namespace morvane {

JsonObjectText::JsonObjectText(std::function<void(std::string_view)> write) : write_(std::move(write))
{
    text_.reserve(PIECE_SIZE + 4096);
}

void JsonObjectText::text(std::string_view name, std::string_view value)
{
    start(name);
    append_json_string(text_, value);
}

void JsonObjectText::value(std::string_view name, const Json& value)
{
    start(name);
    // The drain callback runs after each nested element, so a large value is handed on in pieces
    // too.
    append_json_value(text_, value, 1, newline_, [this](std::string&) { hand_on_when_full(); });
}

void JsonObjectText::finish()
{
    if (has_members_) {
        text_ += newline_;
    }
    text_ += '}';
    write_(text_);
    text_.clear();
}

void JsonObjectText::start(std::string_view name)
{
    if (has_members_) {
        text_ += ',';
    }
    has_members_ = true;
    text_ += newline_;
    text_ += "  ";
    append_json_string(text_, name);
    text_ += ": ";
    hand_on_when_full();
}

void JsonObjectText::hand_on_when_full()
{
    if (text_.size() >= PIECE_SIZE) {
        write_(text_);
        text_.clear();
    }
}

} // namespace morvane
