// The wall clock as the updater records it: seconds since the Unix epoch, with a fraction.
#pragma once

namespace morvane {

double unix_time_now();

} // namespace morvane
