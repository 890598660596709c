/*
 * Runs the operation in a forked child, which has its own copy of the test's memory and so needs
 * no plan, then waits for its exit code; a child ended by a signal, such as the SIGKILL from
 * end_child_after, reports ENDED_FROM_OUTSIDE.
 */
#include "tests/install/crash_child.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

namespace morvane::testing {

namespace {

pid_t start_child(const std::function<void()>& run_here)
{
    const pid_t child = ::fork();
    if (child == 0) {
        run_here();
        // Reached only when run_here returns; _exit keeps the child from running the parent's
        // destructors.
        end_process_abruptly(RAN_TO_THE_END);
    }
    return child;
}

int exit_code(pid_t child)
{
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : ENDED_FROM_OUTSIDE;
}

} // namespace

int run_in_child(const CrashChildPlan&, const std::function<void()>& run_here)
{
    return exit_code(start_child(run_here));
}

int end_child_after(const CrashChildPlan&, std::chrono::microseconds delay, const std::function<void()>& run_here)
{
    const pid_t child = start_child(run_here);
    std::this_thread::sleep_for(delay);
    ::kill(child, SIGKILL);
    return exit_code(child);
}

std::optional<CrashChildPlan> crash_child_plan()
{
    return std::nullopt;
}

void end_process_abruptly(int code)
{
    ::_exit(code);
}

} // namespace morvane::testing
