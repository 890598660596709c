/*
 * Turns Json values into text and back for files. Writing goes through append_json_value, which
 * lays out nested objects and arrays with two spaces per level and a caller-chosen line break, and
 * through append_json_string, which escapes every string into plain ASCII. format_json_document
 * reserves an estimated size first, and save_json_file hands the text, with the platform's line
 * breaks, to an atomic file replacement. Reading refuses files with a byte order mark or invalid
 * UTF-8 before parsing.
 */
#include "core/json/json_document.h"

#include <charconv>
#include <cmath>

#include "core/fs/atomic_file.h"
#include "core/fs/file_read.h"
#include "core/json/json_parse.h"
#include "core/utf8.h"

namespace morvane {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";

void append_unicode_escape(std::string& out, unsigned code_unit)
{
    static constexpr char HEX[] = "0123456789abcdef";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) {
        out += HEX[(code_unit >> shift) & 0xF];
    }
}

// Decodes one UTF-8 sequence at `pos`; an ill-formed byte stands for U+FFFD.
char32_t next_code_point(std::string_view text, std::size_t& pos)
{
    const auto lead = static_cast<unsigned char>(text[pos]);
    // The lead byte alone picks the length; is_valid_utf8 then judges the whole sequence, and
    // substr clamps at the text's end, so a sequence cut short is judged as short.
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (lead >= 0x80 && !is_valid_utf8(text.substr(pos, length))) {
        ++pos;
        return U'\uFFFD';
    }
    char32_t code_point = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
    for (std::size_t i = 1; i < length; ++i) {
        // Example: C3 A9 starts from 0x03, then (0x03 << 6) | 0x29 = 0xE9.
        code_point = (code_point << 6) | (static_cast<unsigned char>(text[pos + i]) & 0x3F);
    }
    pos += length;
    return code_point;
}

// Shortest text that reads back to the same double, in fixed notation with at least one decimal.
void append_double(std::string& out, double value)
{
    if (!std::isfinite(value)) {
        out += "null"; // JSON has no spelling for these
        return;
    }
    char buffer[512];
    // Fixed format without a precision writes the shortest digits that read back exactly: 0.1
    // gives "0.1", and 3.0 gives "3", which gets ".0" appended below.
    const auto result = std::to_chars(std::begin(buffer), std::end(buffer), value, std::chars_format::fixed);
    std::string_view digits(buffer, static_cast<std::size_t>(result.ptr - buffer));
    out += digits;
    if (digits.find('.') == std::string_view::npos) {
        out += ".0";
    }
}

} // namespace

void append_json_value(std::string& out, const Json& value, int depth, std::string_view newline,
                       const std::function<void(std::string&)>& drain)
{
    const auto indent = [&](int level) { out.append(static_cast<std::size_t>(level) * 2, ' '); };
    switch (value.type()) {
    case Json::value_t::object: {
        // Empty containers stay on one line, without drain calls.
        if (value.empty()) {
            out += "{}";
            return;
        }
        out += '{';
        out += newline;
        std::size_t index = 0;
        for (const auto& [key, member] : value.items()) {
            indent(depth + 1);
            append_json_string(out, key);
            out += ": ";
            append_json_value(out, member, depth + 1, newline, drain);
            // Counting members decides the comma: every member but the last gets one.
            if (++index < value.size()) {
                out += ',';
            }
            out += newline;
            // drain is called only right after a line break, so a caller may write out and empty
            // the text there; later appends never look back at earlier text.
            if (drain) {
                drain(out);
            }
        }
        indent(depth);
        out += '}';
        return;
    }
    case Json::value_t::array: {
        if (value.empty()) {
            out += "[]";
            return;
        }
        out += '[';
        out += newline;
        std::size_t index = 0;
        for (const auto& element : value) {
            indent(depth + 1);
            append_json_value(out, element, depth + 1, newline, drain);
            if (++index < value.size()) {
                out += ',';
            }
            out += newline;
            if (drain) {
                drain(out);
            }
        }
        indent(depth);
        out += ']';
        return;
    }
    case Json::value_t::string:
        append_json_string(out, value.get_ref<const std::string&>());
        return;
    case Json::value_t::boolean:
        out += value.get<bool>() ? "true" : "false";
        return;
    case Json::value_t::number_integer:
        out += std::to_string(value.get<std::int64_t>());
        return;
    case Json::value_t::number_unsigned:
        out += std::to_string(value.get<std::uint64_t>());
        return;
    case Json::value_t::number_float:
        append_double(out, value.get<double>());
        return;
    case Json::value_t::null:
    case Json::value_t::binary:
    // Binary and discarded values have no JSON form and are written as null.
    case Json::value_t::discarded:
        out += "null";
        return;
    }
}

