// Reading the Steam client's text files: only quoted key-value pairs are looked at, nothing else.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morvane {

// The content of a regular file as UTF-8, with ill-formed byte sequences left out; none when the path
// names no regular file or reading fails.
std::optional<std::string> read_steam_text(const std::filesystem::path& path);

// Every value written as `"key" "value"` (white space, line breaks included, between the two), in text
// order. The key matches without regard to ASCII letter case and must be quoted on its own, so "path"
// does not match "contentpath". Empty values are left out. Same matches as the regular expression
// `"key"\s*"([^"]+)"` with the case-insensitive flag, without its recursion depth on long values.
std::vector<std::string> find_quoted_values(std::string_view text, std::string_view key);

} // namespace morvane
