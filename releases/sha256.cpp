/*
 * Computes the SHA-256 of a file by streaming it through Sha256Digest in 64 KiB reads, then writes
 * the 32-byte result as lower-case hexadecimal.
 */
#include "releases/sha256.h"

#include <array>
#include <fstream>
#include <stdexcept>

#include "core/fs/system_path.h"
#include "core/paths.h"
#include "releases/sha256_digest.h"

namespace morvane {

namespace {

constexpr std::size_t READ_CHUNK_SIZE = 64 * 1024;

} // namespace

std::string sha256_file_hex(const std::filesystem::path& path)
{
    std::ifstream in(system_path(path), std::ios::binary);
    if (!in) {
        throw std::runtime_error("Could not open " + path_to_utf8(path) + " to compute its SHA-256.");
    }
    Sha256Digest digest;
    std::array<char, READ_CHUNK_SIZE> chunk{};
    // A short final read still sets gcount, so the last bytes are hashed before the stream state
    // ends the loop.
    while (in) {
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        const auto read = static_cast<std::size_t>(in.gcount());
        if (read > 0) {
            digest.update(chunk.data(), read);
        }
    }
    // Reaching end of file also sets failbit, so only badbit tells a read error apart from a
    // normal end.
    if (in.bad()) {
        throw std::runtime_error("Could not read " + path_to_utf8(path) + " to compute its SHA-256.");
    }
    static constexpr char HEX_DIGITS[] = "0123456789abcdef";
    std::string hex;
    // Each byte gives two digits, high nibble first: 0x3c becomes "3c", so the result is always 64
    // characters.
    for (const unsigned char byte : digest.finish()) {
        hex.push_back(HEX_DIGITS[byte >> 4]);
        hex.push_back(HEX_DIGITS[byte & 0x0F]);
    }
    return hex;
}

} // namespace morvane