void append_json_string(std::string& out, std::string_view text)
{
    out += '"';
    for (std::size_t pos = 0; pos < text.size();) {
        const char32_t c = next_code_point(text, pos);
        switch (c) {
        case U'"':
            out += "\\\"";
            break;
        case U'\\':
            out += "\\\\";
            break;
        case U'\n':
            out += "\\n";
            break;
        case U'\r':
            out += "\\r";
            break;
        case U'\t':
            out += "\\t";
            break;
        case U'\b':
            out += "\\b";
            break;
        case U'\f':
            out += "\\f";
            break;
        default:
            if (c < 0x20 || (c >= 0x7F && c <= 0xFFFF)) {
                append_unicode_escape(out, c);
            } else if (c > 0xFFFF) {
                const char32_t offset = c - 0x10000;
                append_unicode_escape(out, 0xD800 + (offset >> 10));
                append_unicode_escape(out, 0xDC00 + (offset & 0x3FF));
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    out += '"';
}

std::optional<Json> load_json_file(const fs::path& path)
{
    const auto text = read_regular_file(path);
    // A failed read, a leading byte order mark or invalid UTF-8 all mean no document.
    if (!text || text->starts_with(BYTE_ORDER_MARK) || !is_valid_utf8(*text)) {
        return std::nullopt;
    }
    return parse_json_text(*text);
}

Json load_json_file(const fs::path& path, Json default_value)
{
    auto document = load_json_file(path);
    // Every failure of the other overload yields default_value.
    return document ? std::move(*document) : std::move(default_value);
}

namespace {

// About the length of the formatted value (escapes not counted), so that the text is written into one
// buffer: a growing one holds up to three times the text for a moment, which for a manifest listing a
// hundred thousand files is megabytes.
std::size_t formatted_size_estimate(const Json& value, std::size_t depth)
{
    // Two characters cover a CRLF break; the comma is not counted.
    const std::size_t line_start = 2 + 2 * (depth + 1); // line break and indent
    std::size_t size = 2;
    if (value.is_object()) {
        for (auto member = value.begin(); member != value.end(); ++member) {
            // The 4 covers the key's two quotes and ": ".
            size += line_start + member.key().size() + 4 + formatted_size_estimate(member.value(), depth + 1);
        }
    } else if (value.is_array()) {
        for (const auto& item : value) {
            size += line_start + formatted_size_estimate(item, depth + 1);
        }
    } else if (value.is_string()) {
        size += value.get_ref<const std::string&>().size();
    } else {
        // Scalars count a flat 24, replacing the 2. Example: {"a": 1} at depth 0 estimates 2 + 4 +
        // 1 + 4 + 24 = 35, against 12 characters written with "\n".
        size = 24;
    }
    return size;
}

} // namespace

std::string format_json_document(const Json& data, std::string_view newline)
{
    std::string out;
    // Reserving once avoids the repeated growth the estimate exists for; the result stays correct
    // when the estimate falls short.
    out.reserve(formatted_size_estimate(data, 0));
    append_json_value(out, data, 0, newline);
    return out;
}

std::string_view native_newline()
{
#ifdef _WIN32
    return "\r\n";
#else
    return "\n";
#endif
}

void save_json_file(const fs::path& path, const Json& data)
{
    // Windows files get CRLF breaks and others LF, from native_newline.
    replace_file_atomically(path, format_json_document(data, native_newline()));
}

} // namespace morvane
