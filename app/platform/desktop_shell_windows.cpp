// The desktop shell on Windows: ShellExecuteW with the "open" verb, for addresses and folders alike.
#include <stdexcept>
#include <string>

#include <windows.h>

#include <shellapi.h>

#include "app/platform/desktop_shell.h"
#include "core/paths.h"

namespace morvane {
namespace {

// Converts in two passes: the first call, with no buffer, returns the UTF-16 length, and the
// second fills a string of exactly that length. MB_ERR_INVALID_CHARS makes the first call return 0
// on malformed bytes, so a malformed address throws instead of being altered. An empty input
// returns early, because a zero-length conversion also returns 0 and would read as a failure.
std::wstring widen(const std::string& utf8)
{
    if (utf8.empty()) {
        return {};
    }
    const int length =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    if (length <= 0) {
        throw std::runtime_error("The address is not valid UTF-8 text.");
    }
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
    return wide;
}

// ShellExecuteW reports success with a value above 32 disguised as an instance handle.
void shell_open(const std::wstring& target, const std::string& shown_target)
{
    // The returned instance handle is cast to an integer so that it can be compared with 32.
    const auto result =
        reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (result <= 32) {
        throw std::runtime_error("Windows could not open " + shown_target + " (error " + std::to_string(result) + ")");
    }
}

// Both commands go through shell_open; each passes a UTF-8 form of the target so that the error
// text can show it.
class WindowsDesktopShell : public DesktopShell {
public:
    void open_url(const std::string& url) override
    {
        require_web_address(url);
        shell_open(widen(url), url);
    }

    void open_folder(const std::filesystem::path& folder) override
    {
        // wstring() already gives the native UTF-16 path, so the folder skips widen and its UTF-8
        // check.
        shell_open(folder.wstring(), path_to_utf8(folder));
    }
};

} // namespace

std::unique_ptr<DesktopShell> make_desktop_shell()
{
    return std::make_unique<WindowsDesktopShell>();
}

} // namespace morvane
