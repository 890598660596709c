// Small text helpers shared across the engine.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace morvane {

// The byte, an ASCII capital turned into its small letter; other bytes unchanged.
char ascii_lower(char c);

// The text with ASCII capitals turned into small letters; other bytes unchanged.
std::string ascii_lower(std::string_view text);

// Whether the byte is a control character: below 0x20 (NUL included), or 0x7F.
bool is_control_character(char c);

// The text with every control character written as \u00XX, so that none can cut a shown sentence short
// or hide in it.
std::string escape_control_characters(std::string_view text);

// The texts joined with `separator` between each two ("a, b").
std::string join_texts(const std::vector<std::string>& texts, std::string_view separator);

} // namespace morvane
