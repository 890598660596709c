#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "launcher/dll_override.h"
#include "launcher/game_exec.h"

namespace morvane {

int replace_with_game(const std::vector<std::string>& command, const std::optional<std::string>& dll_overrides)
{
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
