// Turns the rotations of wheel events into whole scroll steps of the page.
#pragma once

namespace morvane {

// Units the page scrolls for one wheel event of rotation `delta` (eighths of a degree, 120 a notch):
// -delta / 120 truncated toward zero, positive meaning down.
int wheel_scroll_steps(int delta);

// A notched wheel sends whole notches of 120 (eighths of a degree) and steps exactly as
// wheel_scroll_steps says. High-resolution wheels and touchpads send many small rotations, which add
// up here until they make a whole step; the rest waits for the next event. A change of direction
// drops what was left over, so turning back responds at once.
class WheelAccumulator {
public:
    // Units to scroll for one event of rotation `delta`; positive means down.
    int steps(int delta);

private:
    int pending_ = 0; // rotation not yet turned into a step, always less than a notch
};

} // namespace morvane
