// Handing a web address to the default browser and a folder to the system file manager. Platform
// code, chosen by the build; no Qt here, so the Windows form compiles without it.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace morvane {

class DesktopShell {
public:
    virtual ~DesktopShell() = default;

    // Throws std::runtime_error when the address is not a web address or the shell refuses it.
    virtual void open_url(const std::string& url) = 0;
    // Throws std::runtime_error when the shell refuses the folder.
    virtual void open_folder(const std::filesystem::path& folder) = 0;
};

// Addresses come from release records read off the network: only http and https ones are handed to
// the shell, which would otherwise also start programs or open local files.
bool is_web_address(std::string_view url);
void require_web_address(std::string_view url);

// The running platform's shell.
std::unique_ptr<DesktopShell> make_desktop_shell();

} // namespace morvane
