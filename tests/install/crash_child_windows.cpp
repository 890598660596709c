/*
 * Starts this test program again, filtered to the current test, and passes the plan in environment
 * variables that the child reads back through crash_child_plan. The parent waits on the process
 * handle for the exit code. A child ended with TerminateProcess exits with TERMINATED, which
 * exit_code turns into ENDED_FROM_OUTSIDE; every other code is passed on as an int.
 */
#include "tests/install/crash_child.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace morvane::testing {

namespace {

// The child is this test program started again for the current test alone; these variables carry its
// plan, and TMP sends the child's own test folders where the plan says.
constexpr const wchar_t* GAME_VARIABLE = L"MORVANE_CRASH_CHILD_GAME";
constexpr const wchar_t* TEMP_VARIABLE = L"MORVANE_CRASH_CHILD_TEMP";
constexpr const wchar_t* STEP_VARIABLE = L"MORVANE_CRASH_CHILD_STEP";
constexpr const wchar_t* TEMP_FILES_VARIABLE = L"TMP";
// The exit code a child ended from outside is given.
constexpr UINT TERMINATED = 0xDEAD;

std::optional<std::wstring> variable(const wchar_t* name)
{
    // With no buffer the call returns the length including the terminating null, and 0 when the
    // variable is unset.
    const DWORD size = ::GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0) {
        return std::nullopt;
    }
    std::wstring value(size, L'\0');
    // The second call returns the length without the null, so for "abc" the buffer of 4 shrinks to
    // 3.
    value.resize(::GetEnvironmentVariableW(name, value.data(), size));
    return value;
}

// Sets environment variables of this process until destroyed, so a child started meanwhile inherits them.
class ChildEnvironment {
public:
    void set(const wchar_t* name, const std::wstring& value)
    {
        // The earlier value, or its absence, is saved first so the destructor can put it back, or
        // delete the variable by passing nullptr.
        saved_.push_back({name, variable(name)});
        ::SetEnvironmentVariableW(name, value.c_str());
    }
    ~ChildEnvironment()
    {
        for (const auto& [name, value] : saved_) {
            ::SetEnvironmentVariableW(name, value ? value->c_str() : nullptr);
        }
    }

private:
    std::vector<std::pair<const wchar_t*, std::optional<std::wstring>>> saved_;
};

std::wstring this_program()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        // A truncated path returns the full buffer size, so only a shorter length is the whole
        // path; otherwise the buffer doubles, 260 to 520 and on.
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

HANDLE start_child(const CrashChildPlan& plan)
{
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string(test->test_suite_name()) + "." + test->name();
    const auto program = this_program();
    std::wstring command = L"\"" + program + L"\" --gtest_filter=" + std::wstring(filter.begin(), filter.end());

    // Must live until CreateProcessW has run, since the child copies this process's environment
    // when it starts; the old values come back when the function returns.
    ChildEnvironment environment;
    environment.set(GAME_VARIABLE, plan.game_folder.wstring());
    environment.set(TEMP_VARIABLE, plan.temp_files.wstring());
    environment.set(STEP_VARIABLE, std::to_wstring(plan.kill_at));
    environment.set(TEMP_FILES_VARIABLE, plan.child_folders.wstring());
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &process)) {
        throw std::runtime_error("could not start the crash test's child: error " + std::to_string(::GetLastError()));
    }
    ::CloseHandle(process.hThread);
    return process.hProcess;
}

int exit_code(HANDLE child)
{
    ::WaitForSingleObject(child, INFINITE);
    DWORD code = 0;
    ::GetExitCodeProcess(child, &code);
    ::CloseHandle(child);
    return code == TERMINATED ? ENDED_FROM_OUTSIDE : static_cast<int>(code);
}

} // namespace

// run_here goes unused; the started child reaches the operation through crash_child_plan in the
// test.
int run_in_child(const CrashChildPlan& plan, const std::function<void()>&)
{
    return exit_code(start_child(plan));
}

int end_child_after(const CrashChildPlan& plan, std::chrono::microseconds delay, const std::function<void()>&)
{
    const HANDLE child = start_child(plan);
    std::this_thread::sleep_for(delay);
    ::TerminateProcess(child, TERMINATED);
    return exit_code(child);
}

std::optional<CrashChildPlan> crash_child_plan()
{
    const auto game = variable(GAME_VARIABLE);
    const auto temp = variable(TEMP_VARIABLE);
    const auto step = variable(STEP_VARIABLE);
    if (!game || !temp || !step) {
        return std::nullopt;
    }
    // child_folders stays empty: the child already has TMP pointing there.
    return CrashChildPlan{*game, *temp, std::stoull(*step), {}};
}

void end_process_abruptly(int code)
{
    ::TerminateProcess(::GetCurrentProcess(), static_cast<UINT>(code));
    ::ExitProcess(static_cast<UINT>(code)); // not reached: TerminateProcess does not return for this process
}

} // namespace morvane::testing
