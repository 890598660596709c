#include "releases/sha256.h"

#include <openssl/evp.h>

#include <array>
#include <fstream>
#include <memory>
#include <stdexcept>

#include "core/paths.h"

namespace morvane {

namespace {

constexpr std::size_t READ_CHUNK_SIZE = 64 * 1024;

} // namespace

std::string sha256_file_hex(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("Could not open " + path_to_utf8(path) + " to compute its SHA-256.");
    }
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("Could not start a SHA-256 computation.");
    }
    std::array<char, READ_CHUNK_SIZE> chunk{};
    while (in) {
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        const auto read = static_cast<std::size_t>(in.gcount());
        if (read > 0 && EVP_DigestUpdate(context.get(), chunk.data(), read) != 1) {
            throw std::runtime_error("Could not compute the SHA-256 of " + path_to_utf8(path) + ".");
        }
    }
    if (in.bad()) {
        throw std::runtime_error("Could not read " + path_to_utf8(path) + " to compute its SHA-256.");
    }
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int digest_length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest.data(), &digest_length) != 1) {
        throw std::runtime_error("Could not compute the SHA-256 of " + path_to_utf8(path) + ".");
    }
    static constexpr char HEX_DIGITS[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(digest_length * 2);
    for (unsigned int i = 0; i < digest_length; ++i) {
        hex.push_back(HEX_DIGITS[digest[i] >> 4]);
        hex.push_back(HEX_DIGITS[digest[i] & 0x0F]);
    }
    return hex;
}

} // namespace morvane
