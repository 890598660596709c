/*
 * Converts system_clock's time since its epoch into fractional seconds; for example, 1500 ms gives
 * 1.5.
 */
#include "core/clock.h"

#include <chrono>

namespace morvane {

double unix_time_now()
{
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration<double>(since_epoch).count();
}

} // namespace morvane
