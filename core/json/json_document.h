// Reading and writing the JSON documents the updater keeps on disk.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace morvane {

// Every JSON record keeps its members in insertion order.
using Json = nlohmann::ordered_json;

// The document in the file, or none when the file is missing, unreadable, not strict UTF-8, starts
// with a byte-order mark, or is not exactly one JSON document. Never throws.
std::optional<Json> load_json_file(const std::filesystem::path& path);

// The document in the file, or `default_value` in every case where the overload above gives none.
Json load_json_file(const std::filesystem::path& path, Json default_value);

// The exact text save_json_file writes: two-space indent, every character from U+007F up escaped as
// lower-case \u escapes, doubles in shortest round-trip fixed notation, no final line break.
// `newline` is "\n" or "\r\n".
std::string format_json_document(const Json& data, std::string_view newline);

// Appends the value as format_json_document writes it, nested `depth` levels deep: its lines after the
// first are indented by two spaces a level more. `drain`, when given, is called after each element of
// an array and each member of an object and may take the text written so far out of `out`, so that a
// large document need not be held whole.
void append_json_value(std::string& out, const Json& value, int depth, std::string_view newline,
                       const std::function<void(std::string&)>& drain = {});

// Appends `text` as a JSON string the way format_json_document writes one, quotes included.
void append_json_string(std::string& out, std::string_view text);

// The platform's line break: CR LF on Windows, LF elsewhere.
std::string_view native_newline();

// Writes the document through a temporary file in the same folder that is flushed and renamed over
// the target, so the target holds either its old or its new content. Throws on failure.
void save_json_file(const std::filesystem::path& path, const Json& data);

} // namespace morvane
