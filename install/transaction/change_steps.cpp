/*
 * Keeps one process-wide atomic step counter and an optional observer that count_change_step calls
 * with each number.
 */
#include "install/transaction/change_steps.h"

#include <atomic>

namespace morvane {

namespace {

std::atomic<ChangeStepObserver> observer{nullptr};
std::atomic<std::uint64_t> steps{0};

} // namespace

void set_change_step_observer(ChangeStepObserver new_observer)
{
    // Reset first, so a new observer sees steps from 1.
    steps = 0;
    observer = new_observer;
}

void count_change_step()
{
    const auto step = ++steps;
    if (const auto watching = observer.load()) {
        watching(step);
    }
}

} // namespace morvane
