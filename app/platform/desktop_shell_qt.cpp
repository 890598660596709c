// The desktop shell through Qt's desktop services, for every platform but Windows.
#include <stdexcept>

#include <QDesktopServices>
#include <QUrl>

#include "app/platform/desktop_shell.h"
#include "app/widgets/text_conversion.h"

namespace morvane {
namespace {

// Both requests become a QDesktopServices::openUrl call, and a false return from it is raised as
// std::runtime_error naming the target, so callers handle a failure here the same way as on
// Windows.
class QtDesktopShell : public DesktopShell {
public:
    void open_url(const std::string& url) override
    {
        // The address goes through require_web_address before anything is handed to Qt.
        require_web_address(url);
        if (!QDesktopServices::openUrl(QUrl(to_qstring(url)))) {
            throw std::runtime_error("The browser could not be started for " + url);
        }
    }

    void open_folder(const std::filesystem::path& folder) override
    {
        // fromLocalFile turns the path into a file URL, which openUrl hands to the desktop's
        // default handler for folders.
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path_to_qstring(folder)))) {
            throw std::runtime_error("The file manager could not be started for " + path_to_utf8(folder));
        }
    }
};

} // namespace

std::unique_ptr<DesktopShell> make_desktop_shell()
{
    return std::make_unique<QtDesktopShell>();
}

} // namespace morvane
