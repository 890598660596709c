// The two kinds of failure the engine raises on purpose.
#pragma once

#include <stdexcept>
#include <string>

namespace morvane {

// A failure whose message is the one sentence the user reads.
class UserError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A response whose final status lies outside 200-299; the commands show the numeric code.
class HttpStatusError : public std::runtime_error {
public:
    explicit HttpStatusError(int status) : std::runtime_error("HTTP status " + std::to_string(status)), status_(status)
    {
    }
    int status() const noexcept { return status_; }

private:
    int status_;
};

} // namespace morvane
