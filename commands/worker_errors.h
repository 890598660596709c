// The text a command shows for a failure caught while it worked (on a worker of the window, or in the
// command line).
#pragma once

#include <exception>
#include <string>

namespace morvane {

// The prefixes a command puts in front of a failure. A command that makes no network request has
// only the general one.
struct ErrorPrefixes {
    std::string general; // e.g. "Install failed: "
    std::string http;    // e.g. "HTTP error during install: "; empty for commands without requests
};

// The prefixes of the nightly check and the nightly install, the same in the window and the command line.
inline const ErrorPrefixes NIGHTLY_CHECK_ERRORS{"Error while checking nightly release: ",
                                                "HTTP error while checking nightly release: "};
inline const ErrorPrefixes NIGHTLY_INSTALL_ERRORS{"Install failed: ", "HTTP error during install: "};

// An HTTP status failure gives the HTTP prefix and the numeric code; a cancellation its own message
// alone ("Install cancelled."); anything else gives the general prefix and the failure's own message.
std::string describe_worker_failure(const std::exception_ptr& failure, const ErrorPrefixes& prefixes);

// True when the failure is the user's cancellation (OperationCancelled), which is not an error.
bool is_cancellation(const std::exception_ptr& failure);

} // namespace morvane
