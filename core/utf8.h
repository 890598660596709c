// UTF-8 checks for text read from files and from the network.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace morvane {

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or values above U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// Length of the well-formed sequence that starts at `pos` (below the size), or 0 when the bytes there
// are ill-formed.
std::size_t valid_sequence_length(std::string_view bytes, std::size_t pos);

// The bytes with every ill-formed sequence left out.
std::string drop_invalid_utf8(std::string_view bytes);

} // namespace morvane
