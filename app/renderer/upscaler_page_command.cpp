// "Check FN-Upscaler GitHub": the warning, then the upscaler build page in the browser. Nothing is
// downloaded or placed: the player takes the build from there at their own risk.
#include "app/app.h"
#include "app/widgets/text_conversion.h"

namespace morvane {

void App::on_open_fn_upscaler_github()
{
    if (!show_fn_upscaler_warning_dialog()) {
        return;
    }
    try {
        dependencies.shell->open_url(std::string(FN_UPSCALER_URL));
    } catch (const std::exception& error) {
        handle_error(QStringLiteral("Could not open FN-Upscaler GitHub page: ") + QString::fromUtf8(error.what()));
        return;
    }
    set_status(QStringLiteral("Opened FN-Upscaler GitHub page"));
    log(QStringLiteral("Opened FN-Upscaler GitHub page in your browser."));
}

bool App::show_fn_upscaler_warning_dialog()
{
    return dependencies.dialogs->ask_two_buttons(to_qstring(FN_UPSCALER_WARNING), QStringLiteral("OK, I Understand"),
                                                 QStringLiteral("Cancel"));
}

} // namespace morvane
