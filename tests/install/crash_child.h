// How the crash test runs an install or restore in another process and ends it abruptly: a fork on
// POSIX systems (crash_child_posix.cpp), and on Windows the test program started again with
// CreateProcess for the one test, ended with TerminateProcess (crash_child_windows.cpp).
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

namespace morvane::testing {

// The exit codes of a child.
inline constexpr int KILLED_AT_STEP = 86;
inline constexpr int RAN_TO_THE_END = 0;
inline constexpr int FAILED = 2;
// What a child's exit code is when it did not end by itself.
inline constexpr int ENDED_FROM_OUTSIDE = -1;

// What a child works on: the test's game folder and temporary-files folder, the change step at which
// it ends itself (0 for none), and where a child that builds its own test folders puts them (they
// outlive a child that is ended abruptly, so they must be outside both folders above).
struct CrashChildPlan {
    std::filesystem::path game_folder;
    std::filesystem::path temp_files;
    std::uint64_t kill_at = 0;
    std::filesystem::path child_folders;
};

// Runs the operation in a child process, which ends itself at change step plan.kill_at; returns its
// exit code. `run_here` runs the operation and ends the process; a fork calls it, a started program
// reaches it through crash_child_plan().
int run_in_child(const CrashChildPlan& plan, const std::function<void()>& run_here);

// Starts the operation in a child process as run_in_child does and ends the child from outside after
// `delay`; returns its exit code, or ENDED_FROM_OUTSIDE.
int end_child_after(const CrashChildPlan& plan, std::chrono::microseconds delay, const std::function<void()>& run_here);

// In a child started as a program of its own (Windows), the plan it was given; never set in a fork or
// in the test itself.
std::optional<CrashChildPlan> crash_child_plan();

// Ends this process at once with `code`: no destructor runs and nothing is flushed, as in a crash.
[[noreturn]] void end_process_abruptly(int code);

} // namespace morvane::testing
