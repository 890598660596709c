// "Check Nightly GitHub" and "Open Nightly Release Page".
#include "app/app.h"

namespace morvane {

void App::on_check_release() {}

void App::on_open_release_page() {}

}  // namespace morvane
