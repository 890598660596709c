/*
 * Collects a JSON object's whole text in one string that starts with "{". Each member is added
 * through start plus its value, and take closes the object and moves the string out. A length of 1
 * means no member yet, which decides both the comma and the closing line break.
 */
#include "core/json_object_text.h"

#include <utility>

namespace morvane {

JsonObjectText::JsonObjectText(std::size_t expected_size)
{
    text_.reserve(expected_size);
}

void JsonObjectText::text(std::string_view name, std::string_view value)
{
    start(name);
    append_json_string(text_, value);
}

void JsonObjectText::value(std::string_view name, const Json& value)
{
    start(name);
    const auto formatted = format_json_document(value, newline_);
    // Copies the formatted value line by line, adding two spaces after each line break so its
    // inner lines sit one level deeper than the member name.
    for (std::size_t pos = 0; pos < formatted.size();) {
        const auto end = formatted.find(newline_, pos);
        text_.append(formatted, pos, end == std::string::npos ? std::string::npos : end - pos);
        if (end == std::string::npos) {
            break;
        }
        text_ += newline_;
        text_ += "  "; // one level deeper than at the top
        pos = end + newline_.size();
    }
}

std::string JsonObjectText::take()
{
    if (text_.size() > 1) {
        text_ += newline_;
    }
    text_ += '}';
    return std::move(text_);
}

void JsonObjectText::start(std::string_view name)
{
    text_ += text_.size() == 1 ? "" : ",";
    text_ += newline_;
    text_ += "  ";
    append_json_string(text_, name);
    text_ += ": ";
}

} // namespace morvane
