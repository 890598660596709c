// The running SHA-256 computation behind sha256_file_hex, one per platform: the system's own hashing
// (CNG) on Windows, libcrypto elsewhere.
#pragma once

#include <array>
#include <cstddef>
#include <memory>

namespace morvane {

using Sha256 = std::array<unsigned char, 32>;

class Sha256Digest {
public:
    // Throws std::runtime_error when the system cannot start a computation.
    Sha256Digest();
    ~Sha256Digest();
    Sha256Digest(const Sha256Digest&) = delete;
    Sha256Digest& operator=(const Sha256Digest&) = delete;

    // Both throw std::runtime_error when the computation fails.
    void update(const char* bytes, std::size_t size);
    Sha256 finish();

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace morvane
