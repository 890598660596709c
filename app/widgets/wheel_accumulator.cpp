#include "app/widgets/wheel_accumulator.h"

namespace morvane {

int wheel_scroll_steps(int delta)
{
    return -(delta / 120); // integer division truncates toward zero; dividing first cannot overflow
}

int WheelAccumulator::steps(int delta)
{
    if ((pending_ > 0 && delta < 0) || (pending_ < 0 && delta > 0)) {
        pending_ = 0;
    }
    // Whole notches step as they always did; only the part below a notch is kept.
    const int steps = wheel_scroll_steps(delta);
    const int rest = delta % 120;
    const int carried = pending_ + rest; // both below a notch in size, so no overflow
    pending_ = carried % 120;
    return steps + wheel_scroll_steps(carried - pending_);
}

} // namespace morvane
