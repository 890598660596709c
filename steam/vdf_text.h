// The structure of a Steam client text file in KeyValues form ("key" "value" pairs and "key" { ... }
// blocks), with where everything lies in the text, so that a caller can change one value or add one
// entry and keep every other byte as it was.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace morvane {

struct VdfNode {
    std::string_view key;  // the bytes between the key's quotes, escapes kept
    std::size_t start = 0; // the key's opening quote
    std::size_t end = 0;   // one past the value's closing quote, or the block's closing brace
    bool is_block = false;
    // A value: its first byte after the opening quote, and its closing quote. A block: one past its
    // opening brace, and its closing brace.
    std::size_t inner_start = 0;
    std::size_t inner_end = 0;
    std::vector<VdfNode> children; // a block's entries, in text order
};

// Blocks nested deeper than this are refused rather than followed.
inline constexpr std::size_t DEEPEST_VDF_BLOCK = 64;

// The entries of the text at its top level, or the sentence saying why the text is not of the form the
// Steam client writes: every key and value quoted (a backslash escapes the byte after it), blocks
// balanced, "//" comments to the end of a line, nothing else between them but white space.
std::variant<std::vector<VdfNode>, std::string> parse_vdf(std::string_view text);

// The first entry whose key matches `key` without regard to ASCII letter case, as the client looks keys
// up; null when there is none.
const VdfNode* find_vdf_entry(const std::vector<VdfNode>& entries, std::string_view key);

// A value's text with its escapes undone ("\\" and "\"" stand for a backslash and a quote; a backslash
// before any other byte stays as it is), and where each byte of it lies in the escaped form: byte i of
// `text` starts at raw_offsets[i], and raw_offsets[text.size()] is the escaped form's length. The byte
// after such a kept backslash has no offset of its own (npos): the two are read as one, so nothing may be
// put between them.
struct VdfString {
    std::string text;
    std::vector<std::size_t> raw_offsets;
};
VdfString unescape_vdf_string(std::string_view raw);

// The text as a quoted value holds it: backslashes and quotes escaped.
std::string escape_vdf_string(std::string_view text);

} // namespace morvane
