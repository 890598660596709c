#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "cli/dll_override.h"
#include "cli/game_start.h"

namespace morvane {

namespace {

std::vector<int> open_descriptors()
{
    std::vector<int> descriptors;
    DIR* folder = ::opendir("/proc/self/fd");
    if (folder == nullptr) {
        return descriptors;
    }
    const int own = ::dirfd(folder);
    while (const dirent* entry = ::readdir(folder)) {
        char* end = nullptr;
        const long descriptor = std::strtol(entry->d_name, &end, 10);
        if (*end == '\0' && end != entry->d_name && descriptor != own) {
            descriptors.push_back(static_cast<int>(descriptor));
        }
    }
    ::closedir(folder);
    return descriptors;
}

} // namespace

GameStart::GameStart() : inherited_(open_descriptors()) {}

int GameStart::run(const std::vector<std::string>& command, const std::filesystem::path& working_folder,
                   const std::optional<std::string>& dll_overrides) const
{
    if (::chdir(working_folder.c_str()) != 0) {
        std::cerr << "The game could not be started in " << working_folder.string() << ": " << std::strerror(errno)
                  << '\n';
        return EXIT_COMMAND_NOT_RUNNABLE;
    }
    // A descriptor a library opened without close-on-exec (a connection left to a timed-out request) must
    // not stay open in the game for as long as it runs.
    for (const int descriptor : open_descriptors()) {
        if (std::find(inherited_.begin(), inherited_.end(), descriptor) == inherited_.end()) {
            ::fcntl(descriptor, F_SETFD, ::fcntl(descriptor, F_GETFD) | FD_CLOEXEC);
        }
    }
    if (dll_overrides) {
        ::setenv(std::string(DLL_OVERRIDE_VARIABLE).c_str(), dll_overrides->c_str(), 1);
    }
    std::vector<char*> arguments;
    for (const std::string& argument : command) {
        arguments.push_back(const_cast<char*>(argument.c_str()));
    }
    arguments.push_back(nullptr);
    std::cout.flush();
    std::cerr.flush();
    ::execvp(arguments[0], arguments.data());
    const int error = errno;
    std::cerr << "The game could not be started: " << command[0] << ": " << std::strerror(error) << '\n';
    return error == ENOENT ? EXIT_COMMAND_NOT_FOUND : EXIT_COMMAND_NOT_RUNNABLE;
}

} // namespace morvane
