// Start-up: the updater's window against a bare Qt Widgets window, each started as a new process and
// timed from the start of the process to its first painted frame, in turns, and the median ratio.
// Goal: the updater takes at most 1.3 times the bare window's time (offscreen).
// Then, on Linux, what the launcher adds: the built program's --version through the launcher against
// the program started directly, in turns, from the start of the process to its end.
// Usage: QT_QPA_PLATFORM=offscreen startup_bench [rounds, default 21]
// Each child runs in an empty working folder, with no Steam installation found there.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include "app/app.h"
#include "tests/support/temp_dir.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Reports on stdout once the window's first frame has been painted, then ends the event loop.
class FirstFrameReporter : public QObject {
public:
    explicit FirstFrameReporter(QWidget* window) : window_(window)
    {
        QApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!reported_ && event->type() == QEvent::Paint && watched == window_) {
            reported_ = true;
            // Queued, so it runs once the whole frame is painted and flushed.
            QTimer::singleShot(0, this, [] {
                std::fputs("painted\n", stdout);
                std::fflush(stdout);
                QApplication::quit();
            });
        }
        return false;
    }

private:
    QWidget* window_;
    bool reported_ = false;
};

int run_child(bool updater, int argc, char** argv)
{
    QApplication application(argc, argv);
    QWidget window;
    FirstFrameReporter reporter(&window);
    if (updater) {
        // As the program's main builds it: the real dialogs, shell, Steam scan and resources.
        morvane::AppDependencies dependencies = morvane::default_app_dependencies(&window);
        dependencies.resource_dir = MORVANE_RESOURCE_DIR;
        morvane::App app(&window, std::move(dependencies));
        window.show();
        return QApplication::exec();
    }
    window.resize(1280, 920);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("A bare Qt Widgets window"), &window));
    window.show();
    return QApplication::exec();
}

// Starts this program as a child of the given kind and returns the seconds to its first frame.
double time_child(const char* self, const char* kind, const std::filesystem::path& workdir)
{
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) {
        throw std::runtime_error("pipe failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0); // Qt's notes
    posix_spawn_file_actions_addchdir_np(&actions, workdir.c_str());
    std::string child_flag = "--child";
    std::string child_kind = kind;
    char* child_argv[] = {const_cast<char*>(self), child_flag.data(), child_kind.data(), nullptr};

    const auto start = Clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, self, &actions, nullptr, child_argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_ends[1]);
    if (spawned != 0) {
        close(pipe_ends[0]);
        throw std::runtime_error("could not start the child");
    }
    char line[16] = {};
    const ssize_t got = read(pipe_ends[0], line, sizeof line - 1);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    close(pipe_ends[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (got <= 0 || std::strncmp(line, "painted", 7) != 0) {
        throw std::runtime_error(std::string("the ") + kind + " window never painted");
    }
    return seconds;
}

// Runs `program --version` with its output dropped and returns the seconds until it ended.
double time_version(const char* program)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::string version_flag = "--version";
    char* argv[] = {const_cast<char*>(program), version_flag.data(), nullptr};
    const auto start = Clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error(std::string(program) + " --version failed");
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--child") == 0) {
        return run_child(std::strcmp(argv[2], "updater") == 0, argc, argv);
    }
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
    // The children start in another folder, so this program is named by its full path.
    const std::string self = std::filesystem::canonical("/proc/self/exe").string();
    morvane::testing::TempDir workdir;
    std::vector<double> updater;
    std::vector<double> bare;
    std::vector<double> ratios;
    time_child(self.c_str(), "bare", workdir.path()); // warms the caches both share
    for (int round = 0; round < rounds; ++round) {
        // Alternate who goes first, so neither always finds the caches warmer.
        const bool updater_first = round % 2 == 0;
        const double first = time_child(self.c_str(), updater_first ? "updater" : "bare", workdir.path());
        const double second = time_child(self.c_str(), updater_first ? "bare" : "updater", workdir.path());
        updater.push_back(updater_first ? first : second);
        bare.push_back(updater_first ? second : first);
        ratios.push_back(updater.back() / bare.back());
    }
    std::printf("first painted frame, median of %d rounds (platform %s):\n", rounds,
                std::getenv("QT_QPA_PLATFORM") != nullptr ? std::getenv("QT_QPA_PLATFORM") : "default");
    std::printf("  bare Qt Widgets window  %7.1f ms\n", median(bare) * 1000);
    std::printf("  Morvane Nightly Updater %7.1f ms\n", median(updater) * 1000);
    std::printf("  ratio (updater / bare)  %7.2fx   goal <= 1.30x\n", median(ratios));

#ifdef MORVANE_LAUNCHER
    std::vector<double> through_launcher;
    std::vector<double> direct;
    std::vector<double> added;
    time_version(MORVANE_LAUNCHER);
    for (int round = 0; round < rounds; ++round) {
        const bool launcher_first = round % 2 == 0;
        const double first = time_version(launcher_first ? MORVANE_LAUNCHER : MORVANE_UPDATER);
        const double second = time_version(launcher_first ? MORVANE_UPDATER : MORVANE_LAUNCHER);
        through_launcher.push_back(launcher_first ? first : second);
        direct.push_back(launcher_first ? second : first);
        added.push_back(through_launcher.back() - direct.back());
    }
    std::printf("--version to its end, median of %d rounds:\n", rounds);
    std::printf("  the program directly   %7.1f ms\n", median(direct) * 1000);
    std::printf("  through the launcher   %7.1f ms\n", median(through_launcher) * 1000);
    std::printf("  added by the launcher  %7.1f ms\n", median(added) * 1000);
#endif
    return EXIT_SUCCESS;
}
