// The kinds of failure the engine raises on purpose.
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

// The user stopped the operation while it downloaded ("Cancel" beside the download line, or closing
// the window). It ends the work like any failure, so what was changed is rolled back; the user reads
// its message alone, without the command's failure prefix. Not a UserError, so no handler meant for
// ordinary failures takes it for one.
class OperationCancelled : public std::runtime_error {
public:
    OperationCancelled() : std::runtime_error("Install cancelled.") {}
};

// The build an install was asked for is already what the game folder's restore point records as
// installed: nothing was changed, and the message says so. Not a failure, so not a UserError: the
// install command shows it as information.
class AlreadyInstalled : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An install that had to finish by a given moment would not have: it stopped before unpacking, having
// changed nothing in the game folder, and the downloaded package is kept for the next install of the same
// release. The message says so. Not a failure, so not a UserError.
class PackageKept : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace morvane
