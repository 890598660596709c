// Every change an install, restore or recovery makes to a game folder or its backup store counts as one
// step. A test can watch the steps and end its process at any one of them, to prove that recovery copes
// with an interruption at every point.
#pragma once

#include <cstdint>

namespace morvane {

using ChangeStepObserver = void (*)(std::uint64_t step);

// Called with the step's number (from 1, counting across operations) just before each change; nullptr
// stops watching.
void set_change_step_observer(ChangeStepObserver observer);

// Counts the change about to be made.
void count_change_step();

} // namespace morvane
