/*
 * Implements Sha256Digest on OpenSSL's EVP interface. The constructor starts a SHA-256 context,
 * update feeds bytes into it, and finish writes the 32-byte digest.
 */
#include "releases/sha256_digest.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace morvane {

struct Sha256Digest::State {
    // EVP_MD_CTX_free runs when State is destroyed. This includes the case where the constructor
    // throws after make_unique, because state_ is already built by then.
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context{EVP_MD_CTX_new(), &EVP_MD_CTX_free};
};

Sha256Digest::Sha256Digest() : state_(std::make_unique<State>())
{
    if (!state_->context || EVP_DigestInit_ex(state_->context.get(), EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("Could not start a SHA-256 computation.");
    }
}

Sha256Digest::~Sha256Digest() = default;

void Sha256Digest::update(const char* bytes, std::size_t size)
{
    if (EVP_DigestUpdate(state_->context.get(), bytes, size) != 1) {
        throw std::runtime_error("Could not compute a SHA-256.");
    }
}

Sha256 Sha256Digest::finish()
{
    Sha256 digest{};
    unsigned int length = 0;
    // The length check rejects a digest of any size other than 32 bytes, so a partly filled array
    // is never returned.
    if (EVP_DigestFinal_ex(state_->context.get(), digest.data(), &length) != 1 || length != digest.size()) {
        throw std::runtime_error("Could not compute a SHA-256.");
    }
    return digest;
}

} // namespace morvane
