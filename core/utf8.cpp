/*
 * Checks UTF-8 one sequence at a time. valid_sequence_length reads the lead byte for the length,
 * and narrows the second byte's range to refuse overlong forms, surrogates and values above
 * U+10FFFF. is_valid_utf8 stops at the first bad sequence, while drop_invalid_utf8 skips one byte
 * and tries again.
 */
#include "core/utf8.h"

#include <cstddef>

namespace morvane {

std::size_t valid_sequence_length(std::string_view bytes, std::size_t pos)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(pos);
    if (lead < 0x80) {
        return 1;
    }
    std::size_t length = 0;
    // Continuation bytes span 0x80-0xBF, and only the second byte's bounds are tightened: after
    // 0xE0 it must be at least 0xA0, so E0 80 80 gives 0.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) {
            low = 0xA0; // no overlong forms
        } else if (lead == 0xED) {
            high = 0x9F; // no surrogates
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) {
            low = 0x90;
        } else if (lead == 0xF4) {
            high = 0x8F; // nothing above U+10FFFF
        }
    } else {
        return 0;
    }
    if (pos + length > bytes.size()) {
        return 0;
    }
    if (byte(pos + 1) < low || byte(pos + 1) > high) {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(pos + i) < 0x80 || byte(pos + i) > 0xBF) {
            return 0;
        }
    }
    return length;
}

bool is_valid_utf8(std::string_view bytes)
{
    for (std::size_t pos = 0; pos < bytes.size();) {
        const auto length = valid_sequence_length(bytes, pos);
        if (length == 0) {
            return false;
        }
        pos += length;
    }
    return true;
}

std::string drop_invalid_utf8(std::string_view bytes)
{
    std::string kept;
    kept.reserve(bytes.size());
    for (std::size_t pos = 0; pos < bytes.size();) {
        const auto length = valid_sequence_length(bytes, pos);
        if (length == 0) {
            // Skipping a single byte lets a good sequence right after a bad lead survive: C3 41
            // keeps 41.
            ++pos;
            continue;
        }
        kept.append(bytes.substr(pos, length));
        pos += length;
    }
    return kept;
}

} // namespace morvane
