// Local time made UTC for the tests of the event log, so that lines and times can be compared whole.
#pragma once

#include <cstdlib>
#include <ctime>

namespace morvane::testing {

inline void use_utc_as_local_time()
{
#ifdef _WIN32
    _putenv_s("TZ", "UTC0");
    _tzset();
#else
    setenv("TZ", "UTC", 1);
    tzset();
#endif
}

} // namespace morvane::testing
