/*
 * Implements Sha256Digest on Windows CNG. The constructor opens the SHA-256 algorithm provider and
 * creates a hash object on it. update feeds data in pieces whose length fits CNG's ULONG, and
 * finish writes the digest into a 32-byte array.
 */
#include "releases/sha256_digest.h"

#include <windows.h>

#include <bcrypt.h>

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace morvane {

namespace {

bool succeeded(NTSTATUS status)
{
    // NTSTATUS values of zero or above count as success, and negative values count as errors.
    return status >= 0;
}

} // namespace

struct Sha256Digest::State {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;

    // Releases the handles in reverse order of creation, the hash before its provider. This also
    // runs when the constructor throws, so a provider opened before a failed BCryptCreateHash is
    // still closed.
    ~State()
    {
        if (hash != nullptr) {
            ::BCryptDestroyHash(hash);
        }
        if (algorithm != nullptr) {
            ::BCryptCloseAlgorithmProvider(algorithm, 0);
        }
    }
};

Sha256Digest::Sha256Digest() : state_(std::make_unique<State>())
{
    // CNG keeps the hash object itself when it is given no buffer for it (Windows 7 and later).
    if (!succeeded(::BCryptOpenAlgorithmProvider(&state_->algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0)) ||
        !succeeded(::BCryptCreateHash(state_->algorithm, &state_->hash, nullptr, 0, nullptr, 0, 0))) {
        throw std::runtime_error("Could not start a SHA-256 computation.");
    }
}

Sha256Digest::~Sha256Digest() = default;

void Sha256Digest::update(const char* bytes, std::size_t size)
{
    while (size > 0) {
        // A size_t length can exceed ULONG's maximum. For example, a 5 GiB buffer is hashed as one
        // piece of 4294967295 bytes followed by the rest.
        const auto piece = static_cast<ULONG>(std::min<std::size_t>(size, std::numeric_limits<ULONG>::max()));
        // BCryptHashData takes a non-const pointer, so the const is cast away.
        auto* input = reinterpret_cast<PUCHAR>(const_cast<char*>(bytes));
        if (!succeeded(::BCryptHashData(state_->hash, input, piece, 0))) {
            throw std::runtime_error("Could not compute a SHA-256.");
        }
        bytes += piece;
        size -= piece;
    }
}

Sha256 Sha256Digest::finish()
{
    Sha256 digest{};
    if (!succeeded(::BCryptFinishHash(state_->hash, digest.data(), static_cast<ULONG>(digest.size()), 0))) {
        throw std::runtime_error("Could not compute a SHA-256.");
    }
    return digest;
}

} // namespace morvane
