// "Check FN-Upscaler GitHub": the warning and the upscaler build page.
#include "app/app.h"

namespace morvane {

void App::on_open_fn_upscaler_github() {}

} // namespace morvane
