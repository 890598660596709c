/*
 * Turns a failure captured as an exception_ptr into the one sentence a command shows, and tells
 * whether that failure was the user's cancellation. It works by rethrowing the failure and
 * matching its type.
 */
#include "commands/worker_errors.h"

#include "core/errors.h"

namespace morvane {

std::string describe_worker_failure(const std::exception_ptr& failure, const ErrorPrefixes& prefixes)
{
    // The catch order matters. OperationCancelled and HttpStatusError both derive from
    // std::runtime_error, so they must come before std::exception. For example, a 404 with an http
    // prefix gives "HTTP error during install: 404".
    try {
        std::rethrow_exception(failure);
    } catch (const OperationCancelled& cancelled) {
        return cancelled.what();
    } catch (const HttpStatusError& error) {
        if (!prefixes.http.empty()) {
            return prefixes.http + std::to_string(error.status());
        }
        return prefixes.general + error.what();
    } catch (const std::exception& error) {
        return prefixes.general + error.what();
    } catch (...) {
        return prefixes.general + "unknown failure";
    }
}

// Any other type, including one not derived from std::exception, counts as not cancelled.
bool is_cancellation(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const OperationCancelled&) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace morvane
