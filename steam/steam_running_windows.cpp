#include "steam/steam_running.h"

#include <windows.h>

#include "core/fs/unique_handle_windows.h"

namespace morvane {

std::optional<RunningSteam> find_running_steam()
{
    // The client writes its process number here as it starts and 0 as it exits; a number left by a client
    // that died names no live process, or one that has ended.
    DWORD pid = 0;
    DWORD size = sizeof pid;
    if (::RegGetValueW(HKEY_CURRENT_USER, L"Software\\Valve\\Steam\\ActiveProcess", L"pid", RRF_RT_REG_DWORD, nullptr,
                       &pid, &size) != ERROR_SUCCESS ||
        pid == 0) {
        return std::nullopt;
    }
    const RunningSteam running{static_cast<long long>(pid),
                               "HKEY_CURRENT_USER\\Software\\Valve\\Steam\\ActiveProcess\\pid"};
    HANDLE opened = ::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (opened == nullptr) {
        // A client started as administrator may refuse to be looked at; it is there all the same.
        return ::GetLastError() == ERROR_ACCESS_DENIED ? std::optional(running) : std::nullopt;
    }
    const UniqueHandle process(opened);
    if (::WaitForSingleObject(process.get(), 0) != WAIT_TIMEOUT) {
        return std::nullopt;
    }
    return running;
}

} // namespace morvane
