// The "Fennick Renderer (RE9)" tab and the enabled-state rule of its install and restore buttons.
#include "app/app.h"

namespace morvane {

void App::build_fennick_tab(QWidget*) {}

void App::refresh_fennick_button_states() {}

} // namespace morvane
