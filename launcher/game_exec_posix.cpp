/*
 * Sets the override in this process's environment when one is given, then replaces the process
 * with the game through execvp. The game thus keeps the process, its working folder and the rest
 * of its environment. Only a failed exec returns here.
 */
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "launcher/argument_array.h"
#include "launcher/dll_override.h"
#include "launcher/game_exec.h"

namespace morvane {

int replace_with_game(const std::vector<std::string>& command, const std::optional<std::string>& dll_overrides)
{
    if (dll_overrides) {
        ::setenv(std::string(DLL_OVERRIDE_VARIABLE).c_str(), dll_overrides->c_str(), 1);
    }
    const std::vector<char*> arguments = argument_array(command);
    // Output still buffered when execvp succeeds would be lost with the old process image, so both
    // streams are flushed first.
    std::cout.flush();
    std::cerr.flush();
    ::execvp(arguments[0], arguments.data());
    // errno is saved before the output below can change it. ENOENT maps to 127, and any other
    // error to 126.
    const int error = errno;
    std::cerr << "The game could not be started: " << command[0] << ": " << std::strerror(error) << '\n';
    return error == ENOENT ? EXIT_COMMAND_NOT_FOUND : EXIT_COMMAND_NOT_RUNNABLE;
}

} // namespace morvane
