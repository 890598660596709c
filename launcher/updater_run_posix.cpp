/*
 * Runs the updater as a child with posix_spawn, reads what it writes on a pipe until every write
 * end closes, then waits for it to exit. A signal handler shares two flags with this code.
 * updater_pid, set only while the child runs, lets stops reach the child. stop_signal records that
 * a stop came. forward_stop_signals must come before run_updater for stops to be passed on.
 * stop_signal_received, afterwards, both reads the flag and restores the default actions.
 */
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>

#include "launcher/argument_array.h"
#include "launcher/hand_back.h"
#include "launcher/updater_environment.h"
#include "launcher/updater_run.h"

extern char** environ;

namespace morvane {

namespace {

constexpr std::array<int, 3> STOP_SIGNALS{SIGINT, SIGTERM, SIGHUP};

// Written by the main flow and read by pass_on. 0 means there is no child to forward to.
volatile std::sig_atomic_t updater_pid = 0;
// The last stop signal caught, or 0 until one arrives.
volatile std::sig_atomic_t stop_signal = 0;

extern "C" void pass_on(int signal)
{
    // kill may change errno, which the interrupted code could be about to read.
    const int saved_errno = errno;
    stop_signal = signal;
    if (const pid_t pid = updater_pid; pid > 0) {
        ::kill(pid, signal);
    }
    errno = saved_errno;
}

std::vector<std::string> own_environment()
{
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        entries.emplace_back(*entry);
    }
    return entries;
}

// Reads to the end, so that the updater never blocks on a full pipe; a message over the limit is dropped.
std::string read_hand_back(int fd)
{
    std::string message;
    bool too_long = false;
    std::array<char, 65536> buffer;
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        // An interrupted read is retried rather than taken for the end of the message.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // Zero means every write end is closed, which happens once the updater and anything
        // holding the channel have closed it. An error also ends the read.
        if (got <= 0) {
            break;
        }
        // Once over HAND_BACK_LIMIT the flag stays set. Reading goes on to drain the pipe, but
        // nothing more is kept.
        too_long = too_long || message.size() + static_cast<std::size_t>(got) > HAND_BACK_LIMIT;
        if (!too_long) {
            message.append(buffer.data(), static_cast<std::size_t>(got));
        }
    }
    return too_long ? std::string() : message;
}

} // namespace

void forward_stop_signals()
{
    struct sigaction action {};
    action.sa_handler = pass_on;
    // SA_RESTART lets interrupted blocking calls resume after the handler runs.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (const int signal : STOP_SIGNALS) {
        ::sigaction(signal, &action, nullptr);
    }
}

UpdaterRun run_updater(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                       const std::filesystem::path& launcher_path)
{
    UpdaterRun run;
    std::array<int, 2> channel{};
    // Both ends start close-on-exec, so neither leaks into a child by accident. A failure here is
    // reported like a failed start.
    if (::pipe2(channel.data(), O_CLOEXEC) != 0) {
        run.start_error = errno;
        return run;
    }
    // The write end alone passes to the updater; the launcher's own copy is closed once it runs.
    ::fcntl(channel[1], F_SETFD, 0);
    const std::vector<std::string> environment = updater_environment(own_environment(), channel[1], launcher_path);
    std::vector<std::string> argument_texts{program.string()};
    argument_texts.insert(argument_texts.end(), arguments.begin(), arguments.end());
    const std::vector<char*> argv = argument_array(argument_texts);
    const std::vector<char*> envp = argument_array(environment);

    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), envp.data());
    ::close(channel[1]);
    // The launcher's write end was closed just above, success or not. Left open, read_hand_back
    // would never see end of file.
    if (spawned != 0) {
        ::close(channel[0]);
        run.start_error = spawned;
        return run;
    }
    updater_pid = pid;
    // A stop caught before updater_pid was set found no child to pass to, so it is sent here.
    if (const int early = stop_signal; early != 0) {
        ::kill(pid, early); // came while it was being started
    }
    run.hand_back = read_hand_back(channel[0]);
    ::close(channel[0]);
    // Retried on EINTR, since a forwarded stop can interrupt the wait.
    while (::waitpid(pid, &run.wait_status, 0) < 0 && errno == EINTR) {
    }
    // Cleared so that a later stop is no longer sent to a process id that may be reused.
    updater_pid = 0;
    return run;
}

bool stop_signal_received()
{
    sigset_t stops;
    sigemptyset(&stops);
    for (const int signal : STOP_SIGNALS) {
        sigaddset(&stops, signal);
    }
    sigset_t before;
    ::sigprocmask(SIG_BLOCK, &stops, &before);
    // Read with the stop signals blocked, so none can slip in between this check and the reset to
    // default actions below.
    const bool received = stop_signal != 0;
    // From here on, a stop ends the launcher through its default action instead of only being
    // recorded.
    for (const int signal : STOP_SIGNALS) {
        std::signal(signal, SIG_DFL);
    }
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
    return received;
}

} // namespace morvane
