#include <windows.h>

#include <iostream>

#include "cli/game_start.h"
#include "cli/windows_command_line.h"
#include "core/fs/unique_handle_windows.h"
#include "core/paths.h"

namespace morvane {

// Windows handles are not inherited unless made so, so there is nothing to note; and there is no launcher.
GameStart::GameStart(std::optional<int>) {}

// Windows games load the package's dinput8.dll from their folder without any override.
int GameStart::run(const std::vector<std::string>& command, const std::filesystem::path& working_folder,
                   const std::optional<std::string>&) const
{
    std::wstring line = path_from_utf8(windows_command_line(command)).wstring();
    const std::wstring folder = working_folder.wstring();
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    std::cout.flush();
    std::cerr.flush();
    // The standard handles the updater was given pass on to the game; the rest are not inheritable.
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, folder.c_str(), &startup,
                          &process)) {
        const DWORD error = ::GetLastError();
        std::cerr << "The game could not be started: " << command[0] << ": Windows error " << error << '\n';
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? EXIT_COMMAND_NOT_FOUND
                                                                              : EXIT_COMMAND_NOT_RUNNABLE;
    }
    const UniqueHandle process_handle(process.hProcess);
    const UniqueHandle thread_handle(process.hThread);
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD exit_code = 0;
    ::GetExitCodeProcess(process.hProcess, &exit_code);
    return static_cast<int>(exit_code);
}

void GameStart::decline() const {}

} // namespace morvane
