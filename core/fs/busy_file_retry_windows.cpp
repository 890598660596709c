/*
 * Treats access-denied, sharing and lock violations as temporary, and re-runs an attempt after
 * each listed wait until it succeeds or fails some other way.
 */
#include "core/fs/busy_file_retry.h"

#include <windows.h>

#include <thread>

namespace morvane {

bool is_busy_file_error(unsigned long error)
{
    return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

unsigned long retry_while_busy(const std::function<unsigned long()>& attempt,
                               std::span<const std::chrono::milliseconds> waits,
                               const std::function<void(std::chrono::milliseconds)>& wait)
{
    // The first try comes before any wait, so nine waits allow at most ten tries.
    unsigned long result = attempt();
    for (const auto delay : waits) {
        // Success (0) and non-busy errors stop the retries at once, and that result is returned
        // unchanged.
        if (!is_busy_file_error(result)) {
            break;
        }
        wait(delay);
        result = attempt();
    }
    return result;
}

unsigned long retry_while_busy(const std::function<unsigned long()>& attempt)
{
    return retry_while_busy(attempt, BUSY_FILE_WAITS,
                            [](std::chrono::milliseconds delay) { std::this_thread::sleep_for(delay); });
}

} // namespace morvane
